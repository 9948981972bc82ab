// The run-length BMP decoder over arbitrary data. The first three bytes choose
// the depth and the picture's size (up to 256 x 256); the rest is the
// pixel data. The pixel buffer is exactly the size of the rows, so any write
// past it is a finding.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "vcl/BmpRle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3) return 0;
  const int bits = (Data[0] & 1) ? 4 : 8;
  const int width = 1 + Data[1];
  const int height = 1 + Data[2];
  const size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  std::vector<uint8_t> pixels(rowBytes * height);
  const std::span<const uint8_t> data(Data + 3, Size - 3);
  const vcl::TRleResult r = vcl::DecodeBmpRle(data, bits, width, height, pixels, rowBytes);
  if (r.Consumed > data.size()) std::abort();
  return 0;
}
