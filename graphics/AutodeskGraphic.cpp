// Autodesk Animator cel/pic: a 32-byte header, a 6-bit VGA colour table and
// one byte per pixel.
#include "GraphicFormats.h"

namespace gfx {
namespace {

// The size test comes first, as bytes up to index 11 are read.
bool CanLoadAutodesk(const uint8_t* Head, size_t HeadSize, uint64_t) {
  return HeadSize >= 32 && Head[0] == 0x19 && Head[1] == 0x91 && Head[10] == 8 && Head[11] == 0;
}

void DecodeAutodesk(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "Autodesk");
  r.Skip(2);
  unsigned width = r.U16LE(), height = r.U16LE();
  // Both sides come from the header, so they are checked before their product sizes a read and an
  // allocation.
  CheckPixelsForData(width, height, Size, 1, "Autodesk");
  r.Seek(32);
  const uint8_t* palette = r.Take(768);
  const uint8_t* pixels = r.Take(static_cast<size_t>(width) * height);
  Image.Allocate(static_cast<int>(width), static_cast<int>(height), "Autodesk");
  // Widens 6 bits to 8 by repeating the top bits below: 63 becomes 252 + 3 = 255, and 32 becomes
  // 128 + 2 = 130. Larger values are capped at 63, as the shift would drop their high bits.
  auto c8 = [](uint8_t v) {
    v = std::min<uint8_t>(v, 63);
    return static_cast<uint8_t>(v << 2 | v >> 4);
  };
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      // The largest index, 255, ends at byte 767, the last of the table.
      const uint8_t* c = palette + 3 * pixels[static_cast<size_t>(y) * width + x];
      Image.SetPixel(static_cast<int>(x), static_cast<int>(y), c8(c[0]), c8(c[1]), c8(c[2]));
    }
}

}  // namespace

const TGraphicFormat AutodeskFormat = {"Autodesk", CanLoadAutodesk, DecodeAutodesk};

}  // namespace gfx
