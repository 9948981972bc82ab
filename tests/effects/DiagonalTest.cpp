// Diagonal: line geometry, every member step by step (one and several mask
// steps a frame), and smooth fading of style 1.
#include <gtest/gtest.h>

#include "effects/teDiagon.h"
#include "tests/support/MaskedRun.h"

using namespace vcl;
using maskedtest::MaskedPass;

namespace {

using Diagonal = maskedtest::Observed<TDiagonalTransition>;

// Whether pixel (x, y) is revealed after mask step C of member Style.Sub on
// an area W x H, from the line numbering alone.
bool RevealedAfter(int Style, int Sub, int W, int H, int C, int x, int y) {
  const int T = W + H - 1;
  bool slash = Style == 1 ? Sub <= 2 : Sub % 2 == 1;
  int k = slash ? x + y + 1 : x - y + H;
  // The step of a line when two fronts run: the first front's line j at
  // step 2j - 1, the opposite front's line j (W + H - j) at step 2j.
  int twoFronts = k <= (T + 1) / 2 ? 2 * k - 1 : 2 * (W + H - k);
  if (Style == 1) return (Sub % 2 ? k : W + H - k) <= C;
  return Sub <= 2 ? twoFronts <= C : twoFronts >= T - C + 1;
}

}  // namespace

TEST(Diagonal, LineEnds) {
  struct Case {
    bool Slash;
    int k;
    TDiagonalTransition::TLine Want;
  } cases[] = {
      {true, 1, {0, 0, 0, 0}},  {true, 3, {0, 2, 2, 0}}, {true, 5, {2, 2, 3, 1}}, {true, 6, {3, 2, 3, 2}},
      {false, 1, {0, 2, 0, 2}}, {false, 6, {3, 0, 3, 0}}, {false, 3, {0, 0, 2, 2}}, {false, 4, {1, 0, 3, 2}},
  };
  for (const Case& c : cases) {
    auto l = c.Slash ? TDiagonalTransition::SlashLine(c.k, 4, 3) : TDiagonalTransition::BackslashLine(c.k, 4, 3);
    EXPECT_EQ(l.X1, c.Want.X1) << (c.Slash ? "slash " : "backslash ") << c.k;
    EXPECT_EQ(l.Y1, c.Want.Y1) << c.k;
    EXPECT_EQ(l.X2, c.Want.X2) << c.k;
    EXPECT_EQ(l.Y2, c.Want.Y2) << c.k;
  }
  TDiagonalTransition e;
  EXPECT_EQ(e.GetMaxSubStyle(2), 4);
  EXPECT_EQ(e.GetMaxSubStyle(3), 1);
  EXPECT_EQ(e.GetReversedSubStyle(1, 3), 4);
  EXPECT_EQ(e.GetReversedSubStyle(2, 1), 3);
  EXPECT_EQ(e.GetReversedSubStyle(2, 4), 2);
}

TEST(Diagonal, EveryMemberRevealsItsLinesStepByStep) {
  const int W = 41, H = 23;
  for (int style = 1; style <= 2; ++style)
    for (int sub = 1; sub <= 4; ++sub)
      for (int delta : {1, 3, 7}) {
        Diagonal e;
        e.SetStyle(static_cast<uint16_t>(style));
        e.SetSubStyle(static_cast<uint16_t>(sub));
        MaskedPass pass(e, W, H, pf32bit);
        int total = 0;
        e.CallInitialize(*pass.Data, total);
        ASSERT_EQ(total, W + H - 1);
        std::string wrong;
        for (int c = delta; c < total && wrong.empty(); c += delta) {
          e.CallRenderStep(*pass.Data, c, delta, total, c - delta);
          e.DirtyRects->Clear();  // what painting the frame would do
          std::string w =
              maskedtest::FirstWrongPixel(pass, [&](int x, int y) { return RevealedAfter(style, sub, W, H, c, x, y); });
          if (!w.empty()) wrong = "step " + std::to_string(c) + ": " + w;
        }
        EXPECT_EQ(wrong, "") << "member " << style << "." << sub << " by " << delta;
        e.CallFinalize(*pass.Data);
      }
}

TEST(Diagonal, SmallAreaStepsAndReversal) {
  // 4 x 3, style 2 sub-style 1: line 1, the bottom-right corner, line 2, line 5.
  for (bool reversed : {false, true}) {
    Diagonal e;
    e.SetStyle(2);
    e.Reversed = reversed;
    MaskedPass pass(e, 4, 3, pf16bit);
    std::vector<std::string> wrong;
    e.AfterStep = [&](TTETransitionData&, int C, int, int) {
      std::string w = maskedtest::FirstWrongPixel(
          pass, [&](int x, int y) { return RevealedAfter(2, reversed ? 3 : 1, 4, 3, C, x, y); });
      if (!w.empty()) wrong.push_back(w);
      EXPECT_TRUE(e.ClearsMaskAfterStep());
    };
    e.Run(*pass.Data);
    EXPECT_TRUE(wrong.empty()) << wrong[0];
  }
  EXPECT_TRUE(RevealedAfter(2, 1, 4, 3, 2, 3, 2));
  EXPECT_FALSE(RevealedAfter(2, 1, 4, 3, 2, 1, 0));
  EXPECT_TRUE(RevealedAfter(1, 2, 4, 3, 1, 3, 2)) << "style 1.2 starts at the bottom-right corner";

  // Smoothing with style 2 runs hard and keeps the mask.
  TDiagonalTransition e;
  e.SetStyle(2);
  e.SetSmoothingLevel(2);
  EXPECT_FALSE(e.IsSmooth());
  EXPECT_FALSE(e.ClearsMaskAfterStep());
}

TEST(Diagonal, SmoothLinesFadeIn) {
  if (!HasMMX) GTEST_SKIP() << "smooth mode needs MMX";
  Diagonal e;
  e.SetSmoothingLevel(2);  // 239, 16 a step, 15 levels
  MaskedPass pass(e, 9, 6, pf32bit);
  ASSERT_TRUE(e.IsSmooth());
  int frames = 0;
  std::string wrong;
  e.AfterStep = [&](TTETransitionData&, int C, int, int) {
    ++frames;
    GdiFlush();
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x) {
        int age = C - (x + y + 1);
        int want = age < 0 ? 255 : age >= 15 ? 0 : 239 - 16 * age;
        int got = e.GreyMask->ScanLine(y)[x];
        bool fading = age >= 0 && age <= 15;
        if (fading && got != want && wrong.empty())
          wrong = "frame " + std::to_string(C) + " at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                  std::to_string(got) + ", want " + std::to_string(want);
      }
  };
  e.Run(*pass.Data);
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(frames, 14 + 14 - 1);
}

