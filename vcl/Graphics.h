// Colours, fonts, brushes, pens, canvases and the graphic classes (bitmaps,
// metafiles, icons, pictures) over GDI. A TBitmap is a real bottom-up DIB
// section and a canvas a real DC; fonts, brushes and pens are plain data that
// a canvas turns into GDI objects only when it draws, so worker threads may
// copy them freely.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "BmpFormat.h"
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

// Canvas --------------------------------------------------------------------

class TGraphic;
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
  HFONT FFontHandle = nullptr;
  HBRUSH FBrushHandle = nullptr;
  HPEN FPenHandle = nullptr;
  TFont FSelFont;  // what FFontHandle was made from
  TBrush FSelBrush;
  uint32_t FSelBrushSerial = 0;
  TBitmap* FSelBrushBitmap = nullptr;
  TPen FSelPen;
  std::recursive_mutex FMutex;
  int FLockCount = 0;
};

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

// Long picture decodes ask DecodeShouldStop now and then and give up with
// EAbort when it answers True; the drawing of a slide's captions stops too. The query is the playback window's: whether
// input that ends the show waits. Without one (nullptr, the default)
// decodes run to the end.
void SetDecodeStopQuery(std::function<bool()> Query);
bool DecodeStopQuerySet();
// Asks the query at most every 20 ms; counts the times it answered True.
bool DecodeShouldStop();
unsigned DecodeStops();

// Stored as in the component library: pfDevice first, pfCustom last.
enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmapCanvas;

// A bottom-up DIB section. Pixel format, palette and size may be set in any
// order; the DIB exists once width and height are both above 0. New pixels
// are white; a resize or format change keeps the old picture at the top-left.
class TBitmap : public TGraphic {
  VCL_DECLARE_CLASS(TBitmap)
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return FWidth == 0 || FHeight == 0; }
  void SetWidth(int w) { SetSize(w, FHeight); }
  void SetHeight(int h) { SetSize(FWidth, h); }
  void SetSize(int w, int h);
  // Sizes an empty bitmap for a writer that puts every pixel itself: the
  // pixels are not made white first (a fresh DIB's are zero, a reused one's
  // what they were).
  void SetSizeToOverwrite(int w, int h);

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // pfCustom cannot be set: it only describes a loaded DIB of another layout.
  void SetPixelFormat(TPixelFormat pf);
  // Bits per pixel of the DIB (pfDevice: the screen's).
  int BitCount() const { return FFormat.Bits; }
  // pf1bit with a black (0) and white (1) colour table.
  bool Monochrome() const;
  void SetMonochrome(bool mono);

  // The bitmap owns its palette. For formats with a colour table a palette is
  // made from the table when first asked for.
  HPALETTE Palette() const override;
  // Takes over p and recolours the pixels to it (indexed formats take its colours).
  void SetPalette(HPALETTE p);
  // Gives up the palette without deleting it.
  HPALETTE ReleasePalette();

  // Row y counted from the top, in the bottom-up DIB; raises when out of range.
  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;

  TCanvas* Canvas();
  // The DIB section (0 when empty). Asking for it takes it out of the
  // canvas's DC, so it may be selected elsewhere; the canvas takes it back
  // when it next draws.
  HBITMAP Handle() const {
    FreeContext();
    return FHandle;
  }
  // Adopts a bitmap (a DIB section, or a device bitmap converted to one).
  void SetHandle(HBITMAP h);
  // Gives up the DIB section; the bitmap is then empty.
  HBITMAP ReleaseHandle();

  // Transparent drawing leaves out TransparentColor; clDefault means the
  // bottom-left pixel's colour.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor c) { FTransparentColor = c; }

  void Assign(const TPersistent* Source) override;
  void Draw(TCanvas* canvas, const TRect& r) const override;
  // A BMP file; an empty stream gives an empty bitmap.
  void LoadFromStream(TStream& s) override;
  void SaveToStream(TStream& s) const override;
  TGraphic* Clone() const override;

  // The DIB's header and colour table: what CreateDIBSection was given.
  struct DibFormat {
    uint16_t Bits = 32;
    uint32_t Compression = BI_RGB;
    uint32_t Masks[3] = {0, 0, 0};
    std::vector<RGBQUAD> Colors;
  };
  const DibFormat& Format() const { return FFormat; }

 private:
  friend class TBitmapCanvas;
  // Makes a DIB of format fmt and size w x h holding the old picture.
  void Rebuild(const DibFormat& fmt, int w, int h, bool Fill = true);
  DibFormat FormatFor(TPixelFormat pf) const;
  // The pixels of a run-length BMP, from its data at the stream's position.
  void LoadRle(TStream& s, const TBmpLayout& L, const DibFormat& f);
  void Adopt(HBITMAP b, uint8_t* pixels, const DibFormat& fmt, int w, int h);
  void AdoptLoaded(HBITMAP b, uint8_t* pixels, const DibFormat& fmt, int w, int h);
  void FreeContext() const;

  int FWidth = 0, FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
  DibFormat FFormat;
  HBITMAP FHandle = nullptr;
  uint8_t* FPixels = nullptr;  // the DIB's bottom row
  mutable HPALETTE FPalette = nullptr;
  TColor FTransparentColor = clDefault;
  mutable TBitmapCanvas* FCanvas = nullptr;
};

// A bitmap's canvas: a memory DC of its own (not tied to any thread's windows).
class TBitmapCanvas : public TCanvas {
  VCL_DECLARE_CLASS(TBitmapCanvas)
 public:
  explicit TBitmapCanvas(TBitmap* b) : FBitmap(b) {}
  ~TBitmapCanvas() override;
  // Closes the memory DC (the bitmap is about to change).
  void FreeContext();

 protected:
  void CreateHandle() override;

 private:
  TBitmap* FBitmap;
  HGDIOBJ FOldBitmap = nullptr;
};

// Enhanced metafiles; placeable Windows metafiles are converted on loading.
class TMetafile : public TGraphic {
  VCL_DECLARE_CLASS(TMetafile)
 public:
  TMetafile();
  ~TMetafile() override;
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return FHandle == nullptr; }
  HENHMETAFILE Handle() const { return FHandle; }
  // Adopts an enhanced metafile; its size follows from its frame.
  void SetHandle(HENHMETAFILE h);

  void Assign(const TPersistent* Source) override;
  void Draw(TCanvas* canvas, const TRect& r) const override;
  void LoadFromStream(TStream& s) override;
  // Always written as an enhanced metafile.
  void SaveToStream(TStream& s) const override;
  TGraphic* Clone() const override;

 private:
  void Clear();
  HENHMETAFILE FHandle = nullptr;
  int FWidth = 0, FHeight = 0;
};

// An icon from an .ico file (the entry closest to the system icon size).
class TIcon : public TGraphic {
  VCL_DECLARE_CLASS(TIcon)
 public:
  TIcon();
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return FHandle == nullptr; }
  HICON Handle() const { return FHandle; }

  void Assign(const TPersistent* Source) override;
  void Draw(TCanvas* canvas, const TRect& r) const override;
  void LoadFromStream(TStream& s) override;
  // Writes the .ico file it was loaded from.
  void SaveToStream(TStream& s) const override;
  TGraphic* Clone() const override;

 private:
  void Clear();
  void LoadFromBytes(std::vector<uint8_t> data);
  HICON FHandle = nullptr;
  int FWidth = 0, FHeight = 0;
  std::vector<uint8_t> FData;
};

// Holds one graphic of any kind (owned).
class TPicture : public TPersistent {
  VCL_DECLARE_CLASS(TPicture)
 public:
  TPicture() = default;
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* Graphic() const { return FGraphic; }
  // Keeps its own copy of g (nullptr empties the picture).
  void SetGraphic(const TGraphic* g);
  // The graphic as a bitmap: another kind of graphic is first drawn into a
  // new bitmap of its size, which replaces it; an empty picture gets an
  // empty bitmap.
  TBitmap* Bitmap();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // From a TPicture or any TGraphic (copied); nullptr empties.
  void Assign(const TPersistent* Source) override;
  // Fired when the picture takes another graphic.
  TNotifyEvent OnChange;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  void Changed();
  TGraphic* FGraphic = nullptr;
};

}  // namespace vcl
