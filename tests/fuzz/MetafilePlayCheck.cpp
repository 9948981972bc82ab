// Stands where GDI plays the EPS reader's metafile preview. GDI reads every
// byte of the span it is given, so this reads them too: a span that the
// record checks let run past the file shows up under the address sanitizer.
#include <cstdlib>

#include "graphics/EpsMetafile.h"

namespace gfx {

void PlayMetafilePreview(const uint8_t* Data, size_t Size, int width, int height, TRawImage& Image) {
  // The header's nine words and the end record's three at least.
  if (Size < 24) std::abort();
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < Size; ++i) sum = static_cast<uint8_t>(sum + Data[i]);
  Image.Allocate(width, height, "EPS");
}

}  // namespace gfx
