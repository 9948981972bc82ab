// Waterfall: step counts, every direction step by step against a model fed
// by the same random draws, lines that stay, an empty step, frames on a
// stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/teWFall.h"
#include "effects/teRects.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/MaskedRun.h"
#include "vcl/System.h"

using namespace vcl;
using maskedtest::MaskedPass;

namespace {

// The using-declaration makes LineProgress public, so the tests can compare how far a line has
// moved instead of judging it from pixels alone.
class Waterfall : public maskedtest::Observed<TWaterfallTransition> {
 public:
  using TWaterfallTransition::LineProgress;
};

const char* NameOf(TTEEffectDirection D) {
  switch (D) {
    case tedRight: return "right";
    case tedLeft: return "left";
    case tedDown: return "down";
    case tedUp: return "up";
    default: return "?";
  }
}

// What the effect should show, worked out from the line table: which mask
// pixels are black and which pixels of the area show the new picture.
struct WaterfallModel {
  // Dir is the direction the pass really runs in. A reversed effect is modelled by handing in the
  // opposite direction.
  TTEEffectDirection Dir;
  int W, H;
  // Holds one position per moving line: a line is a row when the movement is horizontal and a
  // column when it is vertical.
  std::vector<int> Progress;
  // Both are row-major, indexed Y * W + X, and pixels are only ever set. Black is the whole mask
  // so far, while Revealed follows only where a step's copy reached, so a pixel can be black some
  // steps before it shows.
  std::vector<bool> Black, Revealed;
  TRect Update;

  WaterfallModel(TTEEffectDirection D, int AW, int AH)
      : Dir(D), W(AW), H(AH), Black(static_cast<size_t>(AW * AH)), Revealed(static_cast<size_t>(AW * AH)) {
    Progress.assign(static_cast<size_t>(Horizontal() ? H : W), 0);
  }
  bool Horizontal() const { return Dir == tedRight || Dir == tedLeft; }
  void Blacken(int X, int Y) {
    // The bounds test is needed in normal runs. A leftward line starting at 0 asks for column W,
    // and a line's last move may overshoot the far edge.
    if (X >= 0 && X < W && Y >= 0 && Y < H) Black[static_cast<size_t>(Y * W + X)] = true;
  }
  // One step, drawing from the generator as the effect does.
  void Step(int Delta) {
    const int L = Horizontal() ? W : H;
    // These start values make the rectangle empty when no line moves: lo stays at L and hi at 0,
    // so the far side lies before the near one.
    int lo = L, hi = 0;
    for (size_t i = 0; i < Progress.size(); ++i) {
      // The draw comes before either skip, so a finished line still uses up one number. Moving it
      // below a continue would shift the numbers of the lines after it.
      int r = Random(4), line = static_cast<int>(i);
      if (r == 0) continue;
      int p = Progress[i];
      lo = std::min(lo, p);
      if (p >= L) continue;
      // The position is not clamped to L. With Delta 4 a line at 36 of 37 can reach 48, and the
      // overshoot marks it as finished on the next step.
      int q = p + r * Delta;
      Progress[i] = q;
      hi = std::max(hi, q);
      // Both ends are included, but the rectangle stops before hi. Rightward, a move from 0 to 2
      // blackens columns 0, 1 and 2, and the rectangle covers only 0 and 1. Leftward the same move
      // hits W, which is dropped, then W - 1 and W - 2, and both lie in the rectangle.
      for (int k = p; k <= q; ++k) switch (Dir) {
          case tedRight: Blacken(k, line); break;
          case tedLeft: Blacken(W - k, line); break;
          case tedDown: Blacken(line, k); break;
          default: Blacken(line, H - k); break;
        }
    }
    lo = std::max(lo, 0);
    TRect u;
    switch (Dir) {
      case tedRight: u = Rect(lo, 0, hi, H); break;
      case tedLeft: u = Rect(W - hi, 0, W - lo, H); break;
      case tedDown: u = Rect(0, lo, W, hi); break;
      default: u = Rect(0, H - hi, W, H - lo); break;
    }
    // Clipping cuts off the overshoot of hi and also defines the rectangle the effect is expected
    // to report in UpdateRect.
    Update = ClippedRect(u, Rect(0, 0, W, H));
    if (Update.IsEmpty()) return;
    // The copy through the mask works on whole mask bytes, eight columns.
    int left = Update.Left / 8 * 8, right = (Update.Right + 7) / 8 * 8;
    // Widening to whole bytes can show pixels outside Update. For columns 10 to 12 the copy runs
    // over 8 to 15, so black pixels there from this or earlier steps appear too. Rows are not
    // widened.
    for (int y = Update.Top; y < Update.Bottom; ++y)
      for (int x = left; x < std::min(right, W); ++x)
        if (Black[static_cast<size_t>(y * W + x)]) Revealed[static_cast<size_t>(y * W + x)] = true;
  }
  bool IsRevealed(int X, int Y) const { return Revealed[static_cast<size_t>(Y * W + X)]; }
};

std::string RectText(const TRect& R) {
  // Empty rectangles share one text, so two of them compare equal whatever their coordinates are.
  if (R.IsEmpty()) return "empty";
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

}  // namespace

TEST(Waterfall, StepsAreFourFifthsOfTheLine) {
  struct Case {
    TTEEffectDirection Dir;
    bool Reversed;
    // Lines is the size across the movement. Steps is four fifths of the size along it, rounded
    // down: 99 gives 79, 11 gives 8 and a single row gives 0.
    int W, H, Lines, Steps;
  } cases[] = {
      {tedDown, false, 200, 150, 200, 120}, {tedRight, false, 99, 20, 20, 79}, {tedLeft, false, 99, 20, 20, 79},
      {tedUp, true, 30, 11, 30, 8},         {tedRight, true, 4, 9, 9, 3},      {tedDown, false, 7, 1, 7, 0},
  };
  for (const Case& c : cases) {
    Waterfall e;
    e.SetDirection(c.Dir);
    e.Reversed = c.Reversed;
    MaskedPass pass(e, c.W, c.H, pf32bit);
    // Starting from -1 tells a total that was set to 0, as for the single row, from one that was
    // not set.
    int total = -1;
    e.CallInitialize(*pass.Data, total);
    EXPECT_EQ(total, c.Steps) << NameOf(c.Dir) << " " << c.W << "x" << c.H;
    EXPECT_EQ(static_cast<int>(e.LineProgress.size()), c.Lines) << NameOf(c.Dir);
    EXPECT_TRUE(std::all_of(e.LineProgress.begin(), e.LineProgress.end(), [](int16_t p) { return p == 0; }));
    e.CallFinalize(*pass.Data);
    EXPECT_TRUE(e.LineProgress.empty());
  }
  Waterfall e;
  EXPECT_EQ(e.Direction(), tedDown);
  e.SetDirection(tedDownRight);
  EXPECT_EQ(e.Direction(), tedDown) << "only the four straight directions";
  EXPECT_EQ(e.GetDescription(), "Waterfall");
  EXPECT_EQ(e.GetEditorClassName(), "TTransitionEffectEditor");
}

TEST(Waterfall, EveryDirectionFollowsItsDrawsStepByStep) {
  struct Case {
    TTEEffectDirection Dir;
    bool Reversed;
    // The direction the model must use once Reversed is applied, for example up for a reversed
    // downward run.
    TTEEffectDirection Runs;
    vcl::TPixelFormat Format;
    int W, H;
  } cases[] = {
      {tedRight, false, tedRight, pf32bit, 37, 29}, {tedLeft, false, tedLeft, pf24bit, 37, 29},
      {tedDown, false, tedDown, pf16bit, 37, 29},   {tedUp, false, tedUp, pf8bit, 37, 29},
      {tedDown, true, tedUp, pf32bit, 37, 29},      {tedRight, true, tedLeft, pf32bit, 37, 29},
      // Odd and wider than 64: columns of mask bytes past the first, rows
      // addressed from one pointer.
      {tedDown, false, tedDown, pf32bit, 97, 71},   {tedUp, false, tedUp, pf32bit, 97, 71},
      {tedLeft, false, tedLeft, pf32bit, 97, 71},
  };
  for (const Case& c : cases)
    for (int delta : {1, 4}) {
      const int W = c.W, H = c.H;
      Waterfall e;
      e.SetDirection(c.Dir);
      e.Reversed = c.Reversed;
      MaskedPass pass(e, W, H, c.Format);
      RandSeed = 4711;
      int total = 0;
      e.CallInitialize(*pass.Data, total);
      WaterfallModel model(c.Runs, W, H);
      std::string wrong;
      // Stops at the first difference, since later steps build on the same mask and would only
      // repeat it.
      for (int step = delta; step < total && wrong.empty(); step += delta) {
        // The model draws first, then the seed is put back so that the effect meets the same
        // numbers. Equal seeds afterwards show that both used the same count of draws.
        uint32_t seed = RandSeed;
        model.Step(delta);
        uint32_t after = RandSeed;
        RandSeed = seed;
        e.CallRenderStep(*pass.Data, step, delta, total, step - delta);
        if (RandSeed != after) wrong = "step " + std::to_string(step) + ": not one draw per line";
        std::string at = "step " + std::to_string(step) + ": ";
        if (!wrong.empty()) break;
        if (RectText(e.UpdateRect) != RectText(model.Update))
          wrong = at + "update " + RectText(e.UpdateRect) + ", want " + RectText(model.Update);
        // The mask is compared over the whole area, not just the update rectangle, so stray black
        // pixels are caught before a later copy shows them.
        for (int y = 0; y < H && wrong.empty(); ++y)
          for (int x = 0; x < W && wrong.empty(); ++x)
            if (maskedtest::MaskBlack(e.Mask, x, y) != model.Black[static_cast<size_t>(y * W + x)])
              wrong = at + "mask at " + std::to_string(x) + "," + std::to_string(y);
        if (wrong.empty()) {
          std::string w = maskedtest::FirstWrongPixel(pass, [&](int x, int y) { return model.IsRevealed(x, y); });
          if (!w.empty()) wrong = at + w;
        }
      }
      EXPECT_EQ(wrong, "") << NameOf(c.Dir) << (c.Reversed ? " reversed" : "") << " by " << delta << " on " << W
                           << "x" << H;
      e.CallFinalize(*pass.Data);
    }
}

TEST(Waterfall, ALineDrawingZeroStaysAndAStepWithoutMovesIsEmpty) {
  // Seeds whose four draws for four lines are all 0, and whose draws are 0
  // for the first line only.
  auto draws = [](uint32_t seed) {
    // The generator is global, so the lambda puts the seed back and can be called without
    // disturbing a run.
    uint32_t saved = RandSeed;
    RandSeed = seed;
    std::vector<int> r;
    for (int i = 0; i < 4; ++i) r.push_back(Random(4));
    RandSeed = saved;
    return r;
  };
  // Zero stands for not found, which is why the search starts at seed 1.
  uint32_t none = 0, firstStays = 0;
  for (uint32_t s = 1; (!none || !firstStays) && s < 100000; ++s) {
    auto r = draws(s);
    if (!none && r == std::vector<int>{0, 0, 0, 0}) none = s;
    if (!firstStays && r[0] == 0 && r[1] && r[2] && r[3]) firstStays = s;
  }
  ASSERT_TRUE(none && firstStays);

  for (uint32_t seed : {none, firstStays}) {
    Waterfall e;
    e.SetDirection(tedDown);
    MaskedPass pass(e, 4, 20, pf32bit);
    int total = 0;
    e.CallInitialize(*pass.Data, total);
    ASSERT_EQ(total, 16);
    auto r = draws(seed);
    RandSeed = seed;
    e.CallRenderStep(*pass.Data, 2, 2, total, 0);
    // With a delta of 2 and draws from 0 to 3, a line lands on 0, 2, 4 or 6.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.LineProgress[static_cast<size_t>(i)], 2 * r[static_cast<size_t>(i)]);
    if (seed == none) {
      EXPECT_TRUE(e.UpdateRect.IsEmpty()) << RectText(e.UpdateRect);
      EXPECT_EQ(maskedtest::FirstWrongPixel(pass, [](int, int) { return false; }), "");
    } else {
      EXPECT_EQ(e.UpdateRect.Top, 0);
      EXPECT_EQ(e.UpdateRect.Bottom, 2 * std::max({r[1], r[2], r[3]}));
      // A zero draw must skip the line altogether. A move of length 0 would still blacken its
      // first pixel, because the marked range includes both ends.
      EXPECT_FALSE(maskedtest::MaskBlack(e.Mask, 0, 0)) << "column 0 stays where it is";
      EXPECT_TRUE(maskedtest::MaskBlack(e.Mask, 1, 0));
    }
    e.CallFinalize(*pass.Data);
  }
}

TEST(Waterfall, FinishedLinesStopAndTheRunEndsNew) {
  // One line per draw sequence; lines past the far edge no longer move, and
  // the last frame is the new picture.
  Waterfall e;
  e.SetDirection(tedLeft);
  MaskedPass pass(e, 10, 6, pf32bit);
  RandSeed = 99;
  int total = 0;
  e.CallInitialize(*pass.Data, total);
  ASSERT_EQ(total, 8);
  // Keeps stepping far beyond the total of 8, giving slow lines time to finish and finished ones
  // many chances to move wrongly.
  for (int step = 1; step < 40; ++step) e.CallRenderStep(*pass.Data, step, 1, total, step - 1);
  for (int16_t p : e.LineProgress) {
    // A line still moves from 9 but not from 10, so with a delta of 1 it ends between 10 and 12.
    EXPECT_GE(p, 10);
    EXPECT_LE(p, 12) << "a line moves at most 3 past its last place before the edge";
  }
  e.CallFinalize(*pass.Data);
}

TEST(Waterfall, FramesOnAStageFollowTheModel) {
  enginetest::Stage s;
  const TRect area(4, 3, 36, 27);  // 24 rows of 32 pixels, 25 steps
  Waterfall e;
  e.SetDirection(tedRight);
  std::vector<int> deltas;
  // Records the stride of each step, because the model can only repeat the run if it advances by
  // the same amounts.
  e.AfterStep = [&](TTETransitionData&, int, int D, int) { deltas.push_back(D); };
  ASSERT_TRUE(e.Prepare(s.Image, area));
  auto oldFull = testpics::Solid(40, 30, clRed);
  auto newFull = testpics::Coded(40, 30, 6);
  testpics::FrameRecorder rec;
  RandSeed = 2024;
  int frames = e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25);
  // There is one frame more than there are steps: the closing frame shows the finished picture
  // without a step of its own.
  ASSERT_EQ(static_cast<size_t>(frames), deltas.size() + 1);
  ASSERT_EQ(rec.Frames.size(), static_cast<size_t>(frames));
  // The steps are the run's only draws, so replaying from the same seed
  // gives the same lines.
  RandSeed = 2024;
  WaterfallModel model(tedRight, area.Width(), area.Height());
  std::string wrong;
  for (size_t k = 0; k < rec.Frames.size() && wrong.empty(); ++k) {
    const bool last = k == deltas.size();
    if (!last) model.Step(deltas[k]);
    TBitmap* got = rec.Frames[k].get();
    for (int y = 0; y < 30 && wrong.empty(); ++y)
      for (int x = 0; x < 40 && wrong.empty(); ++x) {
        bool inside = x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
        // The model counts from the corner of the area and the frame from that of the full
        // picture, hence the subtraction. Outside the area the old red must remain.
        bool isNew = inside && (last || model.IsRevealed(x - area.Left, y - area.Top));
        TColor want = isNew ? testpics::CodedColor(x, y, 6) : clRed;
        if (testpics::PixelAt(got, x, y) != want)
          wrong = "frame " + std::to_string(k + 1) + " at " + std::to_string(x) + "," + std::to_string(y) +
                  (isNew ? " (want new)" : " (want old)");
      }
  }
  EXPECT_EQ(wrong, "");
}

