// Small pictures for transition tests: solid ones, and coordinate-coded ones
// whose every pixel says where it came from (red = x, green = y, blue = a
// tag naming the picture), plus a recorder of composed frames.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Graphics.h"

namespace testpics {

// 32-bit bitmaps, so that pixels compare exactly.
std::unique_ptr<vcl::TBitmap> Solid(int Width, int Height, vcl::TColor Color);
std::unique_ptr<vcl::TBitmap> Coded(int Width, int Height, uint8_t Tag);
inline vcl::TColor CodedColor(int X, int Y, uint8_t Tag) {
  return static_cast<vcl::TColor>((X & 0xFF) | ((Y & 0xFF) << 8) | (Tag << 16));
}
// The pixel as a colour value (red in the low byte), read from the DIB.
vcl::TColor PixelAt(vcl::TBitmap* Bitmap, int X, int Y);
// The first pixel of Actual (reading rows from the top) that differs from
// Expected, as "x,y: got #rrggbb, want #rrggbb"; empty when they match.
std::string FirstDifference(vcl::TBitmap* Actual, vcl::TBitmap* Expected);
// Expected picture: Base with Over copied to (X, Y).
std::unique_ptr<vcl::TBitmap> Overlay(vcl::TBitmap* Base, vcl::TBitmap* Over, int X, int Y);

// Keeps a 32-bit copy of every frame handed to it.
class FrameRecorder {
 public:
  void operator()(vcl::TBitmap* Frame);
  std::vector<std::unique_ptr<vcl::TBitmap>> Frames;
};

}  // namespace testpics
