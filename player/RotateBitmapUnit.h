// Quarter turns of 24-bit bitmaps, in place (other formats become 24-bit).
#pragma once
#include "vcl/Graphics.h"

// Clockwise: column x, row y of a W x H bitmap goes to column H - 1 - y, row x.
void RotateBitmap90(vcl::TBitmap* Bitmap);
void RotateBitmap180(vcl::TBitmap* Bitmap);
// Counter-clockwise: column x, row y goes to column y, row W - 1 - x.
void RotateBitmap270(vcl::TBitmap* Bitmap);
