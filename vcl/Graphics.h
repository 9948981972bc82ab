// Colours, fonts, brushes, pens, canvases and the graphic classes (bitmaps,
// metafiles, icons, pictures) over GDI. A TBitmap is a real bottom-up DIB
// section and a canvas a real DC; fonts, brushes and pens are plain data that
// a canvas turns into GDI objects only when it draws, so worker threads may
// copy them freely.
#pragma once

#include "GraphicsBase.h"
#include "GraphicsBitmap.h"
#include "GraphicsCanvas.h"
#include "GraphicsDecodeStop.h"
#include "GraphicsIcon.h"
#include "GraphicsMetafile.h"
#include "GraphicsPicture.h"
