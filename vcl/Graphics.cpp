/*
 * Draws through GDI and holds the pictures a program shows. A canvas creates its DC on first use,
 * and before each drawing call RequiredState compares its tools with what was last selected,
 * remaking those that differ. A bitmap keeps its handle, pixel pointer, format and size in step by
 * changing them through Adopt, which first drops the canvas's DC because GDI lets a bitmap sit in
 * one DC at a time. The stream loaders check their data and build the new object before they give
 * up the old one. A picture owns one graphic and replaces it with clones. The end holds a
 * time-limited query that lets long decoding be stopped.
 */
#include "Graphics.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "BitmapReuse.h"
#include "BmpFormat.h"
#include "BmpRle.h"
#include "IconFormat.h"
#include "MetafileFormat.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TFont, TPersistent)
VCL_IMPLEMENT_CLASS(TBrush, TPersistent)
VCL_IMPLEMENT_CLASS(TPen, TPersistent)
VCL_IMPLEMENT_CLASS(TCanvas, TPersistent)
VCL_IMPLEMENT_CLASS(TBitmapCanvas, TCanvas)
VCL_IMPLEMENT_CLASS(TGraphic, TPersistent)
VCL_IMPLEMENT_CLASS(TBitmap, TGraphic)
VCL_IMPLEMENT_CLASS(TMetafile, TGraphic)
VCL_IMPLEMENT_CLASS(TIcon, TGraphic)
VCL_IMPLEMENT_CLASS(TPicture, TPersistent)

namespace {

const char* const SInvalidBitmap = "Bitmap image is not valid";
const char* const SInvalidMetafile = "Metafile is not valid";
const char* const SInvalidIcon = "Icon image is not valid";
const char* const SOutOfResources = "Out of system resources";

// A memory DC with a bitmap selected for the length of a scope.
class MemDC {
 public:
  // The bitmap must not be selected in another DC at this moment, or SelectObject fails; TBitmap
  // calls FreeContext before it wraps its own handle.
  explicit MemDC(HBITMAP b) : FDC(CreateCompatibleDC(nullptr)) {
    if (!FDC) throw EOutOfResources(SOutOfResources);
    FOld = SelectObject(FDC, b);
  }
  // The former bitmap goes back first, so that b is free again when the scope ends: callers then
  // delete it, adopt it or select it elsewhere.
  ~MemDC() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
  }
  // A copy would delete the same DC twice.
  MemDC(const MemDC&) = delete;
  MemDC& operator=(const MemDC&) = delete;
  operator HDC() const { return FDC; }

 private:
  HDC FDC;
  HGDIOBJ FOld;
};

// Takes red, green, blue, while RGBQUAD stores blue first: Quad(255, 0, 0) becomes the bytes 0, 0,
// 255, 0. The reserved byte is set to zero because SameColors compares raw bytes.
RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// Black is index 0 and white index 1. Monochrome() tests for exactly this order, so a two-colour
// table with white first does not count as monochrome.
std::vector<RGBQUAD> MonoColors() { return {Quad(0, 0, 0), Quad(255, 255, 255)}; }

// The colours a 4-bit bitmap gets when no palette supplies them, in index order; pixels store the
// index, so the order matters.
std::vector<RGBQUAD> VgaColors() {
  static const BYTE rgb[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                  {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  std::vector<RGBQUAD> c;
  for (auto& e : rgb) c.push_back(Quad(e[0], e[1], e[2]));
  return c;
}

// Reads at most 256 entries, the size of the local array. A smaller palette gives a shorter table,
// and a failed call gives an empty one, which FormatFor takes as a sign to use its defaults.
std::vector<RGBQUAD> PaletteColors(HPALETTE p, int maxCount) {
  PALETTEENTRY pe[256];
  UINT n = GetPaletteEntries(p, 0, std::min(256, maxCount), pe);
  std::vector<RGBQUAD> c;
  for (UINT i = 0; i < n; ++i) c.push_back(Quad(pe[i].peRed, pe[i].peGreen, pe[i].peBlue));
  return c;
}

// The palette is needed only for its entries and is deleted once they are copied.
std::vector<RGBQUAD> Default8BitColors() {
  HDC dc = GetDC(nullptr);
  HPALETTE p = CreateHalftonePalette(dc);
  ReleaseDC(nullptr, dc);
  std::vector<RGBQUAD> c = PaletteColors(p, 256);
  DeleteObject(p);
  return c;
}

// The caller owns the palette returned. LOGPALETTE already contains one entry, so the buffer has
// room to spare. CreatePalette needs at least one colour, which Palette() checks before it calls.
HPALETTE PaletteFromColors(const std::vector<RGBQUAD>& c) {
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * std::max<size_t>(c.size(), 1));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  // The version number CreatePalette expects.
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(c.size());
  for (size_t i = 0; i < c.size(); ++i) lp->palPalEntry[i] = PALETTEENTRY{c[i].rgbRed, c[i].rgbGreen, c[i].rgbBlue, 0};
  return CreatePalette(lp);
}

// The order of colours counts, since pixels are indexes into the table. The empty case is settled
// before memcmp, as data() of an empty vector may be null.
bool SameColors(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(RGBQUAD)) == 0);
}

// True when pixels of one format can stand unchanged in the other; SetPixelFormat then leaves the
// bitmap alone.
bool SameFormat(const TBitmap::DibFormat& a, const TBitmap::DibFormat& b) {
  return a.Bits == b.Bits && a.Compression == b.Compression && std::memcmp(a.Masks, b.Masks, sizeof a.Masks) == 0 &&
         SameColors(a.Colors, b.Colors);
}

// Names a layout by its depth and channel masks. BI_RGB at 16 bits means 5-5-5 by definition, so
// the masks are looked at only for other compressions: F800, 07E0, 001F gives pf16bit, and an
// unlisted set gives pfCustom, which SetPixelFormat refuses as a target.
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
  // Masks and colour table share the place after the header, and with BI_BITFIELDS the masks take
  // it.
  size_t extra = f.Compression == BI_BITFIELDS ? sizeof f.Masks : f.Colors.size() * sizeof(RGBQUAD);
  std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + extra);
  auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(buf.data());
  bih->biSize = sizeof(BITMAPINFOHEADER);
  bih->biWidth = w;
  // A positive height means bottom-up rows, the order that ScanLine, the loaders and SaveToStream
  // all count on.
  bih->biHeight = h;
  bih->biPlanes = 1;
  bih->biBitCount = f.Bits;
  bih->biCompression = f.Compression;
  bih->biSizeImage = static_cast<DWORD>(DibRowBytes(w, f.Bits) * h);
  // The count is written out so that a table shorter than the depth allows, say 20 colours at 8
  // bits, is read at its true length.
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
  // The product is formed in 64 bits, so large sizes cannot wrap round and pass the test. It comes
  // before both the reuse of a kept DIB and a new allocation.
  if (static_cast<int64_t>(DibRowBytes(w, f.Bits)) * h > MaxBitmapBytes) throw EOutOfResources(SOutOfResources);
  if (HBITMAP kept = TakeKeptDib(f, w, h, Zero, pixels)) return kept;
  std::vector<uint8_t> info = MakeInfo(f, w, h);
  void* bits = nullptr;
  // The pixels belong to the section and vanish with the bitmap. The system hands out a new
  // section zeroed, so Zero needs no work on this path.
  HBITMAP b = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!b || !bits) {
    if (b) DeleteObject(b);
    throw EOutOfResources(SOutOfResources);
  }
  pixels = static_cast<uint8_t*>(bits);
  return b;
}

}  // namespace

// Read on the first call and kept for the life of the process; a later change of display mode is
// not seen here.
const TScreenFacts& ScreenFacts() {
  static const TScreenFacts facts = [] {
    TScreenFacts f;
    HDC dc = GetDC(nullptr);
    f.Bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    f.PixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    // Font heights and metafile sizes are computed with this value, so it must stay above zero.
    if (f.PixelsPerInch <= 0) f.PixelsPerInch = 96;
    return f;
  }();
  return facts;
}

// A negative value names a system colour, its index in the low byte: the bits 8000000F give index
// 15, the button face. The system is asked on each call, so the answer follows the current colour
// scheme.
COLORREF ColorToRGB(TColor Color) {
  if (Color < 0) return GetSysColor(Color & 0xFF);
  return static_cast<COLORREF>(Color);
}

// The caller owns the copy; a null palette gives null. TBitmap::Assign uses it so that each bitmap
// can delete its own palette.
HPALETTE CopyPalette(HPALETTE p) {
  if (!p) return nullptr;
  WORD n = 0;
  // For a palette GetObject stores just the number of entries, as a WORD.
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

// Height follows the LOGFONT convention, negative for character height. At 96 pixels per inch a
// Height of -16 is 16 * 72 / 96 = 12 points; a positive Height reads back as a negative size.
int32_t TFont::Size() const { return -MulDiv(Height, 72, PixelsPerInch); }

// MulDiv rounds to the nearest pixel: 10 points at 96 per inch is 13.33, so Height becomes -13,
// and Size() reads 9.75 back as 10.
void TFont::SetSize(int32_t points) { Height = -MulDiv(points, PixelsPerInch, 72); }

// Copies the whole font, PixelsPerInch included, so Size() gives the same answer on both.
void TFont::Assign(const TPersistent* Source) {
  if (auto* f = dynamic_cast<const TFont*>(Source)) {
    if (f != this) *this = *f;
    return;
  }
  TPersistent::Assign(Source);
}

// Leaves out the colour, which is set on the DC and is no part of an HFONT; a change of colour
// alone therefore costs no new font handle.
bool TFont::SameShape(const TFont& o) const {
  return Name == o.Name && Height == o.Height && Style == o.Style && Charset == o.Charset && Pitch == o.Pitch;
}

// The caller deletes the handle.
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
  // The structure starts zeroed and its last byte is left alone, so a name cut to 31 characters
  // still ends in a zero.
  std::strncpy(lf.lfFaceName, f.Name.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

// Stores the pointer without copying the bitmap, so the bitmap must outlive its use here. The
// serial grows even when the same pointer is set again, which is how a canvas learns to rebuild a
// pattern whose bitmap has been redrawn.
void TBrush::SetBitmap(TBitmap* b) {
  FBitmap = b;
  ++FSerial;
}

// Both brushes then refer to the same bitmap object. Going through SetBitmap advances the serial,
// so a canvas using this brush makes its pattern anew.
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

// Canvas ------------------------------------------------------------------------

TCanvas::TCanvas() = default;

// Frees the tools but not the DC, which is the business of whoever made it; TBitmapCanvas has
// already done so in its own destructor by now.
TCanvas::~TCanvas() { DeselectHandles(); }

// Brings font, brush and pen up to date before handing out the DC, so the caller finds the
// canvas's present settings in it.
HDC TCanvas::Handle() {
  RequiredState(csAllValid);
  return FHandle;
}

// The tools must leave the old DC while FHandle still names it. The old DC is not deleted here. A
// new one starts with only csHandleValid, so each tool is selected again when a drawing call asks
// for it.
void TCanvas::SetHandle(HDC dc) {
  if (dc == FHandle) return;
  DeselectHandles();
  FHandle = dc;
  FState = dc ? unsigned{csHandleValid} : 0u;
}

// The count changes only while the mutex is held: raised after locking here and in TryLock,
// lowered before unlocking in Unlock.
void TCanvas::Lock() {
  FMutex.lock();
  ++FLockCount;
}

void TCanvas::Unlock() {
  --FLockCount;
  FMutex.unlock();
}

bool TCanvas::TryLock() {
  if (!FMutex.try_lock()) return false;
  ++FLockCount;
  return true;
}

// Every drawing method comes through here first. The Realize methods run whenever their bit is
// asked for, not just when the tool is missing, and compare the properties themselves; that is how
// a changed Font, Brush or Pen reaches the DC.
void TCanvas::RequiredState(unsigned state) {
  if (!(FState & csHandleValid)) {
    // CreateHandle is expected to call SetHandle; if no DC results, the canvas cannot be drawn on.
    CreateHandle();
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
  }
  if (state & csFontValid) RealizeFont();
  if (state & csBrushValid) RealizeBrush();
  if (state & csPenValid) RealizePen();
}

// GDI does not properly delete an object that is still selected, so stock objects, which need no
// deletion, take the places first. The DC itself stays valid, and the next RequiredState selects
// new tools.
void TCanvas::DeselectHandles() {
  if (FHandle && (FState & (csFontValid | csBrushValid | csPenValid))) {
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
  for (HGDIOBJ* h : {reinterpret_cast<HGDIOBJ*>(&FFontHandle), reinterpret_cast<HGDIOBJ*>(&FBrushHandle),
                     reinterpret_cast<HGDIOBJ*>(&FPenHandle)}) {
    if (*h) DeleteObject(*h);
    *h = nullptr;
  }
  FState &= ~(csFontValid | csBrushValid | csPenValid);
}

void TCanvas::RealizeFont() {
  if (!(FState & csFontValid) || !Font.SameShape(FSelFont)) {
    HFONT f = CreateFontHandle(Font);
    // Selecting the new font releases the old one from the DC, so the old handle may be deleted
    // only after this. Brush and pen follow the same order.
    SelectObject(FHandle, f);
    if (FFontHandle) DeleteObject(FFontHandle);
    FFontHandle = f;
    FState |= csFontValid;
  }
  FSelFont = Font;
  // Set on every call, even when the font handle is kept, so a changed text colour takes effect
  // without a new font.
  SetTextColor(FHandle, ColorToRGB(Font.Color));
}

// Besides the brush handle this sets the DC's background colour and mode, which text, hatches and
// dashed lines use too. That is why methods without any filling still ask for csBrushValid.
void TCanvas::RealizeBrush() {
  if ((FState & csBrushValid) && Brush.Color == FSelBrush.Color && Brush.Style == FSelBrush.Style &&
      Brush.Bitmap() == FSelBrushBitmap && Brush.BitmapSerial() == FSelBrushSerial)
    return;
  COLORREF rgb = ColorToRGB(Brush.Color);
  HBRUSH b;
  // A bitmap takes precedence over Style when the brush is chosen.
  if (Brush.Bitmap() && Brush.Bitmap()->Handle()) {
    b = CreatePatternBrush(Brush.Bitmap()->Handle());
  } else if (Brush.Style == bsSolid) {
    b = CreateSolidBrush(rgb);
  } else if (Brush.Style == bsClear) {
    LOGBRUSH lb{BS_NULL, 0, 0};
    b = CreateBrushIndirect(&lb);
  } else {
    // Indexed by distance from bsHorizontal, so the entries must keep the order of the style
    // values.
    static const int hatch[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
    b = CreateHatchBrush(hatch[Brush.Style - bsHorizontal], rgb);
  }
  SelectObject(FHandle, b);
  if (FBrushHandle) DeleteObject(FBrushHandle);
  FBrushHandle = b;
  // Hatches draw only their lines; gaps keep what is underneath.
  if (Brush.Style == bsSolid) {
    SetBkColor(FHandle, rgb);
    SetBkMode(FHandle, OPAQUE);
  } else {
    // The mask keeps the top byte zero: pure red, 0000FF, gives the background FFFF00.
    SetBkColor(FHandle, ~rgb & 0xFFFFFF);
    SetBkMode(FHandle, TRANSPARENT);
  }
  FSelBrush.Color = Brush.Color;
  FSelBrush.Style = Brush.Style;
  // The bitmap and its serial are kept apart from FSelBrush, since its SetBitmap would advance a
  // serial of its own and the comparison above would no longer match.
  FSelBrushBitmap = Brush.Bitmap();
  FSelBrushSerial = Brush.BitmapSerial();
  FState |= csBrushValid;
}

// The tables are indexed by Style and Mode, so their order must match those types. GDI draws
// dashes and dots only at widths up to 1; wider pens of those styles come out solid.
void TCanvas::RealizePen() {
  if ((FState & csPenValid) && Pen.Color == FSelPen.Color && Pen.Width == FSelPen.Width && Pen.Style == FSelPen.Style &&
      Pen.Mode == FSelPen.Mode)
    return;
  static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
  static const int modes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,        R2_COPYPEN,  R2_NOTCOPYPEN,
                              R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                              R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
  HPEN p = CreatePen(styles[Pen.Style], Pen.Width, ColorToRGB(Pen.Color));
  SelectObject(FHandle, p);
  if (FPenHandle) DeleteObject(FPenHandle);
  FPenHandle = p;
  // The mix mode is a property of the DC, not of the pen. It is compared along with the pen's
  // fields so that changing Mode alone still gets here.
  SetROP2(FHandle, modes[Pen.Mode]);
  FSelPen = Pen;
  FState |= csPenValid;
}

TPoint TCanvas::PenPos() {
  RequiredState(csHandleValid);
  POINT p{};
  GetCurrentPositionEx(FHandle, &p);
  return p;
}

// The bounding box of the clip region, so a region of another shape is reported larger than it is.
TRect TCanvas::ClipRect() {
  RequiredState(csHandleValid);
  RECT r{};
  GetClipBox(FHandle, &r);
  return r;
}

void TCanvas::MoveTo(int x, int y) {
  RequiredState(csHandleValid);
  MoveToEx(FHandle, x, y, nullptr);
}

// The brush is needed for its background colour and mode, which decide the gaps of dashed pens.
// GDI leaves the end point itself undrawn.
void TCanvas::LineTo(int x, int y) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::LineTo(FHandle, x, y);
}

// The right and bottom edges are left out, as in GDI: a rectangle from 0 to 10 fills pixels 0 to
// 9.
void TCanvas::FillRect(const TRect& r) {
  RequiredState(csHandleValid | csBrushValid);
  ::FillRect(FHandle, AsRECT(r), FBrushHandle);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Rectangle(FHandle, x1, y1, x2, y2);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Ellipse(FHandle, x1, y1, x2, y2);
}

void TCanvas::Polygon(std::span<const TPoint> pts) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Polygon(FHandle, AsPOINT(pts.data()), static_cast<int>(pts.size()));
}

void TCanvas::Polyline(std::span<const TPoint> pts) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Polyline(FHandle, AsPOINT(pts.data()), static_cast<int>(pts.size()));
}

// With fsSurface the fill spreads over pixels of the given colour; otherwise it spreads until it
// meets that colour.
void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  RequiredState(csHandleValid | csBrushValid);
  ExtFloodFill(FHandle, x, y, ColorToRGB(color), style == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  ExtTextOutA(FHandle, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  // Moves the pen to the end of the text so that output can continue there: text 30 pixels wide
  // drawn at x 10 leaves the pen at 40.
  MoveTo(x + TextWidth(text), y);
}

// Clips the text to r, and unless the brush is bsClear fills r with the DC's background colour
// first. Unlike TextOut it leaves the pen where it was.
void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  UINT opts = ETO_CLIPPED | (Brush.Style != bsClear ? ETO_OPAQUE : 0);
  ExtTextOutA(FHandle, x, y, opts, AsRECT(r), text.data(), static_cast<UINT>(text.size()), nullptr);
}

// Needs only the font. The result stays 0 by 0 if GDI cannot measure the text.
TSize TCanvas::TextExtent(const std::string& text) {
  RequiredState(csHandleValid | csFontValid);
  SIZE s{};
  GetTextExtentPoint32A(FHandle, text.data(), static_cast<int>(text.size()), &s);
  return s;
}

// Draws at natural size; null and empty graphics are skipped. The graphic does the drawing itself
// and gets the DC from this canvas.
void TCanvas::Draw(int x, int y, const TGraphic* g) {
  if (g && !g->Empty()) g->Draw(this, Rect(x, y, x + g->Width(), y + g->Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic* g) {
  if (g && !g->Empty()) g->Draw(this, r);
}

// Font and brush are realised on both sides because a copy between monochrome and colour uses the
// DC's text and background colours. The picture is stretched when the rectangles differ in size.
void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  source->RequiredState(csHandleValid | csFontValid | csBrushValid);
  StretchBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), source->FHandle, src.Left, src.Top, src.Width(),
             src.Height(), static_cast<DWORD>(CopyMode));
}

// A point outside the clip region gives CLR_INVALID, which is -1 as a TColor.
TColor TCanvas::Pixels(int x, int y) {
  RequiredState(csHandleValid);
  return static_cast<TColor>(GetPixel(FHandle, x, y));
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  RequiredState(csHandleValid | csPenValid);
  ::SetPixel(FHandle, x, y, ColorToRGB(c));
}

// The next drawing call makes and selects its tools afresh, even where no property has changed.
void TCanvas::Refresh() { DeselectHandles(); }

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
    // Dropping the old bitmap first gives a white ground. Otherwise a bitmap already of the right
    // size would keep its picture, and a larger or smaller one would have it copied over, to show
    // through wherever this graphic draws nothing.
    b->SetSize(0, 0);
    b->SetSize(Width(), Height());
    b->SetTransparent(Transparent());
    if (!Empty()) Draw(b->Canvas(), Rect(0, 0, Width(), Height()));
    return;
  }
  TPersistent::AssignTo(Dest);
}

// Bitmap ------------------------------------------------------------------------

TBitmap::TBitmap() : FFormat(FormatFor(pfDevice)) {}

// A large DIB may be kept for the next bitmap of its size (BitmapReuse.h).
static void ReleaseDib(HBITMAP h, uint8_t* pixels, const TBitmap::DibFormat& f, int w, int hgt) {
  // When KeepDib returns true the handle is no longer ours to delete. The format and size passed
  // must be those the DIB was made with.
  if (h && !KeepDib(h, pixels, f, w, hgt)) DeleteObject(h);
}

TBitmap::~TBitmap() {
  // The canvas goes first, since its DC may still have the bitmap selected.
  delete FCanvas;
  ReleaseDib(FHandle, FPixels, FFormat, FWidth, FHeight);
  if (FPalette) DeleteObject(FPalette);
}

TBitmap::DibFormat TBitmap::FormatFor(TPixelFormat pf) const {
  DibFormat f;
  int bits = 32;
  switch (pf) {
    case pfDevice: {
      int s = ScreenFacts().Bits;
      // Depths of 1, 4, 8 and 24 are taken as they are, 15 and 16 both become 16 and all others
      // 32. A 16-bit device bitmap keeps no masks and is therefore 5-5-5, unlike pf16bit below.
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
    // A palette already set supplies the colours, up to 2, 16 or 256 by depth; the built-in tables
    // serve only when there is none or it yields nothing.
    if (FPalette) f.Colors = PaletteColors(FPalette, 1 << bits);
    if (f.Colors.empty()) f.Colors = bits == 1 ? MonoColors() : bits == 4 ? VgaColors() : Default8BitColors();
  }
  return f;
}

// Drops just the DC; the canvas object and its Font, Brush and Pen settings stay, and a new DC is
// made at the next drawing call.
void TBitmap::FreeContext() const {
  if (FCanvas) FCanvas->FreeContext();
}

// Takes ownership of h. The canvas lets go of the old bitmap first, and the old bitmap is released
// with its own format and size before those fields are overwritten. A null h sets the size to
// zero, so callers that want to keep a size assign it afterwards.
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
  if (FPalette) DeleteObject(FPalette);
  FPalette = nullptr;
  FPixelFormat = PixelFormatOf(fmt);
  Adopt(h, pixels, fmt, w, hgt);
}

// Moves the picture into a new DIB of the given format and size: what fits is kept at the top
// left, the rest is white. GDI converts the colours during the copy. The old bitmap is given up
// only at the end, so a failure leaves it in place.
void TBitmap::Rebuild(const DibFormat& fmt, int w, int h, bool Fill) {
  if (w <= 0 || h <= 0) {
    Adopt(nullptr, nullptr, fmt, 0, 0);
    // No bitmap exists at zero area, but the sizes are remembered: a width of 100 set while the
    // height is 0 is still there when the height follows.
    FWidth = std::max(w, 0);
    FHeight = std::max(h, 0);
    return;
  }
  uint8_t* pixels = nullptr;
  // With nothing to copy and no fill wanted the pixels stay undefined, and the caller has to write
  // them all.
  if (!Fill && !FHandle) {
    HBITMAP nb = CreateDib(fmt, w, h, pixels, false);
    Adopt(nb, pixels, fmt, w, h);
    return;
  }
  // The pixels need not be zeroed, as the white fill below covers every one.
  HBITMAP nb = CreateDib(fmt, w, h, pixels, false);
  try {
    MemDC dst(nb);
    RECT all{0, 0, w, h};
    ::FillRect(dst, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (FHandle) {
      // The canvas's DC may hold FHandle, which could then not be selected into src.
      FreeContext();
      MemDC src(FHandle);
      // A monochrome source expands to black for 0 and white for 1.
      SetTextColor(dst, RGB(0, 0, 0));
      SetBkColor(dst, RGB(255, 255, 255));
      BitBlt(dst, 0, 0, std::min(w, FWidth), std::min(h, FHeight), src, 0, 0, SRCCOPY);
    }
    // GDI batches its calls; flushing makes sure the bits are complete before code reads them
    // through FPixels.
    GdiFlush();
  } catch (...) {
    // The memory DCs are gone by now, destroyed on the way out of the try block, so nb can be
    // deleted.
    DeleteObject(nb);
    throw;
  }
  Adopt(nb, pixels, fmt, w, h);
}

void TBitmap::SetSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == FWidth && h == FHeight) return;
  Rebuild(FFormat, w, h);
}

// For callers about to write every pixel. The white fill is skipped only if there was no bitmap
// before; at an unchanged size the existing pixels stay.
void TBitmap::SetSizeToOverwrite(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == FWidth && h == FHeight && FHandle) return;
  Rebuild(FFormat, w, h, FHandle != nullptr);
}

// If the new name means the same layout, such as pfDevice and pf32bit on a 32-bit screen, only the
// name changes and the pixels are left alone.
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
  // Built by hand instead of by FormatFor, which would take its two colours from a palette if one
  // is set.
  DibFormat f;
  f.Bits = 1;
  f.Colors = MonoColors();
  FPixelFormat = pf1bit;
  Rebuild(f, FWidth, FHeight);
}

// Makes the palette from the colour table on first request and keeps it. The bitmap still owns it,
// so the caller must not delete it. Above 8 bits the result is null unless a palette was set.
HPALETTE TBitmap::Palette() const {
  if (!FPalette && FFormat.Bits <= 8 && !FFormat.Colors.empty()) FPalette = PaletteFromColors(FFormat.Colors);
  return FPalette;
}

// Takes ownership of p. At 8 bits or less the pixels are rebuilt against the new colours, matched
// by colour and not by index, so the picture keeps its look as far as the palette allows.
void TBitmap::SetPalette(HPALETTE p) {
  if (p == FPalette) return;
  if (FPalette) DeleteObject(FPalette);
  FPalette = p;
  if (p && FFormat.Bits <= 8) {
    DibFormat f = FFormat;
    f.Colors = PaletteColors(p, 1 << f.Bits);
    if (!f.Colors.empty() && !SameColors(f.Colors, FFormat.Colors)) Rebuild(f, FWidth, FHeight);
  }
}

// The caller now deletes the palette. A bitmap of 8 bits or less makes another from its colour
// table when Palette() is next called.
HPALETTE TBitmap::ReleasePalette() {
  HPALETTE p = FPalette;
  FPalette = nullptr;
  return p;
}

uint8_t* TBitmap::ScanLine(int y) { return const_cast<uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(y)); }

// The pointer is good only until the bitmap is resized, converted, replaced or released.
const uint8_t* TBitmap::ScanLine(int y) const {
  if (!FPixels || y < 0 || y >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  GdiFlush();  // drawing still queued in GDI must reach the bits first
  // Rows lie bottom-up: in a bitmap 10 high, row 0 starts 9 rows in and row 9 at the very
  // beginning.
  return FPixels + static_cast<size_t>(FHeight - 1 - y) * static_cast<size_t>(DibRowBytes(FWidth, FFormat.Bits));
}

// Made once and kept while the bitmaps underneath change, so pointers to it stay good for the life
// of this object.
TCanvas* TBitmap::Canvas() {
  if (!FCanvas) FCanvas = new TBitmapCanvas(this);
  return FCanvas;
}

// Takes ownership of h. A bottom-up DIB section is used as it is; anything else is copied and h
// deleted, so the handle held afterwards may differ from the one passed in. Null empties the
// bitmap.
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
  // GetObject fills the whole DIBSECTION only for a DIB section and returns the smaller BITMAP
  // size for a device bitmap. The height must be positive because ScanLine assumes bottom-up rows.
  bool dib = got == sizeof(DIBSECTION) && ds.dsBm.bmBits && ds.dsBmih.biHeight > 0;
  DibFormat f;
  f.Bits = static_cast<uint16_t>(ds.dsBm.bmBitsPixel * ds.dsBm.bmPlanes);
  if (dib) {
    f.Compression = ds.dsBmih.biCompression;
    if (f.Compression == BI_BITFIELDS) std::memcpy(f.Masks, ds.dsBitfields, sizeof f.Masks);
    if (f.Bits <= 8) {
      // A colour table can be read only through a DC with the bitmap selected. This DC ends with
      // the block, before the bitmap is adopted.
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
  // One-bit pixels get plain black and white here, whatever palette is set.
  f = FPixelFormat == pf1bit ? DibFormat{1, BI_RGB, {}, MonoColors()} : FormatFor(FPixelFormat);
  uint8_t* pixels = nullptr;
  HBITMAP nb = CreateDib(f, w, hgt, pixels);
  {
    // The inner scope takes both bitmaps out of their DCs, which must happen before h can be
    // deleted.
    MemDC dst(nb), src(h);
    SetTextColor(dst, RGB(0, 0, 0));
    SetBkColor(dst, RGB(255, 255, 255));
    BitBlt(dst, 0, 0, w, hgt, src, 0, 0, SRCCOPY);
    GdiFlush();
  }
  DeleteObject(h);
  Adopt(nb, pixels, f, w, hgt);
}

// The caller becomes the owner. Freeing the DC first lets the bitmap be selected elsewhere at
// once. Format and palette stay behind.
HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  HBITMAP h = FHandle;
  FHandle = nullptr;
  FPixels = nullptr;
  FWidth = FHeight = 0;
  return h;
}

// A colour set explicitly wins; clDefault means choose one: white for a monochrome bitmap,
// otherwise the bottom left pixel, read at row FHeight - 1.
TColor TBitmap::TransparentColor() const {
  if (FTransparentColor != clDefault) return FTransparentColor;
  if (Empty()) return clDefault;
  if (Monochrome()) return clWhite;
  return const_cast<TBitmap*>(this)->Canvas()->Pixels(0, FHeight - 1);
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
  HPALETTE pal = b->FPalette ? CopyPalette(b->FPalette) : nullptr;
  if (b->FHandle) {
    uint8_t* pixels = nullptr;
    HBITMAP nb = CreateDib(b->FFormat, b->FWidth, b->FHeight, pixels);
    // Drawing still queued for the source has to reach its bits before they are copied directly.
    GdiFlush();
    // Format and size are the same on both sides, so the rows, padding included, match byte for
    // byte.
    std::memcpy(pixels, b->FPixels, static_cast<size_t>(DibRowBytes(b->FWidth, b->FFormat.Bits)) * b->FHeight);
    Adopt(nb, pixels, b->FFormat, b->FWidth, b->FHeight);
  } else {
    Adopt(nullptr, nullptr, b->FFormat, 0, 0);
    // Adopt has just zeroed the size; a source without a bitmap can still have a width or height
    // worth keeping.
    FWidth = b->FWidth;
    FHeight = b->FHeight;
  }
  if (FPalette) DeleteObject(FPalette);
  FPalette = pal;
  FPixelFormat = b->FPixelFormat;
  FTransparent = b->FTransparent;
  FTransparentColor = b->FTransparentColor;
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) const {
  if (Empty()) return;
  HDC dst = canvas->Handle();
  // The source DC comes from the bitmap's own canvas, since the bitmap can be selected only there.
  HDC src = const_cast<TBitmap*>(this)->Canvas()->Handle();
  HPALETTE pal = FFormat.Bits <= 8 ? Palette() : FPalette;
  HPALETTE oldPal = nullptr;
  if (pal) {
    // TRUE selects it as a background palette, so drawing a picture does not take over the system
    // palette.
    oldPal = SelectPalette(dst, pal, TRUE);
    RealizePalette(dst);
  }
  COLORREF oldText = 0, oldBk = 0;
  bool mono = Monochrome();
  if (mono) {
    // Monochrome bits are painted in the DC's text and background colours, so these are forced to
    // black and white for the copy. They must be put back: the canvas still takes its brush
    // settings as valid and would not set them again.
    oldText = SetTextColor(dst, RGB(0, 0, 0));
    oldBk = SetBkColor(dst, RGB(255, 255, 255));
  }
  if (Transparent()) {
    // Pixels of the transparent colour are skipped. CopyMode plays no part on this path.
    TransparentBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, FWidth, FHeight,
                   ColorToRGB(TransparentColor()) & 0xFFFFFF);
  } else if (r.Width() == FWidth && r.Height() == FHeight) {
    BitBlt(dst, r.Left, r.Top, FWidth, FHeight, src, 0, 0, static_cast<DWORD>(canvas->CopyMode));
  } else {
    // COLORONCOLOR drops surplus rows and columns without mixing colours. BLACKONWHITE favours
    // black when shrinking, which keeps thin black lines visible.
    int oldMode = SetStretchBltMode(dst, mono ? BLACKONWHITE : COLORONCOLOR);
    StretchBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, FWidth, FHeight,
               static_cast<DWORD>(canvas->CopyMode));
    SetStretchBltMode(dst, oldMode);
  }
  if (mono) {
    SetTextColor(dst, oldText);
    SetBkColor(dst, oldBk);
  }
  // The bitmap's palette must leave the DC, or it could not be deleted later.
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
  // Nothing left to read is no error: it gives an empty bitmap, the counterpart of SaveToStream
  // writing nothing for one.
  if (avail <= 0) {
    Adopt(nullptr, nullptr, FFormat, 0, 0);
    return;
  }
  // Only the leading part is read at first; the layout check gets the full remaining length to
  // judge the rest by.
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
  // The offset counts from where the bitmap began in the stream, and the head just read may have
  // run past it.
  s.Seek(start + L.DataAt, soBeginning);
  if (L.RunLength()) {
    LoadRle(s, L, f);
    return;
  }
  const int w = L.Width, h = L.Height;
  const int64_t row = DibRowBytes(w, L.Bits);
  uint8_t* pixels = nullptr;
  HBITMAP nb = CreateDib(f, w, h, pixels);
  try {
    if (L.TopDown) {
      // The file has its top row first, the DIB its bottom row: with a height of 3 the rows read
      // go to positions 2, 1 and 0.
      for (int y = h - 1; y >= 0; --y) s.ReadBuffer(pixels + row * y, static_cast<int32_t>(row));
    } else {
      // File and memory have the same layout here, so one read does it. DataBytes must not exceed
      // the row size times the height.
      s.ReadBuffer(pixels, static_cast<int32_t>(L.DataBytes));
    }
  } catch (...) {
    // The new bitmap is not adopted yet and has no other owner; the former picture stays as it
    // was.
    DeleteObject(nb);
    throw;
  }
  AdoptLoaded(nb, pixels, f, w, h);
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
  // The default zeroing is needed, since the decoder may leave pixels unwritten.
  HBITMAP nb = CreateDib(f, w, h, pixels);
  GdiFlush();
  const TRleResult r = DecodeBmpRle(data, f.Bits, w, h, {pixels, row * static_cast<size_t>(h)}, row);
  try {
    // Leaves the stream after the bytes the decoder used, not after all that were read: with data
    // at 1000 and 300 consumed it stands at 1300.
    s.Seek(dataAt + static_cast<int64_t>(r.Consumed), soBeginning);
  } catch (...) {
    DeleteObject(nb);
    throw;
  }
  AdoptLoaded(nb, pixels, f, w, h);
}

void TBitmap::SaveToStream(TStream& s) const {
  if (Empty()) return;
  std::vector<uint8_t> info = MakeInfo(FFormat, FWidth, FHeight);
  const uint32_t image = static_cast<uint32_t>(DibRowBytes(FWidth, FFormat.Bits)) * static_cast<uint32_t>(FHeight);
  BITMAPFILEHEADER fh{};
  // The letters BM in little-endian order.
  fh.bfType = 0x4D42;
  // The pixels follow the headers directly: for a 24-bit bitmap that is 14 + 40 = 54.
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + info.size());
  fh.bfSize = fh.bfOffBits + image;
  s.WriteBuffer(&fh, sizeof fh);
  s.WriteBuffer(info.data(), static_cast<int32_t>(info.size()));
  GdiFlush();
  // Written as it lies in memory, bottom-up, even if the picture was loaded from a top-down file.
  s.WriteBuffer(FPixels, static_cast<int32_t>(image));
}

// The DC was created by this class, and the base destructor frees only the tools.
TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

void TBitmapCanvas::CreateHandle() {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw EOutOfResources(SOutOfResources);
  // Without a bitmap the DC keeps its default one, and there is nothing to put back later.
  FOldBitmap = FBitmap->FHandle ? SelectObject(dc, FBitmap->FHandle) : nullptr;
  SetHandle(dc);
}

// Undoes CreateHandle in reverse: SetHandle takes the tools out, the former bitmap returns, then
// the DC goes. Without a DC it does nothing, so TBitmap may call it before any change.
void TBitmapCanvas::FreeContext() {
  HDC dc = RawHandle();
  if (!dc) return;
  SetHandle(nullptr);
  if (FOldBitmap) SelectObject(dc, FOldBitmap);
  FOldBitmap = nullptr;
  DeleteDC(dc);
}

// Metafile -----------------------------------------------------------------------

TMetafile::TMetafile() { FTransparent = true; }

TMetafile::~TMetafile() { Clear(); }

void TMetafile::Clear() {
  if (FHandle) DeleteEnhMetaFile(FHandle);
  FHandle = nullptr;
  FWidth = FHeight = 0;
}

// Takes ownership of h and works out its size in pixels.
void TMetafile::SetHandle(HENHMETAFILE h) {
  if (h == FHandle) return;
  Clear();
  FHandle = h;
  if (!h) return;
  ENHMETAHEADER eh{};
  GetEnhMetaFileHeader(h, sizeof eh, &eh);
  const int ppi = ScreenFacts().PixelsPerInch;
  // The frame is in hundredths of a millimetre, 2540 to the inch: a width of 5080 at 96 pixels per
  // inch gives 192.
  FWidth = MulDiv(eh.rclFrame.right - eh.rclFrame.left, ppi, 2540);
  FHeight = MulDiv(eh.rclFrame.bottom - eh.rclFrame.top, ppi, 2540);
  if (FWidth <= 0 || FHeight <= 0) {
    // With no usable frame the bounds in device units serve instead. They include both edges,
    // hence the 1.
    FWidth = eh.rclBounds.right - eh.rclBounds.left + 1;
    FHeight = eh.rclBounds.bottom - eh.rclBounds.top + 1;
  }
}

void TMetafile::LoadFromStream(TStream& s) {
  const int64_t start = s.Position();
  const int64_t avail = s.Size() - start;
  auto fail = [] { throw EInvalidGraphic(SInvalidMetafile); };
  std::vector<uint8_t> data(static_cast<size_t>(std::clamp<int64_t>(avail, 0, MetafileHeadBytes)));
  if (!data.empty()) s.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  // The head is enough to tell how long the metafile is; 0 means it is not one.
  const int64_t bytes = MetafileFileBytes(data, avail);
  if (bytes == 0) fail();
  // The stream is left just after the metafile.
  const int64_t have = static_cast<int64_t>(data.size());
  data.resize(static_cast<size_t>(bytes));
  if (bytes > have)
    s.ReadBuffer(data.data() + have, static_cast<int32_t>(bytes - have));
  else
    s.Seek(start + bytes, soBeginning);
  const std::optional<TMetafileImage> m = ReadMetafile(data);
  if (!m) fail();
  const uint8_t* bits = data.data() + m->BitsAt;
  if (m->Placeable) {
    // The box is in units of which Inch make an inch, while METAFILEPICT wants hundredths of a
    // millimetre: 1440 units at 1440 to the inch become 2540. SetWinMetaFileBits converts the old
    // format to an enhanced metafile.
    METAFILEPICT mfp{MM_ANISOTROPIC, MulDiv(m->BoxWidth, 2540, m->Inch), MulDiv(m->BoxHeight, 2540, m->Inch), nullptr};
    HENHMETAFILE h = SetWinMetaFileBits(static_cast<UINT>(m->BitsBytes), bits, nullptr, &mfp);
    if (!h) fail();
    SetHandle(h);
    const int ppi = ScreenFacts().PixelsPerInch;
    // Replaces the size SetHandle took from the converted frame with one computed directly from
    // the file's box.
    FWidth = MulDiv(m->BoxWidth, ppi, m->Inch);
    FHeight = MulDiv(m->BoxHeight, ppi, m->Inch);
    return;
  }
  HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(m->BitsBytes), bits);
  if (!h) fail();
  SetHandle(h);
}

void TMetafile::SaveToStream(TStream& s) const {
  if (!FHandle) return;
  // The first call only asks for the size. The output is in the enhanced format, even when an
  // old-style metafile was loaded.
  UINT n = GetEnhMetaFileBits(FHandle, 0, nullptr);
  std::vector<uint8_t> data(n);
  GetEnhMetaFileBits(FHandle, n, data.data());
  s.WriteBuffer(data.data(), static_cast<int32_t>(n));
}

void TMetafile::Draw(TCanvas* canvas, const TRect& r) const {
  if (FHandle) PlayEnhMetaFile(canvas->Handle(), FHandle, AsRECT(r));
}

void TMetafile::Assign(const TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* m = dynamic_cast<const TMetafile*>(Source)) {
    if (m == this) return;
    Clear();
    if (m->FHandle) {
      FHandle = CopyEnhMetaFile(m->FHandle, nullptr);
      // Copied, not recomputed, because a placeable metafile has its size from the file's box.
      FWidth = m->FWidth;
      FHeight = m->FHeight;
    }
    FTransparent = m->FTransparent;
    return;
  }
  TPersistent::Assign(Source);
}

TGraphic* TMetafile::Clone() const {
  auto* m = new TMetafile;
  m->Assign(this);
  return m;
}

// Icon ---------------------------------------------------------------------------

TIcon::TIcon() { FTransparent = true; }

TIcon::~TIcon() { Clear(); }

void TIcon::Clear() {
  if (FHandle) DestroyIcon(FHandle);
  FHandle = nullptr;
  FWidth = FHeight = 0;
  FData.clear();
}

void TIcon::LoadFromStream(TStream& s) {
  const int64_t avail = s.Size() - s.Position();
  auto fail = [] { throw EInvalidGraphic(SInvalidIcon); };
  // The directory's header, the directory, then the images it names.
  if (avail < static_cast<int64_t>(IconHeadBytes)) fail();
  std::vector<uint8_t> data(IconHeadBytes);
  s.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  // Each step looks at the bytes read so far and says how many are needed from the start of the
  // icon: first up to the end of the directory, then to the end of the images. 0 means the data is
  // not valid.
  for (auto bytes : {IconDirectoryBytes, IconFileBytes}) {
    const int64_t have = static_cast<int64_t>(data.size()), want = bytes(data, avail);
    if (want == 0) fail();
    data.resize(static_cast<size_t>(want));
    if (want > have) s.ReadBuffer(data.data() + have, static_cast<int32_t>(want - have));
  }
  LoadFromBytes(std::move(data));
}

// Picks an image to suit the system's icon width. Everything that can fail on bad data comes
// before Clear, so the former icon survives a failure.
void TIcon::LoadFromBytes(std::vector<uint8_t> data) {
  const std::optional<TIconImage> icon = ReadIcon(data, GetSystemMetrics(SM_CXICON));
  if (!icon) throw EInvalidGraphic(SInvalidIcon);
  // TRUE asks for an icon and not a cursor, and 0x00030000 is the format version this function
  // expects.
  HICON hi = CreateIconFromResourceEx(data.data() + icon->At, static_cast<DWORD>(icon->Bytes), TRUE, 0x00030000,
                                      icon->Width, icon->Height, LR_DEFAULTCOLOR);
  if (!hi) throw EInvalidGraphic(SInvalidIcon);
  Clear();
  FHandle = hi;
  FWidth = icon->Width;
  FHeight = icon->Height;
  // The full data is kept, not just the chosen image, so that SaveToStream writes every size back
  // and Assign can build a handle of its own.
  FData = std::move(data);
}

void TIcon::SaveToStream(TStream& s) const {
  if (!FData.empty()) s.WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) const {
  // DI_NORMAL combines image and mask, so transparent parts keep what is underneath; the icon is
  // scaled to r.
  if (FHandle) DrawIconEx(canvas->Handle(), r.Left, r.Top, FHandle, r.Width(), r.Height(), 0, nullptr, DI_NORMAL);
}

void TIcon::Assign(const TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* i = dynamic_cast<const TIcon*>(Source)) {
    if (i == this) return;
    if (i->FData.empty())
      Clear();
    else
      LoadFromBytes(i->FData);
    FTransparent = i->FTransparent;
    return;
  }
  TPersistent::Assign(Source);
}

TGraphic* TIcon::Clone() const {
  auto* i = new TIcon;
  i->Assign(this);
  return i;
}

// Picture ------------------------------------------------------------------------

TPicture::~TPicture() { delete FGraphic; }

// Stores a clone, so the caller keeps g. The clone is made before the old graphic is deleted,
// which keeps the old one if cloning fails. Setting the graphic already held changes nothing and
// does not fire OnChange.
void TPicture::SetGraphic(const TGraphic* g) {
  if (g == FGraphic) return;
  TGraphic* copy = g ? g->Clone() : nullptr;
  delete FGraphic;
  FGraphic = copy;
  Changed();
}

// Turns the picture into a bitmap for good if it is not one yet: another graphic is converted and
// deleted, so pointers to it become invalid. An empty picture gets an empty bitmap. OnChange fires
// only when a replacement was made.
TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic)) return b;
  auto nb = std::make_unique<TBitmap>();
  if (FGraphic) nb->Assign(FGraphic);
  delete FGraphic;
  FGraphic = nb.release();
  Changed();
  return static_cast<TBitmap*>(FGraphic);
}

void TPicture::Assign(const TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<const TPicture*>(Source)) {
    if (p != this) SetGraphic(p->FGraphic);
  } else if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(Source);
  }
}

void TPicture::AssignTo(TPersistent* Dest) const {
  if (FGraphic && dynamic_cast<TGraphic*>(Dest)) {
    Dest->Assign(FGraphic);
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

// Decode stop query -----------------------------------------------------------

namespace {

// Plain shared state without a lock, so it should be set and asked from one thread.
std::function<bool()> DecodeStopQuery;
DWORD DecodeStopAsked = 0;
unsigned DecodeStopCount = 0;

}  // namespace

void SetDecodeStopQuery(std::function<bool()> Query) {
  DecodeStopQuery = std::move(Query);
  // Puts the last query a second into the past, so the first DecodeShouldStop asks at once and
  // does not wait out its interval.
  DecodeStopAsked = GetTickCount() - 1000;
}

bool DecodeStopQuerySet() { return static_cast<bool>(DecodeStopQuery); }

// Asks at most once every 20 milliseconds and answers false in between, even just after a true;
// the caller must therefore act on the first true it gets.
bool DecodeShouldStop() {
  if (!DecodeStopQuery) return false;
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: asked at FFFFFFF0 and now 10 (both
  // hexadecimal), the difference is 32.
  if (now - DecodeStopAsked < 20) return false;
  // Noted before the query runs, so a query that itself leads back here soon is answered false and
  // does not nest.
  DecodeStopAsked = now;
  if (!DecodeStopQuery()) return false;
  ++DecodeStopCount;
  return true;
}

// Counts the times a stop was answered. Comparing the value before and after a decode shows
// whether it was cut short.
unsigned DecodeStops() { return DecodeStopCount; }

}  // namespace vcl
