// Interlaced: the line orders and outline insets, step counts and reported
// rectangles, every member step by step against its lines or outlines (hard
// and smooth).
#include <gtest/gtest.h>

#include <vector>

#include "effects/teIntrlc.h"
#include "tests/support/MaskShapes.h"
#include "tests/support/MaskedRun.h"

using namespace vcl;
using maskedtest::MaskedPass;

namespace {

using Interlaced = maskedtest::Observed<TInterlacedTransition>;

// The line of member step k, written out per sub-style for L lines.
int ExpectedLine(int Sub, int L, int k) {
  // B is the highest odd line and F the number of even lines: 480 lines give 479 and 240, 481
  // lines give 479 and 241. The orders walk the even lines down from 0 and the odd ones up from B,
  // or one of the groups the other way.
  const int B = (L - 1) % 2 ? L - 1 : L - 2, F = (L + 1) / 2;
  switch (Sub) {
    case 1:
    // The two fronts take turns: of 480 lines, steps 1 to 4 give 479, 0, 477 and 2.
    case 2: return k % 2 == 0 ? k - 2 : B - k + 1;
    case 3:
    case 5: return k <= F ? 2 * (k - 1) : B - 2 * (k - F - 1);
    case 4:
    case 6: return k <= F ? B - 2 * (k - 1) : 2 * (k - F - 1);
    case 7:
    // The second half goes down the odd lines. With 480 lines step 241 gives 480 - 479 - 2 = -1, a
    // line outside the area, and step 242 gives 1. Callers must therefore expect steps that hit no
    // line.
    case 9: return k <= F ? 2 * (k - 1) : 2 * (k - 1) - B - 2;
    default: return k <= F ? B - 2 * (k - 1) : B - 2 * (k - F - 1) + 1;
  }
}

bool Columns(int Sub) { return Sub == 2 || Sub == 5 || Sub == 6 || Sub == 9 || Sub == 10; }

// The pixels of an outline as the closed canvas polyline through its corners
// draws it on a hard mask.
std::vector<bool> OutlinePixels(int BitmapWidth, int W, int H, int d) {
  // The corners are inclusive, so the far ones sit at W - 1 - d and H - 1 - d. Repeating the first
  // corner closes the outline, as a polyline leaves out its last point.
  const TPoint outline[] = {{d, d}, {W - 1 - d, d}, {W - 1 - d, H - 1 - d}, {d, H - 1 - d}, {d, d}};
  return maskedtest::DrawnPixels(BitmapWidth, W, H, [&](TCanvas* c) { c->Polyline(outline); });
}

// What member step k adds to the revealed pixels of an area W x H.
void RevealStep(int Style, int Sub, int W, int H, int BitmapWidth, int k, std::vector<bool>& Revealed) {
  if (Style == 2) {
    // The even insets go inwards from 0 at odd steps, the odd insets outwards from back - 1 at
    // even steps. For 480 lines back is (479 / 4) * 2 + 2 = 240, so the steps give 0, 239, 2, 237.
    const int m = std::min(W, H), back = ((m - 1) / 4) * 2 + 2;
    const int d = k % 2 ? k - 1 : back - k + 1;
    // An inset past the middle leaves no outline. On 10 x 10 back is 6 and step 2 gives inset 5,
    // whose far side would be at 4.
    if (W - 1 - d < d || H - 1 - d < d) return;
    std::vector<bool> in = OutlinePixels(BitmapWidth, W, H, d);
    for (size_t i = 0; i < in.size(); ++i)
      if (in[i]) Revealed[i] = true;
    return;
  }
  const bool cols = Columns(Sub);
  const int n = ExpectedLine(Sub, cols ? W : H, k);
  // Steps outside the area, such as -1 or a line number equal to the count, reveal nothing.
  if (n < 0 || n >= (cols ? W : H)) return;
  for (int i = 0; i < (cols ? H : W); ++i) Revealed[cols ? i * W + n : n * W + i] = true;
}

// Sets up the caller's object and returns its address, so the call can stand inside an argument.
// The style goes first because the range of sub-styles depends on it.
Interlaced* Member(Interlaced& e, int Style, int Sub) {
  e.SetStyle(static_cast<uint16_t>(Style));
  e.SetSubStyle(static_cast<uint16_t>(Sub));
  return &e;
}

struct Kind {
  int Style, Sub;
};
const std::vector<Kind>& AllMembers() {
  static const std::vector<Kind> all = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6},
                                        {1, 7}, {1, 8}, {1, 9}, {1, 10}, {2, 1}};
  return all;
}

}  // namespace

TEST(Interlaced, LineOrdersAndInsets) {
  struct Case {
    int Sub, L, k, Line;
  } cases[] = {
      {1, 480, 1, 479}, {1, 480, 2, 0},    {1, 480, 3, 477}, {1, 480, 4, 2},   {3, 480, 240, 478},
      {3, 480, 241, 479}, {3, 480, 242, 477}, {7, 480, 240, 478}, {7, 480, 241, -1}, {7, 480, 242, 1},
      {7, 481, 242, 1}, {8, 480, 241, 480}, {8, 481, 241, -1}, {4, 481, 241, -1}, {10, 7, 1, 5},
      {6, 8, 5, 0},
  };
  for (const Case& c : cases) {
    // LineOfStep takes the two derived values instead of the line count, so they are worked out
    // here in the way the formulas need them.
    const int B = (c.L - 1) % 2 ? c.L - 1 : c.L - 2, F = (c.L + 1) / 2;
    EXPECT_EQ(TInterlacedTransition::LineOfStep(static_cast<uint16_t>(c.Sub), c.k, B, F), c.Line)
        << "sub-style " << c.Sub << " of " << c.L << " lines, step " << c.k;
  }
  // Every step of every order on odd and even line counts, against the
  // formulas as written.
  for (int sub = 1; sub <= 10; ++sub)
    for (int L : {7, 8, 480, 481}) {
      const int B = (L - 1) % 2 ? L - 1 : L - 2, F = (L + 1) / 2;
      for (int k = 1; k <= L; ++k)
        ASSERT_EQ(TInterlacedTransition::LineOfStep(static_cast<uint16_t>(sub), k, B, F), ExpectedLine(sub, L, k))
            << "sub-style " << sub << " of " << L << " lines, step " << k;
    }
  // With the back start of 240 that belongs to 480 lines, odd steps give k - 1 and even steps 240
  // - k + 1.
  EXPECT_EQ(TInterlacedTransition::InsetOfStep(1, 240), 0);
  EXPECT_EQ(TInterlacedTransition::InsetOfStep(2, 240), 239);
  EXPECT_EQ(TInterlacedTransition::InsetOfStep(3, 240), 2);
  EXPECT_EQ(TInterlacedTransition::InsetOfStep(4, 240), 237);
}

TEST(Interlaced, MembersSubStylesAndReversal) {
  TInterlacedTransition e;
  EXPECT_EQ(e.StyleCount(), 2);
  EXPECT_EQ(e.GetDescription(), "Interlaced");
  EXPECT_EQ(e.GetMaxSubStyle(0), 0);
  EXPECT_EQ(e.GetMaxSubStyle(1), 10);
  EXPECT_EQ(e.GetMaxSubStyle(2), 1);
  EXPECT_EQ(e.GetMaxSubStyle(3), 1);
  struct Pair {
    // Sub-styles 1 and 2 are their own reverse and the others swap in pairs. The last entries feed
    // in values out of range: 11 and 4 come back unchanged, while 0 under style 2 becomes 1.
    int Style, Sub, Reversed;
  } pairs[] = {{1, 1, 1}, {1, 2, 2}, {1, 3, 4}, {1, 4, 3}, {1, 5, 6},  {1, 6, 5}, {1, 7, 8},
               {1, 8, 7}, {1, 9, 10}, {1, 10, 9}, {1, 11, 11}, {2, 1, 1}, {2, 0, 1}, {3, 4, 4}};
  for (const Pair& p : pairs)
    EXPECT_EQ(e.GetReversedSubStyle(static_cast<uint16_t>(p.Style), static_cast<uint16_t>(p.Sub)), p.Reversed)
        << p.Style << "." << p.Sub;
  EXPECT_FALSE(e.KeepsPreviousMask());
  EXPECT_FALSE(e.InvertsMask());
  EXPECT_FALSE(e.UsesTwoSmoothMasks());
  EXPECT_FALSE(e.ClearsMaskAfterStep());
  e.SetStyle(2);
  EXPECT_TRUE(e.ClearsMaskAfterStep());

  TInterlacedTransition r;
  r.SetSubStyle(7);
  r.Reversed = true;
  EXPECT_EQ(r.GetSubStyleToUse(), 8);
}

TEST(Interlaced, StepCountsAndRectangles) {
  struct Count {
    // BackStart is the highest odd line for style 1 and the even start of the inner insets for
    // style 2. Smoothing halves T where two lines or outlines share a step: 480 lines give 240
    // steps, but sub-style 7 keeps one step per line.
    int Style, Sub, W, H, Smoothing, T, BackStart;
  } counts[] = {
      {1, 1, 640, 480, 0, 480, 479}, {1, 2, 640, 480, 0, 640, 639}, {1, 3, 640, 480, 0, 480, 479},
      {1, 9, 641, 480, 0, 641, 639}, {2, 1, 640, 480, 0, 240, 240}, {2, 1, 10, 10, 0, 5, 6},
      {1, 1, 640, 480, 2, 240, 479}, {1, 2, 641, 480, 2, 320, 639}, {1, 7, 640, 481, 2, 481, 479},
      {2, 1, 640, 480, 2, 120, 240}, {2, 1, 11, 13, 2, 3, 6},
  };
  for (const Count& c : counts) {
    Interlaced e;
    e.SetSmoothingLevel(static_cast<uint16_t>(c.Smoothing));
    // A smoothing level can be set without taking effect. Such a case is passed over, as its
    // expected step count holds for smooth masks.
    if (c.Smoothing && !e.IsSmooth()) continue;
    MaskedPass pass(*Member(e, c.Style, c.Sub), c.W, c.H, pf32bit);
    int total = 0;
    e.CallInitialize(*pass.Data, total);
    EXPECT_EQ(e.MaskSteps, c.T) << c.Style << "." << c.Sub << " on " << c.W << " x " << c.H;
    EXPECT_EQ(e.BackStart, c.BackStart) << c.Style << "." << c.Sub;
    e.CallFinalize(*pass.Data);
  }

  // What a step reports: the painted lines' box, less the band between the
  // fronts for the alternating orders; outlines less the innermost inside.
  struct Step {
    int Style, Sub, C, D;
    // C is the step reached and D how many steps the call covers. Sub-style 3 at step 3 by 2
    // paints rows 2 and 4, hence 2 to 5; outline step 2 has inset 239, hence 239 to 401 across and
    // 239 to 241 down.
    TRect Update, UnUpdate;
  } steps[] = {
      {1, 1, 2, 2, Rect(0, 0, 640, 480), Rect(0, 1, 640, 478)},
      {1, 1, 1, 1, Rect(0, 479, 640, 480), TRect()},
      // The fronts have crossed: rows 237 and 242 painted, 238 to 240 between.
      {1, 1, 244, 2, Rect(0, 237, 640, 243), Rect(0, 238, 640, 241)},
      {1, 2, 2, 2, Rect(0, 0, 640, 480), Rect(1, 0, 638, 480)},
      {1, 3, 3, 2, Rect(0, 2, 640, 5), TRect()},
      {2, 1, 1, 1, Rect(0, 0, 640, 480), Rect(1, 1, 639, 479)},
      {2, 1, 2, 1, Rect(239, 239, 401, 241), TRect()},
      {2, 1, 3, 3, Rect(0, 0, 640, 480), TRect()},
  };
  for (const Step& s : steps) {
    Interlaced e;
    auto [update, unupdate] = maskedtest::ReportedRects(*Member(e, s.Style, s.Sub), 640, 480, s.C, s.D);
    EXPECT_EQ(update, s.Update) << s.Style << "." << s.Sub << " step " << s.C;
    EXPECT_EQ(unupdate, s.UnUpdate) << s.Style << "." << s.Sub << " step " << s.C;
  }
}

TEST(Interlaced, EveryMemberRevealsItsLinesStepByStep) {
  for (const Kind& m : AllMembers())
    for (auto [W, H] : {std::pair{13, 10}, std::pair{10, 13}, std::pair{12, 12}})
      for (int delta : {1, 3}) {
        Interlaced e;
        MaskedPass pass(*Member(e, m.Style, m.Sub), W, H, delta == 1 ? pf32bit : pf16bit);
        // The outlines are drawn on a mask of the width the effect itself uses, which can differ
        // from W.
        const int bw = e.GetBitmapsWidth(W);
        int total = 0;
        e.CallInitialize(*pass.Data, total);
        std::vector<bool> revealed(W * H);
        std::string wrong;
        for (int c = delta; c < total && wrong.empty(); c += delta) {
          e.CallRenderStep(*pass.Data, c, delta, total, c - delta);
          // The revealed pixels add up over the whole run, and a jump of 3 has to add the lines of
          // all three steps. For c = 6 these are 4, 5 and 6.
          for (int k = c - delta + 1; k <= c; ++k) RevealStep(m.Style, m.Sub, W, H, bw, k, revealed);
          std::string w = maskedtest::FirstWrongPixel(pass, [&](int x, int y) { return revealed[y * W + x]; });
          if (!w.empty()) wrong = "step " + std::to_string(c) + ": " + w;
        }
        EXPECT_EQ(wrong, "") << "member " << m.Style << "." << m.Sub << " on " << W << " x " << H << " by "
                             << delta;
        e.CallFinalize(*pass.Data);
      }
}

TEST(Interlaced, SmoothLinesFadeIn) {
  const int W = 13, H = 10;
  for (const Kind& m : AllMembers()) {
    if (m.Style == 1 && m.Sub != 1 && m.Sub != 4 && m.Sub != 10) continue;
    Interlaced e;
    e.SetSmoothingLevel(2);  // 239, 16 a step, 15 levels
    if (!e.IsSmooth()) GTEST_SKIP() << "smooth mode needs MMX and a true-colour display";
    MaskedPass pass(*Member(e, m.Style, m.Sub), W, H, pf32bit);
    // A pixel's grey value depends on how long ago its line was painted, so the test first works
    // out the mask step at which each pixel is painted for the first time.
    const int bw = e.GetBitmapsWidth(W);
    // Two lines or outlines a mask step for sub-styles 1 and 2 and style 2.
    const int per = m.Style == 2 || m.Sub <= 2 ? 2 : 1;
    std::vector<int> paintedAt(W * H, maskedtest::NeverPainted);
    // The bound lies well above the steps of these small areas. Lines that fall outside add
    // nothing, and steps past the end of the run are struck out later.
    for (int k = 1; k <= 4 * (W + H); ++k) {
      std::vector<bool> line(W * H);
      RevealStep(m.Style, m.Sub, W, H, bw, k, line);
      for (int i = 0; i < W * H; ++i)
        if (line[i] && paintedAt[i] == maskedtest::NeverPainted) paintedAt[i] = (k + per - 1) / per;
    }
    int frames = 0;
    std::string wrong;
    e.AfterStep = [&](TTETransitionData&, int C, int, int) {
      // Steps beyond the run's mask steps are never painted.
      if (++frames == 1)
        for (int& p : paintedAt)
          if (p > e.MaskSteps) p = maskedtest::NeverPainted;
      if (wrong.empty()) wrong = maskedtest::FirstWrongGrey(e.GreyMask, W, H, C, paintedAt);
    };
    e.Run(*pass.Data);
    EXPECT_EQ(wrong, "") << "member " << m.Style << "." << m.Sub;
    // With 15 levels a line needs 14 more steps after its first one, which lengthens the run by
    // 14. The final step is not rendered, hence the 1 less.
    EXPECT_EQ(frames, e.MaskSteps + 14 - 1) << "member " << m.Style << "." << m.Sub;
  }
}

