#pragma once
#include <windows.h>

#include <mutex>
#include <span>
#include <string>

#include "GdiObject.h"
#include "GraphicsBase.h"

namespace vcl {

enum TFillStyle { fsSurface, fsBorder };

// Drawing on a DC. Font, Brush and Pen are read when a drawing call needs
// them and become GDI objects then; change them freely between calls.
class TCanvas : public TPersistent {
  VCL_DECLARE_CLASS(TCanvas)
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The DC, made on demand (a bitmap's memory DC, a window's DC).
  HDC Handle();
  // Attaches a DC from outside (0 detaches); our objects leave the old one.
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont Font;
  TBrush Brush;
  TPen Pen;
  int32_t CopyMode = SRCCOPY;

  // Serialises drawing between threads; recursive.
  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const { return FLockCount; }

  TPoint PenPos();
  void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }
  TRect ClipRect();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void FillRect(const TRect& r);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void Polygon(std::span<const TPoint> pts);
  void Polyline(std::span<const TPoint> pts);
  void FloodFill(int x, int y, TColor color, TFillStyle style);

  void TextOut(int x, int y, const std::string& text);
  // Text at (x, y) clipped to r; the brush fills r unless it is clear.
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  TSize TextExtent(const std::string& text);
  int TextWidth(const std::string& text) { return TextExtent(text).cx; }
  int TextHeight(const std::string& text) { return TextExtent(text).cy; }

  void Draw(int x, int y, const TGraphic* g);
  void StretchDraw(const TRect& r, const TGraphic* g);
  // StretchBlt from source's rectangle with CopyMode.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& src);

  TColor Pixels(int x, int y);
  void SetPixel(int x, int y, TColor c);

  // Takes our objects out of the DC; the next call selects them again.
  void Refresh();

  enum : unsigned { csHandleValid = 1, csFontValid = 2, csPenValid = 4, csBrushValid = 8, csAllValid = 15 };
  // Makes the DC and the named objects current (raises when there is no DC).
  void RequiredState(unsigned state);

 protected:
  // Subclasses give the canvas its DC here (through SetHandle).
  virtual void CreateHandle() {}
  void DeselectHandles();
  HDC RawHandle() const { return FHandle; }

 private:
  void RealizeFont();
  void RealizeBrush();
  void RealizePen();

  HDC FHandle = nullptr;
  unsigned FState = 0;
  TGdiObject<HFONT> FFontHandle;
  TGdiObject<HBRUSH> FBrushHandle;
  TGdiObject<HPEN> FPenHandle;
  TFont FSelFont;  // what FFontHandle was made from
  TBrush FSelBrush;
  uint32_t FSelBrushSerial = 0;
  TBitmap* FSelBrushBitmap = nullptr;
  TPen FSelPen;
  std::recursive_mutex FMutex;
  int FLockCount = 0;
};

}  // namespace vcl
