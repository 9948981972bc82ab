#include "GraphicsBitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "BitmapReuse.h"
#include "BmpFormat.h"
#include "BmpRle.h"
#include "GdiObject.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TBitmapCanvas, TCanvas)
VCL_IMPLEMENT_CLASS(TBitmap, TGraphic)

namespace {

const char* const SInvalidBitmap = "Bitmap image is not valid";
const char* const SOutOfResources = "Out of system resources";

// A memory DC with a bitmap selected for the length of a scope.
class MemDC {
 public:
  explicit MemDC(HBITMAP b) : FDC(CreateCompatibleDC(nullptr)) {
    if (!FDC) throw EOutOfResources(SOutOfResources);
    FOld = SelectObject(FDC, b);
  }
  ~MemDC() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
  }
  MemDC(const MemDC&) = delete;
  MemDC& operator=(const MemDC&) = delete;
  operator HDC() const { return FDC; }

 private:
  HDC FDC;
  HGDIOBJ FOld;
};

RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

std::vector<RGBQUAD> MonoColors() { return {Quad(0, 0, 0), Quad(255, 255, 255)}; }

std::vector<RGBQUAD> VgaColors() {
  static const BYTE rgb[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                  {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  std::vector<RGBQUAD> c;
  for (auto& e : rgb) c.push_back(Quad(e[0], e[1], e[2]));
  return c;
}

std::vector<RGBQUAD> PaletteColors(HPALETTE p, int maxCount) {
  PALETTEENTRY pe[256];
  UINT n = GetPaletteEntries(p, 0, std::min(256, maxCount), pe);
  std::vector<RGBQUAD> c;
  for (UINT i = 0; i < n; ++i) c.push_back(Quad(pe[i].peRed, pe[i].peGreen, pe[i].peBlue));
  return c;
}

std::vector<RGBQUAD> Default8BitColors() {
  HDC dc = GetDC(nullptr);
  TGdiObject<HPALETTE> p(CreateHalftonePalette(dc));
  ReleaseDC(nullptr, dc);
  return PaletteColors(p.Get(), 256);
}

HPALETTE PaletteFromColors(const std::vector<RGBQUAD>& c) {
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * std::max<size_t>(c.size(), 1));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(c.size());
  for (size_t i = 0; i < c.size(); ++i) lp->palPalEntry[i] = PALETTEENTRY{c[i].rgbRed, c[i].rgbGreen, c[i].rgbBlue, 0};
  return CreatePalette(lp);
}

bool SameColors(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(RGBQUAD)) == 0);
}

bool SameFormat(const TBitmap::DibFormat& a, const TBitmap::DibFormat& b) {
  return a.Bits == b.Bits && a.Compression == b.Compression && std::memcmp(a.Masks, b.Masks, sizeof a.Masks) == 0 &&
         SameColors(a.Colors, b.Colors);
}

TPixelFormat PixelFormatOf(const TBitmap::DibFormat& f) {
  switch (f.Bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16:
      if (f.Compression == BI_RGB || (f.Masks[0] == 0x7C00 && f.Masks[1] == 0x03E0 && f.Masks[2] == 0x001F))
        return pf15bit;
      if (f.Masks[0] == 0xF800 && f.Masks[1] == 0x07E0 && f.Masks[2] == 0x001F) return pf16bit;
      return pfCustom;
    case 24: return pf24bit;
    case 32:
      if (f.Compression == BI_RGB || (f.Masks[0] == 0xFF0000 && f.Masks[1] == 0xFF00 && f.Masks[2] == 0xFF))
        return pf32bit;
      return pfCustom;
  }
  return pfCustom;
}

// BITMAPINFO for a format: header, then masks or colour table.
std::vector<uint8_t> MakeInfo(const TBitmap::DibFormat& f, int w, int h) {
  size_t extra = f.Compression == BI_BITFIELDS ? sizeof f.Masks : f.Colors.size() * sizeof(RGBQUAD);
  std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + extra);
  auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(buf.data());
  bih->biSize = sizeof(BITMAPINFOHEADER);
  bih->biWidth = w;
  bih->biHeight = h;
  bih->biPlanes = 1;
  bih->biBitCount = f.Bits;
  bih->biCompression = f.Compression;
  bih->biSizeImage = static_cast<DWORD>(DibRowBytes(w, f.Bits) * h);
  bih->biClrUsed = f.Compression == BI_BITFIELDS ? 0 : static_cast<DWORD>(f.Colors.size());
  if (f.Compression == BI_BITFIELDS)
    std::memcpy(buf.data() + sizeof(BITMAPINFOHEADER), f.Masks, sizeof f.Masks);
  else if (!f.Colors.empty())
    std::memcpy(buf.data() + sizeof(BITMAPINFOHEADER), f.Colors.data(), extra);
  return buf;
}

// Zero: the pixels come as a fresh DIB's, all zero; without it the caller
// writes every one of them.
HBITMAP CreateDib(const TBitmap::DibFormat& f, int w, int h, uint8_t*& pixels, bool Zero = true) {
  if (static_cast<int64_t>(DibRowBytes(w, f.Bits)) * h > MaxBitmapBytes) throw EOutOfResources(SOutOfResources);
  if (HBITMAP kept = TakeKeptDib(f, w, h, Zero, pixels)) return kept;
  std::vector<uint8_t> info = MakeInfo(f, w, h);
  void* bits = nullptr;
  TGdiObject<HBITMAP> b(
      CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!b || !bits) throw EOutOfResources(SOutOfResources);
  pixels = static_cast<uint8_t*>(bits);
  return b.Release();
}

}  // namespace

TBitmap::TBitmap() : FFormat(FormatFor(pfDevice)) {}

// A large DIB may be kept for the next bitmap of its size (BitmapReuse.h).
static void ReleaseDib(HBITMAP h, uint8_t* pixels, const TBitmap::DibFormat& f, int w, int hgt) {
  if (h && !KeepDib(h, pixels, f, w, hgt)) DeleteObject(h);
}

TBitmap::~TBitmap() {
  // The DIB leaves the canvas's DC first: a DIB still selected is neither kept nor deleted.
  FreeContext();
  ReleaseDib(FHandle, FPixels, FFormat, FWidth, FHeight);
}

TBitmap::DibFormat TBitmap::FormatFor(TPixelFormat pf) const {
  DibFormat f;
  int bits = 32;
  switch (pf) {
    case pfDevice: {
      int s = ScreenFacts().Bits;
      bits = s == 1 || s == 4 || s == 8 || s == 24 ? s : s == 15 || s == 16 ? 16 : 32;
      break;
    }
    case pf1bit: bits = 1; break;
    case pf4bit: bits = 4; break;
    case pf8bit: bits = 8; break;
    case pf15bit: bits = 16; break;
    case pf16bit:
      bits = 16;
      f.Compression = BI_BITFIELDS;
      f.Masks[0] = 0xF800;
      f.Masks[1] = 0x07E0;
      f.Masks[2] = 0x001F;
      break;
    case pf24bit: bits = 24; break;
    case pf32bit:
    case pfCustom: bits = 32; break;
  }
  f.Bits = static_cast<uint16_t>(bits);
  if (bits <= 8) {
    if (FPalette) f.Colors = PaletteColors(FPalette.Get(), 1 << bits);
    if (f.Colors.empty()) f.Colors = bits == 1 ? MonoColors() : bits == 4 ? VgaColors() : Default8BitColors();
  }
  return f;
}

void TBitmap::FreeContext() const {
  if (FCanvas) FCanvas->FreeContext();
}

void TBitmap::Adopt(HBITMAP h, uint8_t* pixels, const DibFormat& fmt, int w, int hgt) {
  FreeContext();
  if (FHandle != h) ReleaseDib(FHandle, FPixels, FFormat, FWidth, FHeight);
  FHandle = h;
  FPixels = pixels;
  FFormat = fmt;
  FWidth = h ? w : 0;
  FHeight = h ? hgt : 0;
}

// A picture read from a file brings its own colours: the palette goes.
void TBitmap::AdoptLoaded(HBITMAP h, uint8_t* pixels, const DibFormat& fmt, int w, int hgt) {
  FPalette.Reset();
  FPixelFormat = PixelFormatOf(fmt);
  Adopt(h, pixels, fmt, w, hgt);
}

void TBitmap::Rebuild(const DibFormat& fmt, int w, int h, bool Fill) {
  if (w <= 0 || h <= 0) {
    Adopt(nullptr, nullptr, fmt, 0, 0);
    FWidth = std::max(w, 0);
    FHeight = std::max(h, 0);
    return;
  }
  uint8_t* pixels = nullptr;
  TGdiObject<HBITMAP> nb(CreateDib(fmt, w, h, pixels, false));
  if (Fill || FHandle) {
    MemDC dst(nb.Get());
    RECT all{0, 0, w, h};
    ::FillRect(dst, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (FHandle) {
      FreeContext();
      MemDC src(FHandle);
      // A monochrome source expands to black for 0 and white for 1.
      SetTextColor(dst, RGB(0, 0, 0));
      SetBkColor(dst, RGB(255, 255, 255));
      BitBlt(dst, 0, 0, std::min(w, FWidth), std::min(h, FHeight), src, 0, 0, SRCCOPY);
    }
    GdiFlush();
  }
  Adopt(nb.Release(), pixels, fmt, w, h);
}

void TBitmap::SetSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == FWidth && h == FHeight) return;
  Rebuild(FFormat, w, h);
}

void TBitmap::SetSizeToOverwrite(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == FWidth && h == FHeight && FHandle) return;
  Rebuild(FFormat, w, h, FHandle != nullptr);
}

void TBitmap::SetPixelFormat(TPixelFormat pf) {
  if (pf == pfCustom) throw EInvalidGraphicOperation("Invalid pixel format");
  if (pf == FPixelFormat) return;
  DibFormat f = FormatFor(pf);
  FPixelFormat = pf;
  if (!SameFormat(f, FFormat)) Rebuild(f, FWidth, FHeight);
}

bool TBitmap::Monochrome() const { return FFormat.Bits == 1 && SameColors(FFormat.Colors, MonoColors()); }

void TBitmap::SetMonochrome(bool mono) {
  if (mono == Monochrome()) return;
  if (!mono) {
    SetPixelFormat(pfDevice);
    return;
  }
  DibFormat f;
  f.Bits = 1;
  f.Colors = MonoColors();
  FPixelFormat = pf1bit;
  Rebuild(f, FWidth, FHeight);
}

HPALETTE TBitmap::Palette() const {
  if (!FPalette && FFormat.Bits <= 8 && !FFormat.Colors.empty()) FPalette.Reset(PaletteFromColors(FFormat.Colors));
  return FPalette.Get();
}

void TBitmap::SetPalette(HPALETTE p) {
  if (p == FPalette.Get()) return;
  FPalette.Reset(p);
  if (p && FFormat.Bits <= 8) {
    DibFormat f = FFormat;
    f.Colors = PaletteColors(p, 1 << f.Bits);
    if (!f.Colors.empty() && !SameColors(f.Colors, FFormat.Colors)) Rebuild(f, FWidth, FHeight);
  }
}

HPALETTE TBitmap::ReleasePalette() { return FPalette.Release(); }

uint8_t* TBitmap::ScanLine(int y) { return Row(y); }

const uint8_t* TBitmap::ScanLine(int y) const { return Row(y); }

uint8_t* TBitmap::Row(int y) const {
  if (!FPixels || y < 0 || y >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  GdiFlush();  // drawing still queued in GDI must reach the bits first
  return FPixels + static_cast<size_t>(FHeight - 1 - y) * static_cast<size_t>(DibRowBytes(FWidth, FFormat.Bits));
}

TCanvas* TBitmap::Canvas() { return BitmapCanvas(); }

TBitmapCanvas* TBitmap::BitmapCanvas() const {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

void TBitmap::SetHandle(HBITMAP h) {
  if (h == FHandle) return;
  if (!h) {
    Adopt(nullptr, nullptr, FFormat, 0, 0);
    return;
  }
  DIBSECTION ds{};
  int got = GetObject(h, sizeof ds, &ds);
  if (got == 0) throw EInvalidGraphic(SInvalidBitmap);
  int w = ds.dsBm.bmWidth, hgt = ds.dsBm.bmHeight;
  bool dib = got == sizeof(DIBSECTION) && ds.dsBm.bmBits && ds.dsBmih.biHeight > 0;
  DibFormat f;
  f.Bits = static_cast<uint16_t>(ds.dsBm.bmBitsPixel * ds.dsBm.bmPlanes);
  if (dib) {
    f.Compression = ds.dsBmih.biCompression;
    if (f.Compression == BI_BITFIELDS) std::memcpy(f.Masks, ds.dsBitfields, sizeof f.Masks);
    if (f.Bits <= 8) {
      MemDC dc(h);
      RGBQUAD q[256];
      UINT n = GetDIBColorTable(dc, 0, 1u << f.Bits, q);
      f.Colors.assign(q, q + n);
    }
    FPixelFormat = PixelFormatOf(f);
    Adopt(h, static_cast<uint8_t*>(ds.dsBm.bmBits), f, w, hgt);
    return;
  }
  // A device bitmap or a top-down DIB: copy it into a DIB of its depth.
  FPixelFormat = f.Bits == 1    ? pf1bit
                 : f.Bits == 4  ? pf4bit
                 : f.Bits == 8  ? pf8bit
                 : f.Bits == 16 ? pf15bit
                 : f.Bits == 24 ? pf24bit
                                : pf32bit;
  f = FPixelFormat == pf1bit ? DibFormat{1, BI_RGB, {}, MonoColors()} : FormatFor(FPixelFormat);
  uint8_t* pixels = nullptr;
  TGdiObject<HBITMAP> nb(CreateDib(f, w, hgt, pixels));
  {
    MemDC dst(nb.Get()), src(h);
    SetTextColor(dst, RGB(0, 0, 0));
    SetBkColor(dst, RGB(255, 255, 255));
    BitBlt(dst, 0, 0, w, hgt, src, 0, 0, SRCCOPY);
    GdiFlush();
  }
  DeleteObject(h);
  Adopt(nb.Release(), pixels, f, w, hgt);
}

HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  HBITMAP h = FHandle;
  FHandle = nullptr;
  FPixels = nullptr;
  FWidth = FHeight = 0;
  return h;
}

TColor TBitmap::TransparentColor() const {
  if (FTransparentColor != clDefault) return FTransparentColor;
  if (Empty()) return clDefault;
  if (Monochrome()) return clWhite;
  return BitmapCanvas()->Pixels(0, FHeight - 1);
}

void TBitmap::Assign(const TPersistent* Source) {
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  auto* b = dynamic_cast<const TBitmap*>(Source);
  if (!b) {
    TPersistent::Assign(Source);
    return;
  }
  if (b == this) return;
  TGdiObject<HPALETTE> pal(CopyPalette(b->FPalette.Get()));
  if (b->FHandle) {
    uint8_t* pixels = nullptr;
    HBITMAP nb = CreateDib(b->FFormat, b->FWidth, b->FHeight, pixels);
    GdiFlush();
    std::memcpy(pixels, b->FPixels, static_cast<size_t>(DibRowBytes(b->FWidth, b->FFormat.Bits)) * b->FHeight);
    Adopt(nb, pixels, b->FFormat, b->FWidth, b->FHeight);
  } else {
    Adopt(nullptr, nullptr, b->FFormat, 0, 0);
    FWidth = b->FWidth;
    FHeight = b->FHeight;
  }
  FPalette = std::move(pal);
  FPixelFormat = b->FPixelFormat;
  FTransparent = b->FTransparent;
  FTransparentColor = b->FTransparentColor;
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) const {
  if (Empty()) return;
  HDC dst = canvas->Handle();
  HDC src = BitmapCanvas()->Handle();
  HPALETTE pal = FFormat.Bits <= 8 ? Palette() : FPalette.Get();
  HPALETTE oldPal = nullptr;
  if (pal) {
    oldPal = SelectPalette(dst, pal, TRUE);
    RealizePalette(dst);
  }
  COLORREF oldText = 0, oldBk = 0;
  bool mono = Monochrome();
  if (mono) {
    oldText = SetTextColor(dst, RGB(0, 0, 0));
    oldBk = SetBkColor(dst, RGB(255, 255, 255));
  }
  if (Transparent()) {
    TransparentBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, FWidth, FHeight,
                   ColorToRGB(TransparentColor()) & 0xFFFFFF);
  } else if (r.Width() == FWidth && r.Height() == FHeight) {
    BitBlt(dst, r.Left, r.Top, FWidth, FHeight, src, 0, 0, static_cast<DWORD>(canvas->CopyMode));
  } else {
    int oldMode = SetStretchBltMode(dst, mono ? BLACKONWHITE : COLORONCOLOR);
    StretchBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, FWidth, FHeight,
               static_cast<DWORD>(canvas->CopyMode));
    SetStretchBltMode(dst, oldMode);
  }
  if (mono) {
    SetTextColor(dst, oldText);
    SetBkColor(dst, oldBk);
  }
  if (pal) SelectPalette(dst, oldPal, TRUE);
}

TGraphic* TBitmap::Clone() const {
  auto* b = new TBitmap;
  b->Assign(this);
  return b;
}

// BMP files: the layout is checked against what the stream holds and
// against the pixel cap before anything is allocated.
void TBitmap::LoadFromStream(TStream& s) {
  const int64_t start = s.Position();
  const int64_t avail = s.Size() - start;
  if (avail <= 0) {
    Adopt(nullptr, nullptr, FFormat, 0, 0);
    return;
  }
  std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(avail, MaxBmpHeadBytes)));
  s.ReadBuffer(head.data(), static_cast<int32_t>(head.size()));
  const std::optional<TBmpLayout> layout = ReadBmpLayout(head, avail);
  if (!layout) throw EInvalidGraphic(SInvalidBitmap);
  const TBmpLayout& L = *layout;
  DibFormat f;
  f.Bits = L.Bits;
  if (L.Compression == bmpBitfields) {
    f.Compression = BI_BITFIELDS;
    std::memcpy(f.Masks, L.Masks, sizeof f.Masks);
  }
  for (const TBmpColor& c : L.Colors) f.Colors.push_back(Quad(c.Red, c.Green, c.Blue));
  s.Seek(start + L.DataAt, soBeginning);
  if (L.RunLength()) {
    LoadRle(s, L, f);
    return;
  }
  const int w = L.Width, h = L.Height;
  const int64_t row = DibRowBytes(w, L.Bits);
  uint8_t* pixels = nullptr;
  TGdiObject<HBITMAP> nb(CreateDib(f, w, h, pixels));
  if (L.TopDown) {
    for (int y = h - 1; y >= 0; --y) s.ReadBuffer(pixels + row * y, static_cast<int32_t>(row));
  } else {
    s.ReadBuffer(pixels, static_cast<int32_t>(L.DataBytes));
  }
  AdoptLoaded(nb.Release(), pixels, f, w, h);
}

// Run-length data, from the stream's position on. Damaged data still gives
// a picture: what was decoded, index 0 elsewhere.
void TBitmap::LoadRle(TStream& s, const TBmpLayout& L, const DibFormat& f) {
  const int64_t dataAt = s.Position();
  std::vector<uint8_t> data(static_cast<size_t>(L.DataBytes));
  if (!data.empty()) s.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  const int w = L.Width, h = L.Height;
  const size_t row = static_cast<size_t>(DibRowBytes(w, f.Bits));
  uint8_t* pixels = nullptr;
  TGdiObject<HBITMAP> nb(CreateDib(f, w, h, pixels));
  GdiFlush();
  const TRleResult r = DecodeBmpRle(data, f.Bits, w, h, {pixels, row * static_cast<size_t>(h)}, row);
  s.Seek(dataAt + static_cast<int64_t>(r.Consumed), soBeginning);
  AdoptLoaded(nb.Release(), pixels, f, w, h);
}

void TBitmap::SaveToStream(TStream& s) const {
  if (Empty()) return;
  std::vector<uint8_t> info = MakeInfo(FFormat, FWidth, FHeight);
  const uint32_t image = static_cast<uint32_t>(DibRowBytes(FWidth, FFormat.Bits)) * static_cast<uint32_t>(FHeight);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + info.size());
  fh.bfSize = fh.bfOffBits + image;
  s.WriteBuffer(&fh, sizeof fh);
  s.WriteBuffer(info.data(), static_cast<int32_t>(info.size()));
  GdiFlush();
  s.WriteBuffer(FPixels, static_cast<int32_t>(image));
}

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

void TBitmapCanvas::CreateHandle() {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw EOutOfResources(SOutOfResources);
  FOldBitmap = FBitmap->FHandle ? SelectObject(dc, FBitmap->FHandle) : nullptr;
  SetHandle(dc);
}

void TBitmapCanvas::FreeContext() {
  HDC dc = RawHandle();
  if (!dc) return;
  SetHandle(nullptr);
  if (FOldBitmap) SelectObject(dc, FOldBitmap);
  FOldBitmap = nullptr;
  DeleteDC(dc);
}

}  // namespace vcl
