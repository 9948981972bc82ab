// stb_image, restricted to the formats we take from it (Targa, Photoshop,
// binary graymap/pixmap).
#pragma once
#include "RawImage.h"

namespace gfx {

// False when stb_image refuses the content or wanted bytes past its end (it
// would pad a truncated file with zeros otherwise); the caller then tries its
// own reader, which reports the fault.
bool StbDecode(const uint8_t* Data, size_t Size, TRawImage& Image, const char* Format);

}  // namespace gfx
