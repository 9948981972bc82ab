/*
 * Gives masked-effect tests their expected values: the pixels a shape covers, found by drawing it
 * on a scratch mask, and the grey a pixel should have, worked out from its age.
 */
#include "tests/support/MaskShapes.h"

#include "effects/teRender.h"
#include "tests/support/MaskedRun.h"

using namespace vcl;

namespace maskedtest {

std::vector<bool> DrawnPixels(int BitmapWidth, int W, int H, const std::function<void(TCanvas*)>& Draw) {
  TBitmap scratch;
  // BitmapWidth may exceed W; only the first W pixels of each row go into the result.
  SetupBitmap(&scratch, nullptr, BitmapWidth, H, pf1bit);
  PatBlt(scratch.Canvas()->Handle(), 0, 0, BitmapWidth, H, WHITENESS);
  scratch.Canvas()->Pen.Color = clBlack;
  scratch.Canvas()->Brush.Color = clBlack;
  Draw(scratch.Canvas());
  std::vector<bool> in(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) in[y * W + x] = MaskBlack(&scratch, x, y);
  return in;
}

std::string FirstWrongGrey(TBitmap* GreyMask, int W, int H, int C, const std::vector<int>& PaintedAt) {
  GdiFlush();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int age = C - PaintedAt[y * W + x];
      if (age > 15) continue;
      // Painted at step 5 and looked at in step 8, a pixel has age 3 and must be 239 - 48 = 191.
      // Age 14 gives 15, and age 15 is set to 0 because the formula would give -1.
      int want = age < 0 ? 255 : age == 15 ? 0 : 239 - 16 * age;
      int got = GreyMask->ScanLine(y)[x];
      if (got != want)
        return "step " + std::to_string(C) + " at " + std::to_string(x) + "," + std::to_string(y) + ": " +
               std::to_string(got) + ", want " + std::to_string(want);
    }
  return {};
}

}  // namespace maskedtest
