// The BMP reader's layout over arbitrary bytes, then the pixels read as the
// bitmap class reads them: the rows copied, or run-length data decoded into
// rows of exactly the picture's size. A layout must lie inside the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "vcl/BmpFormat.h"
#include "vcl/BmpRle.h"

namespace {
// Pictures larger than this are only laid out: decoding them would slow the
// search without reaching other code.
constexpr int64_t DecodeCap = 4 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::span<const uint8_t> file(Data, Size);
  const auto layout = vcl::ReadBmpLayout(file, static_cast<int64_t>(Size));
  if (!layout) return 0;
  const vcl::TBmpLayout& L = *layout;
  const int64_t row = vcl::DibRowBytes(L.Width, L.Bits), image = row * L.Height;
  if (L.Width < 1 || L.Height < 1 || L.Width > 0xFFFF || L.Height > 0xFFFF || image > vcl::MaxBitmapBytes)
    std::abort();
  if (L.DataAt < 14 || L.DataBytes < 0 || L.DataAt + L.DataBytes > static_cast<int64_t>(Size)) std::abort();
  if (L.Colors.size() > 256 || (L.Bits > 8 && !L.Colors.empty()) || (L.Bits <= 8 && L.Colors.empty())) std::abort();
  if (L.Compression == vcl::bmpBitfields && (!L.Masks[0] || !L.Masks[1] || !L.Masks[2])) std::abort();
  if (image > DecodeCap) return 0;
  std::vector<uint8_t> pixels(static_cast<size_t>(image));
  const std::span<const uint8_t> data = file.subspan(static_cast<size_t>(L.DataAt), static_cast<size_t>(L.DataBytes));
  if (L.RunLength()) {
    if (L.TopDown || L.Bits != (L.Compression == vcl::bmpRle8 ? 8 : 4)) std::abort();
    const vcl::TRleResult r = vcl::DecodeBmpRle(data, L.Bits, L.Width, L.Height, pixels, static_cast<size_t>(row));
    if (r.Consumed > data.size()) std::abort();
    return 0;
  }
  if (L.DataBytes != image) std::abort();
  for (int y = 0; y < L.Height; ++y) {
    const int dst = L.TopDown ? L.Height - 1 - y : y;
    std::memcpy(pixels.data() + row * dst, data.data() + row * y, static_cast<size_t>(row));
  }
  return 0;
}
