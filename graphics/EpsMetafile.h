// The one part of the EPS reader that needs GDI: playing the Windows
// metafile preview.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RawImage.h"

namespace gfx {

// Plays a metafile whose records the caller has checked into a 32-bit DIB of
// width x height (already within limits), one pixel a point, and fills Image;
// raises EInvalidGraphic when GDI cannot.
void PlayMetafilePreview(const uint8_t* Data, size_t Size, int width, int height, TRawImage& Image);

}  // namespace gfx
