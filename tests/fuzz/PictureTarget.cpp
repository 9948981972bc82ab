// One picture reader, chosen at build time (FUZZ_FORMAT), over arbitrary
// bytes it recognises. A damaged file may only raise the library's error; a
// decoded one must be a picture the loader can take.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "graphics/GraphicFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const gfx::TGraphicFormat& format = gfx::FUZZ_FORMAT;
  // The loader hands a reader only content it has recognised.
  if (!format.CanLoad(Data, std::min(Size, gfx::RecognizeBytes), Size)) return -1;
  gfx::TRawImage image;
  try {
    format.Decode(Data, Size, image);
  } catch (const vcl::Exception&) {
    return 0;
  }
  if (image.Width <= 0 || image.Height <= 0 || int64_t(image.Width) * image.Height > gfx::MaxPixelCount ||
      image.Pixels.size() != size_t(image.Width) * image.Height * 4)
    std::abort();
  return 0;
}
