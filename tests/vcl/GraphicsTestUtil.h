// Small helpers of the graphics tests: solid bitmaps and colour reads.
#pragma once
#include <cstdlib>

#include "vcl/Graphics.h"

// A w x h bitmap of one colour.
inline void MakeSolid(vcl::TBitmap& b, int w, int h, vcl::TColor c, vcl::TPixelFormat pf = vcl::pf24bit) {
  b.SetPixelFormat(pf);
  b.SetSize(w, h);
  b.Canvas()->Brush.Color = c;
  b.Canvas()->FillRect(vcl::Rect(0, 0, w, h));
}

// The colour GDI reads at (x, y).
inline vcl::TColor At(vcl::TBitmap& b, int x, int y) { return b.Canvas()->Pixels(x, y); }

// Every channel within tol of the expected colour.
inline bool Near(vcl::TColor a, vcl::TColor b, int tol) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tol) return false;
  return true;
}
