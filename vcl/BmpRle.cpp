#include "BmpRle.h"

#include <algorithm>

namespace vcl {
namespace {

// One row to write, at 8 or 4 bits; Width pixels of it exist (none for a
// row past the buffer). Callers clip to Width.
struct TRowWriter {
  uint8_t* Row;
  int Bits;
  int Width;
  void Put(int x, uint8_t v) const {
    if (Bits == 8) {
      Row[x] = v;
    } else {
      uint8_t& b = Row[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (v & 0x0F)) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
    }
  }
};

// Pixel i of a byte run: the byte itself at 8 bits; at 4 bits its high and
// low nibble take turns.
uint8_t Pick(int bits, uint8_t b, int i) {
  if (bits == 8) return b;
  return static_cast<uint8_t>((i & 1) ? b & 0x0F : b >> 4);
}

}  // namespace

TRleResult DecodeBmpRle(std::span<const uint8_t> Data, int Bits, int Width, int Height, std::span<uint8_t> Pixels,
                        size_t RowBytes) {
  std::fill(Pixels.begin(), Pixels.end(), uint8_t{0});
  if ((Bits != 8 && Bits != 4) || Width <= 0 || Height <= 0 || RowBytes == 0) return {0, rsDataEnded};
  // Only what the buffer holds is written, whatever the caller claims.
  const int width = static_cast<int>(std::min<size_t>(static_cast<size_t>(Width), RowBytes * 8 / Bits));
  const int height = static_cast<int>(std::min<size_t>(static_cast<size_t>(Height), Pixels.size() / RowBytes));
  const size_t n = Data.size();
  size_t at = 0;
  // x stays at most width: every column past it is clipped alike.
  int x = 0, y = 0;
  auto row = [&] {
    if (y >= height) return TRowWriter{nullptr, Bits, 0};
    return TRowWriter{Pixels.data() + RowBytes * static_cast<size_t>(y), Bits, width};
  };
  while (at + 2 <= n) {
    const uint8_t count = Data[at], value = Data[at + 1];
    if (y >= Height && !(count == 0 && value == 1)) return {at, rsPastPicture};
    if (count > 0) {
      at += 2;
      const TRowWriter w = row();
      const int end = std::min(x + count, w.Width);
      for (int i = 0; x + i < end; ++i)
        w.Put(x + i, Pick(Bits, value, i));
      x = std::min(x + count, width);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        at += 2;
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return {at + 2, rsEndOfBitmap};
      case 2: {  // delta: right and up
        if (at + 4 > n) return {n, rsDataEnded};
        const int dx = Data[at + 2], dy = Data[at + 3];
        at += 4;
        if (y + dy >= Height) return {at, rsPastPicture};
        x = std::min(x + dx, width);
        y += dy;
        break;
      }
      default: {  // absolute run, padded to a 16-bit boundary
        at += 2;
        const size_t bytes = Bits == 8 ? value : (value + 1u) / 2;
        const size_t have = std::min(bytes, n - at);
        const TRowWriter w = row();
        const int pixels = static_cast<int>(Bits == 8 ? have : std::min<size_t>(value, have * 2));
        for (int i = 0; i < pixels && x + i < w.Width; ++i) {
          w.Put(x + i, Pick(Bits, Data[at + (Bits == 8 ? i : i / 2)], i));
        }
        if (have < bytes) return {n, rsDataEnded};
        at += bytes + (bytes & 1);
        x = std::min(x + value, width);
        break;
      }
    }
  }
  return {std::min(at, n), rsDataEnded};
}

}  // namespace vcl
