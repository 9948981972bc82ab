// ZSoft PCX: 1 to 8 bits in one to four planes, run-length coded.
#include <cstring>

#include "GraphicFormats.h"

namespace gfx {
namespace {

bool CanLoadPCX(const uint8_t* Head, size_t HeadSize, uint64_t) {
  // The length test must come first, as the fields read below reach up to offset 65.
  if (HeadSize < 128 || Head[0] != 0x0A || Head[2] > 1) return false;
  uint8_t v = Head[1], bpp = Head[3], planes = Head[65];
  if (v != 0 && v != 2 && v != 3 && v != 4 && v != 5) return false;
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return false;
  if (planes < 1 || planes > 4) return false;
  int xmin = Head[4] | Head[5] << 8, ymin = Head[6] | Head[7] << 8;
  int xmax = Head[8] | Head[9] << 8, ymax = Head[10] | Head[11] << 8;
  // The corners are inclusive, so equal ones still make a picture one pixel wide or high.
  return xmax >= xmin && ymax >= ymin;
}

void DecodePCX(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "PCX");
  const uint8_t* h = r.Take(128);
  unsigned bpp = h[3], planes = h[65], encoded = h[2];
  // Corners 0 and 639 give 639 - 0 + 1 = 640 pixels.
  int width = (h[8] | h[9] << 8) - (h[4] | h[5] << 8) + 1;
  int height = (h[10] | h[11] << 8) - (h[6] | h[7] << 8) + 1;
  size_t bytesPerLine = h[66] | h[67] << 8;
  CheckImageSize(width, height, "PCX");
  // Keeps the pixel loop inside each plane's share of the line buffer: 640 pixels at 1 bit need at
  // least 80 bytes per plane.
  if (bytesPerLine * 8 < static_cast<size_t>(width) * bpp) r.Fail("line length too short");
  // A run of two bytes gives at most 63 bytes, of up to 8 pixels each.
  CheckPixelsForData(width, height, Size, 63 * 8 / 2, "PCX");
  bool truecolor = bpp == 8 && planes >= 3;
  if (bpp == 8 && planes == 2) r.Fail("unsupported plane count");
  if (bpp > 1 && bpp < 8 && planes != 1) r.Fail("unsupported plane count");
  // The 256-colour table follows the pixels, after a byte 12.
  const uint8_t* palette256 = nullptr;
  size_t end = Size;
  // 769 is the marker byte plus 256 entries of 3 bytes. Without the marker the indexes are drawn
  // as grey levels.
  if (bpp == 8 && planes == 1 && Size >= 128 + 769 && Data[Size - 769] == 12) {
    palette256 = Data + Size - 768;
    end = Size - 769;
  }
  // This second reader stops before the colour table, so truncated pixel data fails instead of
  // taking palette bytes as pixels.
  TByteReader data(Data, end, "PCX");
  data.Seek(128);
  Image.Allocate(width, height, "PCX");
  size_t lineBytes = bytesPerLine * planes;
  std::vector<uint8_t> line(lineBytes);
  unsigned pendingCount = 0;
  uint8_t pendingValue = 0;
  bool mono = bpp == 1 && planes == 1;
  // Compares the first two entries of the header's table. If they are equal both indexes would
  // look the same, so black and white are used instead.
  bool blackWhite = mono && std::memcmp(h + 16, h + 19, 3) == 0;  // no colours given
  for (int y = 0; y < height; ++y) {
    // Runs may continue from one line into the next.
    for (size_t n = 0; n < lineBytes;) {
      if (pendingCount) {
        // Only what fits in this line is written; the rest of the count stays pending.
        size_t k = std::min<size_t>(pendingCount, lineBytes - n);
        std::memset(line.data() + n, pendingValue, k);
        n += k;
        pendingCount -= static_cast<unsigned>(k);
        continue;
      }
      uint8_t c = data.U8();
      // 0xC5 followed by 7 gives five sevens. A count of zero (0xC0) still consumes its value byte
      // but writes nothing. Without encoding, each byte is taken as it stands.
      if (encoded && (c & 0xC0) == 0xC0) {
        pendingCount = c & 0x3F;
        pendingValue = data.U8();
      } else {
        line[n++] = c;
      }
    }
    for (int x = 0; x < width; ++x) {
      if (truecolor) {
        uint8_t a = planes == 4 ? line[3 * bytesPerLine + x] : 255;
        Image.SetPixel(x, y, line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x], a);
        continue;
      }
      unsigned index;
      if (bpp == 8) {
        index = line[x];
      } else if (planes == 1) {
        unsigned perByte = 8 / bpp;
        // The leftmost pixel sits in the highest bits: at 2 bits per pixel, x = 1 gives 8 - 2 * 2
        // = 4, so bits 5 and 4.
        unsigned shift = 8 - bpp * (x % perByte + 1);
        index = (line[x / perByte] >> shift) & ((1u << bpp) - 1);
      } else {
        index = 0;
        // Plane 0 supplies the lowest bit, so a pixel set in planes 0 and 2 has index 5.
        for (unsigned p = 0; p < planes; ++p)
          index |= ((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << p;
      }
      if (bpp == 8) {
        if (palette256) Image.SetPixel(x, y, palette256[3 * index], palette256[3 * index + 1], palette256[3 * index + 2]);
        else Image.SetPixel(x, y, static_cast<uint8_t>(index), static_cast<uint8_t>(index), static_cast<uint8_t>(index));
      } else if (blackWhite) {
        uint8_t v = index ? 255 : 0;
        Image.SetPixel(x, y, v, v, v);
      } else {
        // At most four bits make up the index here, so the last entry ends at byte 63 of the
        // 128-byte header.
        const uint8_t* c = h + 16 + 3 * index;  // the header's 16-colour table
        Image.SetPixel(x, y, c[0], c[1], c[2]);
      }
    }
  }
}

}  // namespace

const TGraphicFormat PCXFormat = {"PCX", CanLoadPCX, DecodePCX};

}  // namespace gfx
