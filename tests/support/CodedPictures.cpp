/*
 * Makes 32-bit test pictures and compares them pixel by pixel. Solid and Coded write rows directly
 * as 0x00RRGGBB words, while a TColor has red in the low byte, so PixelAt swaps the two ends
 * before FirstDifference compares. Overlay and FrameRecorder copy with BitBlt into a fresh bitmap,
 * which leaves the result independent of its sources.
 */
#include "tests/support/CodedPictures.h"

#include <cstdio>

using namespace vcl;

namespace testpics {

static std::unique_ptr<TBitmap> Blank(int w, int h) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(w, h);
  return b;
}

std::unique_ptr<TBitmap> Solid(int Width, int Height, TColor Color) {
  auto b = Blank(Width, Height);
  // System colours are resolved to real RGB values here, because the row fill needs actual
  // components.
  COLORREF c = ColorToRGB(Color);
  uint32_t px = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b->ScanLine(y));
    for (int x = 0; x < Width; ++x) row[x] = px;
  }
  return b;
}

std::unique_ptr<TBitmap> Coded(int Width, int Height, uint8_t Tag) {
  auto b = Blank(Width, Height);
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b->ScanLine(y));
    // Coordinates wrap at 256: x = 300 gives red 44, so pixels 256 apart in a row look the same.
    for (int x = 0; x < Width; ++x) row[x] = ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | Tag;
  }
  return b;
}

TColor PixelAt(TBitmap* Bitmap, int X, int Y) {
  if (Bitmap->PixelFormat() == pf32bit) {
    uint32_t px = reinterpret_cast<const uint32_t*>(Bitmap->ScanLine(Y))[X];
    // The pixel word 0x00112233 becomes the TColor 0x00332211; green stays in place and the top
    // byte is dropped.
    return static_cast<TColor>(((px >> 16) & 0xFF) | (px & 0xFF00) | ((px & 0xFF) << 16));
  }
  // GetPixel already answers with red in the low byte, so the other formats need no swap.
  return static_cast<TColor>(GetPixel(Bitmap->Canvas()->Handle(), X, Y));
}

std::string FirstDifference(TBitmap* Actual, TBitmap* Expected) {
  char buf[128];
  // The sizes must agree before the loops start, since they index both bitmaps by Actual's
  // dimensions.
  if (Actual->Width() != Expected->Width() || Actual->Height() != Expected->Height()) {
    std::snprintf(buf, sizeof buf, "size %dx%d, want %dx%d", Actual->Width(), Actual->Height(), Expected->Width(),
                  Expected->Height());
    return buf;
  }
  for (int y = 0; y < Actual->Height(); ++y)
    for (int x = 0; x < Actual->Width(); ++x) {
      TColor a = PixelAt(Actual, x, y), e = PixelAt(Expected, x, y);
      if (a != e) {
        std::snprintf(buf, sizeof buf, "%d,%d: got #%06x, want #%06x", x, y, static_cast<unsigned>(a),
                      static_cast<unsigned>(e));
        return buf;
      }
    }
  return {};
}

std::unique_ptr<TBitmap> Overlay(TBitmap* Base, TBitmap* Over, int X, int Y) {
  auto b = Blank(Base->Width(), Base->Height());
  BitBlt(b->Canvas()->Handle(), 0, 0, Base->Width(), Base->Height(), Base->Canvas()->Handle(), 0, 0, SRCCOPY);
  // GDI clips whatever part of Over falls outside the copy of Base, so the result keeps Base's
  // size.
  BitBlt(b->Canvas()->Handle(), X, Y, Over->Width(), Over->Height(), Over->Canvas()->Handle(), 0, 0, SRCCOPY);
  return b;
}

void FrameRecorder::operator()(TBitmap* Frame) {
  auto b = Blank(Frame->Width(), Frame->Height());
  BitBlt(b->Canvas()->Handle(), 0, 0, Frame->Width(), Frame->Height(), Frame->Canvas()->Handle(), 0, 0, SRCCOPY);
  Frames.push_back(std::move(b));
}

}  // namespace testpics
