// The pixels a canvas shape covers on a hard mask, and grey masks checked
// against the age of what each pixel shows, for the masked effects' tests.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MaskedRun.h"
#include "vcl/Graphics.h"

namespace maskedtest {

// Which pixels of a W x H area Draw blackens on a white 1-bit bitmap of
// the mask's width, with black pen and brush as the hard mask has them;
// row by row, W per row.
std::vector<bool> DrawnPixels(int BitmapWidth, int W, int H, const std::function<void(vcl::TCanvas*)>& Draw);

// The first pixel of a grey mask after mask step C that does not hold the
// grey of its age (C less the step in PaintedAt, W per row) at smoothing
// level 2: 255 before it is painted, 239 when painted, 16 less each step,
// 0 after 15 steps; pixels older than that are skipped (the frame no longer
// touches them). Empty when all match.
std::string FirstWrongGrey(vcl::TBitmap* GreyMask, int W, int H, int C, const std::vector<int>& PaintedAt);

// A mask step after any run: a pixel that is never painted.
constexpr int NeverPainted = 1 << 20;

// The UpdateRect and UnUpdateRect (as the base clips them) of hard mask
// step C, by D steps, of a fresh pass of Effect over a W x H area.
template <class E>
std::pair<vcl::TRect, vcl::TRect> ReportedRects(Observed<E>& Effect, int W, int H, int C, int D) {
  MaskedPass pass(Effect, W, H, vcl::pf32bit);
  int total = 0;
  Effect.CallInitialize(*pass.Data, total);
  Effect.CallRenderStep(*pass.Data, C, D, total, C - D);
  std::pair<vcl::TRect, vcl::TRect> r{Effect.UpdateRect, Effect.UnUpdateRect};
  Effect.CallFinalize(*pass.Data);
  return r;
}

}  // namespace maskedtest
