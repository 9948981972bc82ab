// The BMP file's headers and colour table, read and checked apart from the
// bitmap class and from the platform so that any bytes can drive them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vcl {

// Largest pixel memory a bitmap takes; bigger sizes raise EOutOfResources and
// loaders refuse such images before allocating.
constexpr int64_t MaxBitmapBytes = 256 * 1024 * 1024;
// Bytes of one DIB row: padded to 4 bytes.
constexpr int32_t DibRowBytes(int32_t width, int bits) {
  return static_cast<int32_t>(((static_cast<int64_t>(width) * bits + 31) / 32) * 4);
}

// The compressions a BMP file may name (BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS).
enum : uint32_t { bmpRgb = 0, bmpRle8 = 1, bmpRle4 = 2, bmpBitfields = 3 };

// One colour table entry, laid out as RGBQUAD.
struct TBmpColor {
  uint8_t Blue, Green, Red, Reserved;
};

// What a BMP file's headers say, every size checked against the file.
struct TBmpLayout {
  int32_t Width = 0, Height = 0;  // both 1 .. 65535
  uint16_t Bits = 0;              // 1, 4, 8, 16, 24 or 32
  uint32_t Compression = bmpRgb;  // of the file: bmpRgb, bmpBitfields, bmpRle8 or bmpRle4
  uint32_t Masks[3] = {0, 0, 0};  // bmpBitfields: none of them 0
  std::vector<TBmpColor> Colors;  // 2^Bits entries or fewer at 8 bits and less, else none
  bool TopDown = false;           // rows stored from the top (never run-length data)
  int64_t DataAt = 0;             // the pixel data's first byte, counted from the file's
  // Bytes of pixel data to read from DataAt: the rows, or the run-length
  // data no longer than the file, its own claim and what the most wasteful
  // encoder writes for this picture.
  int64_t DataBytes = 0;
  bool RunLength() const { return Compression == bmpRle8 || Compression == bmpRle4; }
};

// The most a layout reads before the pixel data: file header, the largest
// header taken, masks and a full colour table.
constexpr size_t MaxBmpHeadBytes = 14 + 1024 + 12 + 256 * 4;

// Reads the layout from Head, the first min(FileSize, MaxBmpHeadBytes) bytes
// (or more) of a BMP file of FileSize bytes. nullopt when the file is not a
// BMP this reader takes: damaged, of another compression, or past the pixel
// cap.
std::optional<TBmpLayout> ReadBmpLayout(std::span<const uint8_t> Head, int64_t FileSize);

}  // namespace vcl
