#include "GraphicsBase.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GraphicsBitmap.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TFont, TPersistent)
VCL_IMPLEMENT_CLASS(TBrush, TPersistent)
VCL_IMPLEMENT_CLASS(TPen, TPersistent)
VCL_IMPLEMENT_CLASS(TGraphic, TPersistent)

const TScreenFacts& ScreenFacts() {
  static const TScreenFacts facts = [] {
    TScreenFacts f;
    HDC dc = GetDC(nullptr);
    f.Bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    f.PixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    if (f.PixelsPerInch <= 0) f.PixelsPerInch = 96;
    return f;
  }();
  return facts;
}

COLORREF ColorToRGB(TColor Color) {
  if (Color < 0) return GetSysColor(Color & 0xFF);
  return static_cast<COLORREF>(Color);
}

HPALETTE CopyPalette(HPALETTE p) {
  if (!p) return nullptr;
  WORD n = 0;
  GetObject(p, sizeof n, &n);
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * std::max<WORD>(n, 1));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = n;
  GetPaletteEntries(p, 0, n, lp->palPalEntry);
  return CreatePalette(lp);
}

// Fonts, brushes, pens -----------------------------------------------------------

TFont::TFont() : PixelsPerInch(ScreenFacts().PixelsPerInch) {}

int32_t TFont::Size() const { return -MulDiv(Height, 72, PixelsPerInch); }

void TFont::SetSize(int32_t points) { Height = -MulDiv(points, PixelsPerInch, 72); }

void TFont::Assign(const TPersistent* Source) {
  if (auto* f = dynamic_cast<const TFont*>(Source)) {
    if (f != this) *this = *f;
    return;
  }
  TPersistent::Assign(Source);
}

bool TFont::SameShape(const TFont& o) const {
  return Name == o.Name && Height == o.Height && Style == o.Style && Charset == o.Charset && Pitch == o.Pitch;
}

HFONT CreateFontHandle(const TFont& f) {
  LOGFONTA lf{};
  lf.lfHeight = f.Height;
  lf.lfWeight = f.Style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = f.Style.Contains(fsItalic);
  lf.lfUnderline = f.Style.Contains(fsUnderline);
  lf.lfStrikeOut = f.Style.Contains(fsStrikeOut);
  lf.lfCharSet = f.Charset;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = f.Pitch == fpFixed ? FIXED_PITCH : f.Pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  std::strncpy(lf.lfFaceName, f.Name.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

void TBrush::SetBitmap(TBitmap* b) {
  FBitmap = b;
  ++FSerial;
}

void TBrush::Assign(const TPersistent* Source) {
  if (auto* b = dynamic_cast<const TBrush*>(Source)) {
    Color = b->Color;
    Style = b->Style;
    SetBitmap(b->FBitmap);
    return;
  }
  TPersistent::Assign(Source);
}

void TPen::Assign(const TPersistent* Source) {
  if (auto* p = dynamic_cast<const TPen*>(Source)) {
    Color = p->Color;
    Width = p->Width;
    Style = p->Style;
    Mode = p->Mode;
    return;
  }
  TPersistent::Assign(Source);
}

// Graphic ------------------------------------------------------------------------

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TGraphic::SaveToFile(const std::string& fileName) const {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

void TGraphic::AssignTo(TPersistent* Dest) const {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->SetSize(0, 0);
    b->SetSize(Width(), Height());
    b->SetTransparent(Transparent());
    if (!Empty()) Draw(b->Canvas(), Rect(0, 0, Width(), Height()));
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace vcl
