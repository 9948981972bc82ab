// Run-length BMP pixel data (BI_RLE8, BI_RLE4) decoded into DIB rows. Kept
// apart from the bitmap class and from the platform so it can be driven with
// any bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace vcl {

// Why decoding stopped. Every outcome leaves a defined picture: what was
// decoded stays, every pixel not reached keeps index 0.
enum TRleStop : uint8_t {
  rsEndOfBitmap,  // the end-of-bitmap escape
  rsDataEnded,    // the data ran out first (missing end marker, truncated run)
  rsPastPicture,  // an end of line or delta moved below the last row, then more came
};

struct TRleResult {
  size_t Consumed;  // bytes of Data read, the end-of-bitmap escape included
  TRleStop Stop;
};

// Decodes Data (Bits 8: BI_RLE8, Bits 4: BI_RLE4) into Pixels: rows of
// RowBytes, the file's first row (the picture's bottom row) first, as a
// bottom-up DIB lays them out. Pixels is cleared first. Runs are clipped at
// the row's right end and nothing goes past the last row; rows and columns
// that do not fit Pixels are not written.
TRleResult DecodeBmpRle(std::span<const uint8_t> Data, int Bits, int Width, int Height, std::span<uint8_t> Pixels,
                        size_t RowBytes);

}  // namespace vcl
