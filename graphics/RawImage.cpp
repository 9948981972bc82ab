/*
 * Turns decoding failures into EInvalidGraphic and guards the pixel buffer: Allocate passes
 * through CheckImageSize, so a bad size raises before the buffer or its dimensions change.
 */
#include "RawImage.h"

namespace gfx {

void RaiseInvalid(const char* format, const std::string& what) {
  throw EInvalidGraphic(std::string(format) + " image: " + what);
}

void TByteReader::Fail(const std::string& what) const { RaiseInvalid(FFormat, what); }

void CheckImageSize(int64_t width, int64_t height, const char* format) {
  if (width <= 0 || height <= 0) RaiseInvalid(format, "invalid dimensions");
  // Each side is tested before the product, which thus stays within 2^52 and cannot overflow.
  if (width > MaxPixelCount || height > MaxPixelCount || width * height > MaxPixelCount)
    RaiseInvalid(format, "picture too large");
}

void CheckPixelsForData(int64_t width, int64_t height, uint64_t bytes, int64_t maxPixelsPerByte, const char* format) {
  CheckImageSize(width, height, format);
  // The size check above makes the product positive, so the cast is exact.
  if (static_cast<uint64_t>(width * height) > bytes * static_cast<uint64_t>(maxPixelsPerByte))
    RaiseInvalid(format, "more pixels than the file holds");
}

void TRawImage::Allocate(int width, int height, const char* format) {
  CheckImageSize(width, height, format);
  Width = width;
  Height = height;
  HasAlpha = false;
  Pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  for (size_t i = 3; i < Pixels.size(); i += 4) Pixels[i] = 255;
}

void TRawImage::DetectAlpha() {
  HasAlpha = false;
  // Alpha is every fourth byte, from offset 3; one value below 255 settles it.
  for (size_t i = 3; i < Pixels.size(); i += 4)
    if (Pixels[i] != 255) {
      HasAlpha = true;
      return;
    }
}

}  // namespace gfx
