#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BmpFormat.h"
#include "GdiObject.h"
#include "GraphicsBase.h"
#include "GraphicsCanvas.h"

namespace vcl {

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
  // The canvas, made when first asked for; a const bitmap draws from it too.
  TBitmapCanvas* BitmapCanvas() const;
  // What both ScanLines give.
  uint8_t* Row(int y) const;

  int FWidth = 0, FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
  DibFormat FFormat;
  HBITMAP FHandle = nullptr;
  uint8_t* FPixels = nullptr;  // the DIB's bottom row
  mutable TGdiObject<HPALETTE> FPalette;
  TColor FTransparentColor = clDefault;
  mutable std::unique_ptr<TBitmapCanvas> FCanvas;
};

// A bitmap's canvas: a memory DC of its own (not tied to any thread's windows).
class TBitmapCanvas : public TCanvas {
  VCL_DECLARE_CLASS(TBitmapCanvas)
 public:
  explicit TBitmapCanvas(const TBitmap* b) : FBitmap(b) {}
  ~TBitmapCanvas() override;
  // Closes the memory DC (the bitmap is about to change).
  void FreeContext();

 protected:
  void CreateHandle() override;

 private:
  const TBitmap* FBitmap;
  HGDIOBJ FOldBitmap = nullptr;
};

}  // namespace vcl
