// Encapsulated PostScript with a binary header: we show its preview, a TIFF
// or a Windows metafile; the PostScript itself is not interpreted.
#include <windows.h>

#include <cstring>

#include "GraphicFormats.h"

namespace gfx {
namespace {

bool CanLoadEPS(const uint8_t* Head, size_t HeadSize, uint64_t) {
  return HeadSize >= 30 && Head[0] == 0xC5 && Head[1] == 0xD0 && Head[2] == 0xD3 && Head[3] == 0xC6;
}

// Plays the metafile into a 32-bit DIB of its own bounds.
void RenderWMF(const uint8_t* Data, size_t Size, TRawImage& Image) {
  HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(Size), Data, nullptr, nullptr);
  if (!emf) RaiseInvalid("EPS", "invalid metafile preview");
  ENHMETAHEADER hdr{};
  GetEnhMetaFileHeader(emf, sizeof hdr, &hdr);
  int64_t w = static_cast<int64_t>(hdr.rclBounds.right) - hdr.rclBounds.left + 1;
  int64_t h = static_cast<int64_t>(hdr.rclBounds.bottom) - hdr.rclBounds.top + 1;
  try {
    CheckImageSize(w, h, "EPS");
    // GDI itself refuses far smaller bitmaps than our cap; keep the preview sane.
    if (w > 16384 || h > 16384) RaiseInvalid("EPS", "picture too large");
  } catch (...) {
    DeleteEnhMetaFile(emf);
    throw;
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = static_cast<LONG>(w);
  bi.bmiHeader.biHeight = -static_cast<LONG>(h);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (dc && dib) {
    HGDIOBJ old = SelectObject(dc, dib);
    std::memset(bits, 255, static_cast<size_t>(w) * h * 4);
    RECT rc{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    ok = PlayEnhMetaFile(dc, emf, &rc);
    GdiFlush();
    if (ok) {
      Image.Allocate(static_cast<int>(w), static_cast<int>(h), "EPS");
      std::memcpy(Image.Pixels.data(), bits, Image.Pixels.size());
      for (size_t i = 3; i < Image.Pixels.size(); i += 4) Image.Pixels[i] = 255;
    }
    SelectObject(dc, old);
  }
  if (dib) DeleteObject(dib);
  if (dc) DeleteDC(dc);
  DeleteEnhMetaFile(emf);
  if (!ok) RaiseInvalid("EPS", "cannot draw the metafile preview");
}

void DecodeEPS(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "EPS");
  r.Skip(12);
  uint32_t wmfOffset = r.U32LE(), wmfLength = r.U32LE();
  uint32_t tiffOffset = r.U32LE(), tiffLength = r.U32LE();
  auto inside = [&](uint32_t off, uint32_t len) { return len > 0 && off <= Size && len <= Size - off; };
  if (tiffLength && inside(tiffOffset, tiffLength)) {
    TIFFFormat.Decode(Data + tiffOffset, tiffLength, Image);
  } else if (wmfLength && inside(wmfOffset, wmfLength)) {
    RenderWMF(Data + wmfOffset, wmfLength, Image);
  } else if (tiffLength || wmfLength) {
    r.Fail("preview outside the file");
  } else {
    r.Fail("no preview");
  }
}

}  // namespace

const TGraphicFormat EPSFormat = {"EPS", CanLoadEPS, DecodeEPS};

}  // namespace gfx
