// Geometry, colours, fonts, brushes and pens, and the base of the graphic
// classes: what the canvas and every graphic class share.
#pragma once
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "Classes.h"

namespace vcl {

// Geometry ----------------------------------------------------------------

// Layout-compatible with POINT and RECT, so they pass straight to Win32.
struct TPoint {
  LONG X = 0, Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(LONG x, LONG y) : X(x), Y(y) {}
  TPoint(const POINT& p) : X(p.x), Y(p.y) {}
  operator POINT() const { return POINT{X, Y}; }
  bool operator==(const TPoint&) const = default;
};

// Right and Bottom are exclusive.
struct TRect {
  LONG Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(LONG l, LONG t, LONG r, LONG b) : Left(l), Top(t), Right(r), Bottom(b) {}
  TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  operator RECT() const { return RECT{Left, Top, Right, Bottom}; }
  LONG Width() const { return Right - Left; }
  LONG Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }
  bool operator==(const TRect&) const = default;
};
static_assert(sizeof(TPoint) == sizeof(POINT) && sizeof(TRect) == sizeof(RECT));

inline RECT* AsRECT(TRect& r) { return reinterpret_cast<RECT*>(&r); }
inline const RECT* AsRECT(const TRect& r) { return reinterpret_cast<const RECT*>(&r); }
inline POINT* AsPOINT(TPoint* p) { return reinterpret_cast<POINT*>(p); }
inline const POINT* AsPOINT(const TPoint* p) { return reinterpret_cast<const POINT*>(p); }

using TSize = SIZE;

constexpr TPoint Point(LONG x, LONG y) { return {x, y}; }
constexpr TRect Rect(LONG l, LONG t, LONG r, LONG b) { return {l, t, r, b}; }
constexpr TRect Bounds(LONG l, LONG t, LONG w, LONG h) { return {l, t, l + w, t + h}; }

// Errors ------------------------------------------------------------------

class EInvalidGraphic : public Exception {
  using Exception::Exception;
};
class EInvalidGraphicOperation : public Exception {
  using Exception::Exception;
};

// Colours -------------------------------------------------------------------

// Red in the low byte, then green, then blue. Negative values (high byte $FF)
// name a system colour by its COLOR_ index.
using TColor = int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// A system colour becomes its current RGB value; any other value is kept.
COLORREF ColorToRGB(TColor Color);

// A new palette with the same entries (0 for 0); the caller owns it.
HPALETTE CopyPalette(HPALETTE p);

// The screen's bits per pixel and logical pixels per inch, read once; any
// thread may ask.
struct TScreenFacts {
  int Bits = 0;
  int PixelsPerInch = 0;
};
const TScreenFacts& ScreenFacts();

// Fonts, brushes, pens: plain data -----------------------------------------

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles; Bits() has bit n for style n, as the show file stores it.
class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> s) {
    for (TFontStyle f : s) FBits |= static_cast<uint8_t>(1u << f);
  }
  static constexpr TFontStyles FromBits(uint8_t bits) {
    TFontStyles s;
    s.FBits = bits & 0x0F;
    return s;
  }
  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool Contains(TFontStyle f) const { return (FBits >> f) & 1; }
  constexpr void Include(TFontStyle f) { FBits |= static_cast<uint8_t>(1u << f); }
  constexpr void Exclude(TFontStyle f) { FBits &= static_cast<uint8_t>(~(1u << f)); }
  constexpr bool Empty() const { return FBits == 0; }
  bool operator==(const TFontStyles&) const = default;

 private:
  uint8_t FBits = 0;
};

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

// Font attributes only. Height is in pixels (negative: character height,
// positive: cell height); Size is in points at PixelsPerInch.
class TFont : public TPersistent {
  VCL_DECLARE_CLASS(TFont)
 public:
  TFont();
  std::string Name = "MS Sans Serif";
  int32_t Height = -11;
  TColor Color = clWindowText;
  TFontStyles Style;
  TFontCharset Charset = DEFAULT_CHARSET;
  TFontPitch Pitch = fpDefault;
  int32_t PixelsPerInch;  // the screen's logical pixels per inch

  int32_t Size() const;
  void SetSize(int32_t points);
  void Assign(const TPersistent* Source) override;
  // Same face, size, style, charset and pitch (colour aside).
  bool SameShape(const TFont& other) const;
};

// A new GDI font for f; the caller owns it (a control's WM_SETFONT, a canvas).
HFONT CreateFontHandle(const TFont& f);

// Stored as one byte each in show files, in this order.
enum TBrushStyle : uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

class TBitmap;

class TBrush : public TPersistent {
  VCL_DECLARE_CLASS(TBrush)
 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  // A pattern bitmap (not owned); its pixels are copied into the GDI brush
  // each time it is set, so repaint the pattern and set it again.
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* b);
  uint32_t BitmapSerial() const { return FSerial; }
  void Assign(const TPersistent* Source) override;

 private:
  TBitmap* FBitmap = nullptr;
  uint32_t FSerial = 0;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};

class TPen : public TPersistent {
  VCL_DECLARE_CLASS(TPen)
 public:
  TColor Color = clBlack;
  int32_t Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  void Assign(const TPersistent* Source) override;
};

class TCanvas;

// Graphics --------------------------------------------------------------------

// Anything that can be drawn into a rectangle of a canvas and read from a stream.
class TGraphic : public TPersistent {
  VCL_DECLARE_CLASS(TGraphic)
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool v) { FTransparent = v; }
  virtual HPALETTE Palette() const { return nullptr; }

  virtual void Draw(TCanvas* canvas, const TRect& r) const = 0;
  // Reads from the stream's position; a damaged image raises EInvalidGraphic.
  virtual void LoadFromStream(TStream& s) = 0;
  virtual void SaveToStream(TStream& s) const = 0;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  // A new graphic of the same kind holding a copy of this one.
  virtual TGraphic* Clone() const = 0;

 protected:
  // Into a TBitmap: its size and a drawing of this graphic; else EConvertError.
  void AssignTo(TPersistent* Dest) const override;
  bool FTransparent = false;
};

}  // namespace vcl
