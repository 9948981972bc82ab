// Hermite resampling ("Stretch") of packed 24- or 32-bit pixel rectangles.
#pragma once
#include <cstddef>
#include <cstdint>

namespace gfx {

// A rectangle of pixels: Row0 is the top row, Stride the byte step to the next
// row below (negative for bottom-up DIBs).
struct TPixelView {
  uint8_t* Row0;
  ptrdiff_t Stride;
  int Width, Height;
  uint8_t* Row(int y) const { return Row0 + Stride * y; }
};

// Resamples Source onto the whole of Target with the Hermite filter of the
// given radius (1.0 is its own support), widened by the reduction factor when
// shrinking. BytesPerPixel is 3 or 4; every channel, alpha included, is
// filtered alike. Edge pixels are repeated outside the picture, so the border
// keeps its colour and weight.
void HermiteStretch(const TPixelView& Source, const TPixelView& Target, int BytesPerPixel, double Radius = 1.0);

// The SIMD path is chosen once from the processor's flags; tests switch it
// off to compare with the scalar twin.
bool ResampleUsesSimd();
void SetResampleSimd(bool Enabled);

}  // namespace gfx
