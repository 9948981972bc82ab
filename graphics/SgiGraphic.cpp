// Silicon Graphics image (bw, rgb, rgba, sgi): verbatim or run-length planes.
#include <cstring>

#include "GraphicFormats.h"

namespace gfx {
namespace {

bool CanLoadSGI(const uint8_t* Head, size_t HeadSize, uint64_t) {
  // Rows or the offset table start at byte 512, so anything shorter is turned down. Byte 2 is the
  // storage kind, byte 3 the bytes per channel value.
  return HeadSize >= 512 && Head[0] == 0x01 && Head[1] == 0xDA && Head[2] <= 1 && (Head[3] == 1 || Head[3] == 2);
}

void DecodeSGI(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "SGI");
  r.Skip(2);
  unsigned storage = r.U8(), bpc = r.U8(), dimension = r.U16BE();
  unsigned xsize = r.U16BE(), ysize = r.U16BE(), zsize = r.U16BE();
  if (dimension < 1 || dimension > 3) r.Fail("invalid dimension");
  // The size fields beyond the stated dimension are overridden, whatever the header holds there.
  if (dimension == 1) ysize = 1;
  if (dimension < 3) zsize = 1;
  if (zsize < 1 || zsize > 4) r.Fail("unsupported channel count");
  // A run of two bytes gives at most 127 pixels.
  CheckPixelsForData(xsize, ysize, Size, 64, "SGI");
  r.Seek(104);
  if (r.U32BE() != 0) r.Fail("unsupported colour map");
  Image.Allocate(static_cast<int>(xsize), static_cast<int>(ysize), "SGI");
  std::vector<uint8_t> row(xsize);
  std::vector<uint8_t> planes(static_cast<size_t>(xsize) * ysize * zsize);
  const uint8_t* starts = nullptr;
  r.Seek(512);
  if (storage == 1) {
    // One 4-byte offset per row and channel, all rows of the first channel before those of the
    // second: 2 rows of 3 channels take 24 bytes.
    starts = r.Take(static_cast<size_t>(ysize) * zsize * 4);
  } else if (static_cast<uint64_t>(xsize) * ysize * zsize * bpc > Size - 512) {
    r.Fail("truncated");
  }
  auto be32 = [](const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; };
  for (unsigned z = 0; z < zsize; ++z) {
    for (unsigned y = 0; y < ysize; ++y) {
      if (storage == 0) {
        r.Seek(512 + (static_cast<size_t>(z) * ysize + y) * xsize * bpc);
        const uint8_t* p = r.Take(static_cast<size_t>(xsize) * bpc);
        // 16-bit values are stored high byte first, so p[x * bpc] is the upper half and the lower
        // one is dropped.
        for (unsigned x = 0; x < xsize; ++x) row[x] = p[x * bpc];
      } else {
        r.Seek(be32(starts + 4 * (static_cast<size_t>(z) * ysize + y)));
        // In 16-bit files the control counts are 16 bits wide too, though only their low 8 bits
        // are used.
        auto next = [&]() -> unsigned { return bpc == 2 ? r.U16BE() : r.U8(); };
        unsigned x = 0;
        for (;;) {
          unsigned c = next();
          unsigned count = c & 0x7F;
          // A zero count ends the row. It is expected after a full row as well, since any other
          // count is then refused as too long.
          if (!count) break;
          // x never exceeds xsize, so the unsigned subtraction cannot wrap.
          if (count > xsize - x) r.Fail("run past the row");
          // With one byte per value, 83 0A 0B 0C copies three values, 03 0A repeats 0A three times
          // and 00 ends the row.
          if (c & 0x80) {
            for (unsigned i = 0; i < count; ++i) row[x++] = static_cast<uint8_t>(bpc == 2 ? next() >> 8 : next());
          } else {
            unsigned v = next();
            std::memset(row.data() + x, bpc == 2 ? v >> 8 : v, count);
            x += count;
          }
        }
        if (x < xsize) r.Fail("short row");
      }
      // Rows are stored bottom-up.
      std::memcpy(planes.data() + (static_cast<size_t>(z) * ysize + (ysize - 1 - y)) * xsize, row.data(), xsize);
    }
  }
  // The file keeps whole channels one after another while SetPixel wants all of a pixel at once,
  // so the planes are gathered first and joined here.
  size_t plane = static_cast<size_t>(xsize) * ysize;
  for (unsigned y = 0; y < ysize; ++y)
    for (unsigned x = 0; x < xsize; ++x) {
      size_t i = static_cast<size_t>(y) * xsize + x;
      uint8_t c0 = planes[i];
      // Below three channels the first is grey and a second one is alpha.
      if (zsize >= 3)
        Image.SetPixel(static_cast<int>(x), static_cast<int>(y), c0, planes[plane + i], planes[2 * plane + i],
                       zsize == 4 ? planes[3 * plane + i] : uint8_t(255));
      else
        Image.SetPixel(static_cast<int>(x), static_cast<int>(y), c0, c0, c0, zsize == 2 ? planes[plane + i] : uint8_t(255));
    }
  Image.DetectAlpha();
}

}  // namespace

const TGraphicFormat SGIFormat = {"SGI", CanLoadSGI, DecodeSGI};

}  // namespace gfx
