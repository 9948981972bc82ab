// Encapsulated PostScript with a binary header: we show its preview, a TIFF
// or a Windows metafile; the PostScript itself is not interpreted. Only the
// metafile's play touches GDI (EpsMetafile.cpp); the parsing here does not.
#include <cstdio>
#include <cstring>
#include <string>

#include "EpsMetafile.h"
#include "GraphicFormats.h"

namespace gfx {
namespace {

bool CanLoadEPS(const uint8_t* Head, size_t HeadSize, uint64_t) {
  return HeadSize >= 30 && Head[0] == 0xC5 && Head[1] == 0xD0 && Head[2] == 0xD3 && Head[3] == 0xC6;
}

// The PostScript part's "%%BoundingBox: llx lly urx ury", in points.
bool BoundingBox(const uint8_t* ps, size_t size, int& width, int& height) {
  static const char key[] = "%%BoundingBox:";
  std::string text(reinterpret_cast<const char*>(ps), std::min<size_t>(size, 64 * 1024));
  size_t at = text.find(key);
  if (at == std::string::npos) return false;
  int llx, lly, urx, ury;
  if (std::sscanf(text.c_str() + at + sizeof key - 1, "%d %d %d %d", &llx, &lly, &urx, &ury) != 4) return false;
  width = urx - llx;
  height = ury - lly;
  return width > 0 && height > 0;
}

// GDI trusts a metafile's record sizes and object numbers, so the preview's
// structure is checked first: a 9-word header, records of at least 3 words
// that stay inside the data, object numbers below the header's count, and an
// end record. Answers the bytes up to and with the end record.
size_t CheckedMetafileSize(const uint8_t* Data, size_t Size) {
  TByteReader r(Data, Size, "EPS");
  unsigned type = r.U16LE(), headerWords = r.U16LE();
  r.Skip(2 + 4);
  unsigned objects = r.U16LE();
  r.Skip(4 + 2);
  if ((type != 1 && type != 2) || headerWords != 9) r.Fail("invalid metafile preview");
  for (;;) {
    size_t start = r.Position();
    uint32_t words = r.U32LE();
    unsigned function = r.U16LE();
    if (words < 3 || words > (Size - start) / 2) r.Fail("invalid metafile record");
    if (function == 0) return start + 6;
    // SelectObject, DeleteObject, SelectPalette name an object by number.
    if ((function == 0x12D || function == 0x1F0 || function == 0x234) && (words < 4 || r.U16LE() >= objects))
      r.Fail("invalid metafile object");
    r.Seek(start + static_cast<size_t>(words) * 2);
  }
}

void DecodeEPS(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "EPS");
  r.Skip(4);
  uint32_t psOffset = r.U32LE(), psLength = r.U32LE();
  uint32_t wmfOffset = r.U32LE(), wmfLength = r.U32LE();
  uint32_t tiffOffset = r.U32LE(), tiffLength = r.U32LE();
  auto inside = [&](uint32_t off, uint32_t len) { return len > 0 && off <= Size && len <= Size - off; };
  if (tiffLength && inside(tiffOffset, tiffLength)) {
    TIFFFormat.Decode(Data + tiffOffset, tiffLength, Image);
  } else if (wmfLength && inside(wmfOffset, wmfLength)) {
    int width, height;
    if (!inside(psOffset, psLength) || !BoundingBox(Data + psOffset, psLength, width, height))
      r.Fail("no bounding box for the metafile preview");
    CheckImageSize(width, height, "EPS");
    // GDI refuses far smaller bitmaps than our cap; keep the preview sane.
    if (width > 16384 || height > 16384) RaiseInvalid("EPS", "picture too large");
    PlayMetafilePreview(Data + wmfOffset, CheckedMetafileSize(Data + wmfOffset, wmfLength), width, height, Image);
  } else if (tiffLength || wmfLength) {
    r.Fail("preview outside the file");
  } else {
    r.Fail("no preview");
  }
}

}  // namespace

const TGraphicFormat EPSFormat = {"EPS", CanLoadEPS, DecodeEPS};

}  // namespace gfx
