#include "GraphicsCanvas.h"

#include "GraphicsBitmap.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCanvas, TPersistent)

TCanvas::TCanvas() = default;

TCanvas::~TCanvas() { DeselectHandles(); }

HDC TCanvas::Handle() {
  RequiredState(csAllValid);
  return FHandle;
}

void TCanvas::SetHandle(HDC dc) {
  if (dc == FHandle) return;
  DeselectHandles();
  FHandle = dc;
  FState = dc ? unsigned{csHandleValid} : 0u;
}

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

void TCanvas::RequiredState(unsigned state) {
  if (!(FState & csHandleValid)) {
    CreateHandle();
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
  }
  if (state & csFontValid) RealizeFont();
  if (state & csBrushValid) RealizeBrush();
  if (state & csPenValid) RealizePen();
}

void TCanvas::DeselectHandles() {
  if (FHandle && (FState & (csFontValid | csBrushValid | csPenValid))) {
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
  FFontHandle.Reset();
  FBrushHandle.Reset();
  FPenHandle.Reset();
  FState &= ~(csFontValid | csBrushValid | csPenValid);
}

void TCanvas::RealizeFont() {
  if (!(FState & csFontValid) || !Font.SameShape(FSelFont)) {
    HFONT f = CreateFontHandle(Font);
    SelectObject(FHandle, f);
    FFontHandle.Reset(f);
    FState |= csFontValid;
  }
  FSelFont = Font;
  SetTextColor(FHandle, ColorToRGB(Font.Color));
}

void TCanvas::RealizeBrush() {
  if ((FState & csBrushValid) && Brush.Color == FSelBrush.Color && Brush.Style == FSelBrush.Style &&
      Brush.Bitmap() == FSelBrushBitmap && Brush.BitmapSerial() == FSelBrushSerial)
    return;
  COLORREF rgb = ColorToRGB(Brush.Color);
  HBRUSH b;
  if (Brush.Bitmap() && Brush.Bitmap()->Handle()) {
    b = CreatePatternBrush(Brush.Bitmap()->Handle());
  } else if (Brush.Style == bsSolid) {
    b = CreateSolidBrush(rgb);
  } else if (Brush.Style == bsClear) {
    LOGBRUSH lb{BS_NULL, 0, 0};
    b = CreateBrushIndirect(&lb);
  } else {
    static const int hatch[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
    b = CreateHatchBrush(hatch[Brush.Style - bsHorizontal], rgb);
  }
  SelectObject(FHandle, b);
  FBrushHandle.Reset(b);
  // Hatches draw only their lines; gaps keep what is underneath.
  if (Brush.Style == bsSolid) {
    SetBkColor(FHandle, rgb);
    SetBkMode(FHandle, OPAQUE);
  } else {
    SetBkColor(FHandle, ~rgb & 0xFFFFFF);
    SetBkMode(FHandle, TRANSPARENT);
  }
  FSelBrush.Color = Brush.Color;
  FSelBrush.Style = Brush.Style;
  FSelBrushBitmap = Brush.Bitmap();
  FSelBrushSerial = Brush.BitmapSerial();
  FState |= csBrushValid;
}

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
  FPenHandle.Reset(p);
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

void TCanvas::LineTo(int x, int y) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::LineTo(FHandle, x, y);
}

void TCanvas::FillRect(const TRect& r) {
  RequiredState(csHandleValid | csBrushValid);
  ::FillRect(FHandle, AsRECT(r), FBrushHandle.Get());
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

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  RequiredState(csHandleValid | csBrushValid);
  ExtFloodFill(FHandle, x, y, ColorToRGB(color), style == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  ExtTextOutA(FHandle, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  MoveTo(x + TextWidth(text), y);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  UINT opts = ETO_CLIPPED | (Brush.Style != bsClear ? ETO_OPAQUE : 0);
  ExtTextOutA(FHandle, x, y, opts, AsRECT(r), text.data(), static_cast<UINT>(text.size()), nullptr);
}

TSize TCanvas::TextExtent(const std::string& text) {
  RequiredState(csHandleValid | csFontValid);
  SIZE s{};
  GetTextExtentPoint32A(FHandle, text.data(), static_cast<int>(text.size()), &s);
  return s;
}

void TCanvas::Draw(int x, int y, const TGraphic* g) {
  if (g && !g->Empty()) g->Draw(this, Rect(x, y, x + g->Width(), y + g->Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic* g) {
  if (g && !g->Empty()) g->Draw(this, r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  source->RequiredState(csHandleValid | csFontValid | csBrushValid);
  StretchBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), source->FHandle, src.Left, src.Top, src.Width(),
             src.Height(), static_cast<DWORD>(CopyMode));
}

TColor TCanvas::Pixels(int x, int y) {
  RequiredState(csHandleValid);
  return static_cast<TColor>(GetPixel(FHandle, x, y));
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  RequiredState(csHandleValid | csPenValid);
  ::SetPixel(FHandle, x, y, ColorToRGB(c));
}

void TCanvas::Refresh() { DeselectHandles(); }

}  // namespace vcl
