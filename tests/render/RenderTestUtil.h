// Small bitmaps, pixel reads, independent text measurements and region checks
// for the rendering tests.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "vcl/Graphics.h"

namespace rendertest {

// A 24-bit bitmap filled with one colour.
inline std::unique_ptr<vcl::TBitmap> MakeBitmap(int w, int h, vcl::TColor fill) {
  auto b = std::make_unique<vcl::TBitmap>();
  b->SetPixelFormat(vcl::pf24bit);
  b->SetSize(w, h);
  b->Canvas()->Brush.Color = fill;
  b->Canvas()->Brush.Style = vcl::bsSolid;
  b->Canvas()->FillRect(vcl::TRect(0, 0, w, h));
  return b;
}

// The pixel as a colour (red in the low byte), read from the DIB.
inline vcl::TColor Px(const vcl::TBitmap& b, int x, int y) {
  GdiFlush();
  const uint8_t* p = b.ScanLine(y) + x * (b.BitCount() / 8);
  return static_cast<vcl::TColor>(p[2] | (p[1] << 8) | (p[0] << 16));
}

// Measurements the drawing code is compared with, made on a DC of our own.
class TFontDC {
 public:
  explicit TFontDC(const vcl::TFont& f) : FDC(CreateCompatibleDC(nullptr)), FFont(vcl::CreateFontHandle(f)) {
    FOld = SelectObject(FDC, FFont);
  }
  ~TFontDC() {
    SelectObject(FDC, FOld);
    DeleteObject(FFont);
    DeleteDC(FDC);
  }
  int Width(const std::string& s) const {
    SIZE sz{};
    GetTextExtentPoint32A(FDC, s.data(), static_cast<int>(s.size()), &sz);
    return sz.cx;
  }
  // DrawTextA's height for s wrapped at width.
  int Height(const std::string& s, int width, bool single = false) const {
    RECT r{0, 0, width, 0};
    UINT f = DT_WORDBREAK | DT_EXTERNALLEADING | DT_CALCRECT | DT_NOPREFIX | (single ? DT_SINGLELINE : 0);
    return DrawTextA(FDC, s.data(), static_cast<int>(s.size()), &r, f);
  }

 private:
  HDC FDC;
  HFONT FFont;
  HGDIOBJ FOld;
};

struct TRegion {
  HRGN H = CreateRectRgn(0, 0, 0, 0);
  TRegion() = default;
  TRegion(const TRegion&) = delete;
  ~TRegion() { DeleteObject(H); }
  bool Has(int x, int y) const { return PtInRegion(H, x, y) != 0; }
  bool Empty() const {
    RECT r;
    return GetRgnBox(H, &r) == NULLREGION;
  }
  vcl::TRect Box() const {
    RECT r{};
    GetRgnBox(H, &r);
    return r;
  }
  bool Equals(const vcl::TRect& r) const {
    HRGN o = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    bool eq = EqualRgn(H, o) != 0;
    DeleteObject(o);
    return eq;
  }
};

// A fresh, empty folder under the temporary folder, ending in a backslash.
std::string FreshFolder(const std::string& name);

}  // namespace rendertest
