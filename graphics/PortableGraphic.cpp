// Portable bitmap, graymap and pixmap (P1 to P6). stb_image reads the binary
// graymap and pixmap with a maximum of 255; our reader takes the rest (bitmaps,
// the ASCII forms, other maxima, which stb does not scale).
#include <cctype>

#include "GraphicFormats.h"
#include "StbDecode.h"

namespace gfx {
namespace {

bool CanLoadPPM(const uint8_t* Head, size_t HeadSize, uint64_t) {
  return HeadSize >= 3 && Head[0] == 'P' && Head[1] >= '1' && Head[1] <= '6' && std::isspace(Head[2]);
}

// A comment runs to the end of its line, which a carriage return ends too
// (stb_image, which reads the binary forms after us, agrees).
void SkipComment(TByteReader& r) {
  for (;;) {
    if (!r.Remaining()) return;
    uint8_t c = r.U8();
    if (c == '\n' || c == '\r') return;
  }
}

// Reads the next decimal number, passing white space and comments.
uint32_t ReadNumber(TByteReader& r) {
  for (;;) {
    if (!r.Remaining()) r.Fail("truncated header");
    uint8_t c = r.Data()[r.Position()];
    if (c == '#') {
      SkipComment(r);
    } else if (std::isspace(c)) {
      r.Skip(1);
    } else {
      break;
    }
  }
  uint64_t v = 0;
  int digits = 0;
  while (r.Remaining() && std::isdigit(r.Data()[r.Position()])) {
    v = v * 10 + (r.U8() - '0');
    if (v > 0xFFFFFFFFu) r.Fail("number too large");
    ++digits;
  }
  if (!digits) r.Fail("number expected");
  return static_cast<uint32_t>(v);
}

// An ASCII bitmap's samples need not be separated.
uint32_t ReadBit(TByteReader& r) {
  for (;;) {
    uint8_t c = r.U8();
    if (c == '0' || c == '1') return c - '0';
    if (c == '#') {
      SkipComment(r);
    } else if (!std::isspace(c)) {
      r.Fail("invalid sample");
    }
  }
}

void DecodePPM(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "Portable pixmap");
  r.Skip(1);
  int kind = r.U8() - '0';
  uint32_t width = ReadNumber(r), height = ReadNumber(r);
  CheckImageSize(width, height, "Portable pixmap");
  bool bitmap = kind == 1 || kind == 4;
  uint32_t maxval = bitmap ? 1 : ReadNumber(r);
  if (maxval < 1 || maxval > 65535) r.Fail("invalid maximum value");
  bool ascii = kind <= 3;
  // ASCII samples take at least a byte each.
  if (ascii) CheckPixelsForData(width, height, r.Remaining(), 1, "Portable pixmap");
  if (!ascii) r.Skip(1);  // the single white-space byte before the samples
  unsigned comps = (kind == 3 || kind == 6) ? 3 : 1;
  unsigned bytes = maxval > 255 ? 2 : 1;
  if (!ascii) {
    uint64_t need = kind == 4 ? static_cast<uint64_t>((width + 7) / 8) * height
                              : static_cast<uint64_t>(width) * height * comps * bytes;
    if (need > r.Remaining()) r.Fail("truncated");
    if (maxval == 255 && StbDecode(Data, Size, Image, "Portable pixmap")) return;
  }
  Image.Allocate(static_cast<int>(width), static_cast<int>(height), "Portable pixmap");
  auto sample = [&]() -> uint8_t {
    uint32_t v;
    if (ascii) v = ReadNumber(r);
    else v = bytes == 2 ? r.U16BE() : r.U8();
    if (v > maxval) v = maxval;
    return static_cast<uint8_t>((v * 255 + maxval / 2) / maxval);
  };
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* packed = kind == 4 ? r.Take((width + 7) / 8) : nullptr;
    for (uint32_t x = 0; x < width; ++x) {
      if (bitmap) {
        uint32_t bit = packed ? (packed[x >> 3] >> (7 - (x & 7))) & 1 : ReadBit(r);
        uint8_t v = bit ? 0 : 255;  // 1 is black
        Image.SetPixel(static_cast<int>(x), static_cast<int>(y), v, v, v);
      } else if (comps == 3) {
        uint8_t red = sample(), green = sample(), blue = sample();
        Image.SetPixel(static_cast<int>(x), static_cast<int>(y), red, green, blue);
      } else {
        uint8_t v = sample();
        Image.SetPixel(static_cast<int>(x), static_cast<int>(y), v, v, v);
      }
    }
  }
}

}  // namespace

const TGraphicFormat PPMFormat = {"Portable pixmap", CanLoadPPM, DecodePPM};

}  // namespace gfx
