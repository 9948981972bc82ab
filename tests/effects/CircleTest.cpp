// Circle: step counts and rectangles, the member relations, every mask step of
// every member against the canvas ellipse that defines it (hard and smooth).
#include <gtest/gtest.h>

#include <vector>

#include "effects/teCircle.h"
#include "tests/support/MaskShapes.h"
#include "tests/support/MaskedRun.h"

using namespace vcl;
using maskedtest::MaskedPass;

namespace {

using Circle = maskedtest::Observed<TCircleTransition>;

// The shape of each member on a 45 x 31 area: centre, whether it closes and
// its step count.
constexpr int AreaW = 45, AreaH = 31;
struct Shape {
  int Style, Sub, X0, Y0;
  bool Closes;
  int T;
};
constexpr Shape Shapes[] = {
    {1, 1, 22, 15, false, 28}, {1, 2, 22, 15, true, 28},  {2, 1, 0, 0, false, 56},   {2, 2, 45, 31, false, 56},
    {2, 3, 0, 31, false, 56},  {2, 4, 45, 0, false, 56},  {2, 5, 0, 0, true, 56},    {2, 6, 45, 31, true, 56},
    {2, 7, 0, 31, true, 56},   {2, 8, 45, 0, true, 56},   {3, 1, 0, 15, false, 48},  {3, 2, 45, 15, false, 48},
    {3, 3, 22, 0, false, 39},  {3, 4, 22, 31, false, 39}, {3, 5, 0, 15, true, 48},   {3, 6, 45, 15, true, 48},
    {3, 7, 22, 0, true, 39},   {3, 8, 22, 31, true, 39},
};

// The pixels of the area that the canvas ellipse of radius R about (X0, Y0)
// covers on a hard mask of the effect's width.
std::vector<bool> EllipsePixels(int BitmapWidth, int X0, int Y0, int R) {
  return maskedtest::DrawnPixels(BitmapWidth, AreaW, AreaH,
                                 [&](TCanvas* c) { c->Ellipse(X0 - R, Y0 - R, X0 + R, Y0 + R); });
}

// What a step of the shape adds to the revealed pixels: the inside of its
// circle when it opens, the outside when it closes.
void RevealStep(const Shape& S, int BitmapWidth, int Step, std::vector<bool>& Revealed) {
  std::vector<bool> in = EllipsePixels(BitmapWidth, S.X0, S.Y0, S.Closes ? S.T - Step : Step);
  for (size_t i = 0; i < in.size(); ++i)
    if (in[i] != S.Closes) Revealed[i] = true;
}

Circle* Member(Circle& e, int Style, int Sub) {
  e.SetStyle(static_cast<uint16_t>(Style));
  e.SetSubStyle(static_cast<uint16_t>(Sub));
  return &e;
}

}  // namespace

TEST(Circle, StepCountsAndRectangles) {
  struct Count {
    int Style, Sub, W, H, T;
  } counts[] = {
      {1, 1, 640, 480, 401}, {1, 2, 640, 480, 401}, {2, 1, 640, 480, 801}, {2, 7, 640, 480, 801},
      {3, 1, 640, 480, 685}, {3, 2, 640, 480, 685}, {3, 5, 640, 480, 685}, {3, 6, 640, 480, 685},
      {3, 3, 640, 480, 578}, {3, 4, 640, 480, 578}, {3, 7, 640, 480, 578}, {3, 8, 640, 480, 578},
      {1, 1, 641, 480, 401}, {1, 1, 2, 2, 2},       {2, 4, 1, 1, 2},
  };
  for (const Count& c : counts) {
    const auto* m = TCircleTransition::FindMember(static_cast<uint16_t>(c.Style), static_cast<uint16_t>(c.Sub));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TCircleTransition::StepCount(*m, c.W, c.H), c.T) << c.Style << "." << c.Sub << " on " << c.W;
  }
  for (const Shape& s : Shapes) {
    Circle e;
    MaskedPass pass(*Member(e, s.Style, s.Sub), AreaW, AreaH, pf32bit);
    int total = 0;
    e.CallInitialize(*pass.Data, total);
    EXPECT_EQ(total, s.T) << s.Style << "." << s.Sub;
    e.CallFinalize(*pass.Data);
  }

  // Inner square of radius 10: s = Round(sqrt(50)) = 7; the odd width keeps
  // the centre at 641 div 2.
  const auto* middle = TCircleTransition::FindMember(1, 1);
  EXPECT_EQ(TCircleTransition::CircleBounds(*middle, 641, 480, 10, true), Rect(314, 234, 326, 246));
  EXPECT_EQ(TCircleTransition::CircleBounds(*middle, 641, 480, 1, false), Rect(319, 239, 321, 241));
  EXPECT_TRUE(TCircleTransition::CircleBounds(*middle, 640, 480, 2, true).IsEmpty());
  EXPECT_EQ(TCircleTransition::FindMember(2, 9), nullptr);
  EXPECT_EQ(TCircleTransition::FindMember(4, 1), nullptr);

  // What a step reports: the opening circle's box less the previous circle's
  // square; a closing corner member grows the previous box by the step.
  struct Step {
    int Style, Sub, C, D;
    TRect Update, UnUpdate;
  } steps[] = {
      {1, 1, 1, 1, Rect(319, 239, 321, 241), TRect()},
      {1, 1, 11, 1, Rect(309, 229, 331, 251), Rect(314, 234, 326, 246)},
      {1, 2, 391, 1, Rect(309, 229, 331, 251), Rect(314, 234, 326, 246)},
      {2, 6, 791, 2, Rect(626, 466, 640, 480), Rect(634, 474, 640, 480)},
  };
  for (const Step& s : steps) {
    Circle e;
    auto [update, unupdate] = maskedtest::ReportedRects(*Member(e, s.Style, s.Sub), 640, 480, s.C, s.D);
    EXPECT_EQ(update, s.Update) << s.Style << "." << s.Sub << " step " << s.C;
    EXPECT_EQ(unupdate, s.UnUpdate) << s.Style << "." << s.Sub << " step " << s.C;
  }
}

TEST(Circle, MembersSubStylesAndReversal) {
  TCircleTransition e;
  EXPECT_EQ(e.StyleCount(), 3);
  EXPECT_EQ(e.GetMaxSubStyle(0), 0);
  EXPECT_EQ(e.GetMaxSubStyle(1), 2);
  EXPECT_EQ(e.GetMaxSubStyle(2), 8);
  EXPECT_EQ(e.GetMaxSubStyle(3), 8);
  EXPECT_EQ(e.GetMaxSubStyle(4), 1);
  struct Pair {
    int Style, Sub, Reversed;
  } pairs[] = {{1, 1, 2}, {1, 2, 1}, {2, 1, 5}, {2, 2, 6}, {2, 3, 7}, {2, 4, 8}, {2, 5, 1}, {2, 8, 4},
               {3, 1, 5}, {3, 2, 6}, {3, 3, 7}, {3, 4, 8}, {3, 6, 2}, {3, 7, 3}, {3, 9, 9}, {4, 1, 1}};
  for (const Pair& p : pairs)
    EXPECT_EQ(e.GetReversedSubStyle(static_cast<uint16_t>(p.Style), static_cast<uint16_t>(p.Sub)), p.Reversed)
        << p.Style << "." << p.Sub;
  for (const Shape& s : Shapes) {
    TCircleTransition m;
    m.SetStyle(static_cast<uint16_t>(s.Style));
    m.SetSubStyle(static_cast<uint16_t>(s.Sub));
    EXPECT_EQ(m.InvertsMask(), s.Closes) << s.Style << "." << s.Sub;
    EXPECT_EQ(m.UsesTwoSmoothMasks(), !s.Closes) << s.Style << "." << s.Sub;
    EXPECT_TRUE(m.KeepsPreviousMask());
    EXPECT_FALSE(m.ClearsMaskAfterStep());
  }
  // Reversed 3.2 plays 3.6: the right-edge centre, closing.
  TCircleTransition r;
  r.SetStyle(3);
  r.SetSubStyle(2);
  r.Reversed = true;
  EXPECT_EQ(r.GetSubStyleToUse(), 6);
  EXPECT_TRUE(r.InvertsMask());
  EXPECT_EQ(r.GetDescription(), "Circle");
}

TEST(Circle, EveryMemberRevealsItsCirclesStepByStep) {
  for (const Shape& s : Shapes)
    for (int delta : {1, 5}) {
      Circle e;
      MaskedPass pass(*Member(e, s.Style, s.Sub), AreaW, AreaH, delta == 1 ? pf32bit : pf24bit);
      const int bw = e.GetBitmapsWidth(AreaW);
      int total = 0;
      e.CallInitialize(*pass.Data, total);
      ASSERT_EQ(total, s.T);
      std::vector<bool> revealed(AreaW * AreaH);
      std::string wrong;
      for (int c = delta; c < total && wrong.empty(); c += delta) {
        e.CallRenderStep(*pass.Data, c, delta, total, c - delta);
        RevealStep(s, bw, c, revealed);
        std::string w = maskedtest::FirstWrongPixel(pass, [&](int x, int y) { return revealed[y * AreaW + x]; });
        if (!w.empty()) wrong = "step " + std::to_string(c) + ": " + w;
      }
      EXPECT_EQ(wrong, "") << "member " << s.Style << "." << s.Sub << " by " << delta;
      e.CallFinalize(*pass.Data);
    }
}

TEST(Circle, SmoothRingsFadeIn) {
  if (!HasMMX) GTEST_SKIP() << "smooth mode needs MMX";
  // The middle, a corner and an edge, opening (two masks) and closing (one).
  for (const Shape& s : Shapes) {
    if (s.Style == 2 && s.Sub != 2 && s.Sub != 6) continue;
    if (s.Style == 3 && s.Sub != 3 && s.Sub != 7) continue;
    Circle e;
    e.SetSmoothingLevel(2);  // 239, 16 a step, 15 levels
    MaskedPass pass(*Member(e, s.Style, s.Sub), AreaW, AreaH, pf32bit);
    ASSERT_TRUE(e.IsSmooth());
    const int bw = e.GetBitmapsWidth(AreaW);
    // The mask step that first paints each pixel below 255. A closing step
    // paints its circle at the step's level and the next circle back at 255,
    // so its ring is the one that the next hard step reveals; outside the
    // first circle nothing fades.
    std::vector<int> revealedAt(AreaW * AreaH, maskedtest::NeverPainted);
    std::vector<bool> revealed(AreaW * AreaH);
    for (int k = 1; k <= (s.Closes ? s.T - 1 : s.T); ++k) {
      RevealStep(s, bw, s.Closes ? k + 1 : k, revealed);
      for (size_t i = 0; i < revealed.size(); ++i)
        if (revealed[i] && revealedAt[i] > k) revealedAt[i] = k;
    }
    if (s.Closes) {
      std::vector<bool> first = EllipsePixels(bw, s.X0, s.Y0, s.T - 1);
      for (size_t i = 0; i < first.size(); ++i)
        if (!first[i]) revealedAt[i] = maskedtest::NeverPainted;
    }
    int frames = 0;
    std::string wrong;
    e.AfterStep = [&](TTETransitionData&, int C, int, int) {
      ++frames;
      if (wrong.empty()) wrong = maskedtest::FirstWrongGrey(e.GreyMask, AreaW, AreaH, C, revealedAt);
    };
    e.Run(*pass.Data);
    EXPECT_EQ(wrong, "") << "member " << s.Style << "." << s.Sub;
    EXPECT_EQ(frames, s.T + 14 - 1) << "member " << s.Style << "." << s.Sub;
  }
}

