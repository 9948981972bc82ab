// The masked base through a probe effect that reveals one column per mask
// step, painted in the ways the base's flags allow.
#include <gtest/gtest.h>

#include <set>

#include "effects/teMasked.h"
#include "tests/engine/Stage.h"
#include "tests/support/MaskedRun.h"
#include "vcl/System.h"

using namespace vcl;
using maskedtest::MaskedPass;
using maskedtest::Observed;

namespace {

// Checks the masked base's step painting, its style picks and its smooth fading by running a small
// probe effect that reveals a picture column by column. The Way chosen here sets the probe's flag
// overrides, and PaintMask draws to match, so Way must be set before a pass begins. The tests
// either run a whole pass and look at masks and pixels in the AfterStep hook, or call Initialize,
// RenderStep and Finalize one by one to stop between them. RandSeed and the cached device format
// are process-wide state that the tests change on purpose.
enum class Painting { PerStep, Cumulative, Inverted, PerStepCleared, TwoMasks };

// Column k - 1 is mask step k.
class ColumnProbe : public TMaskedTransition {
 public:
  explicit ColumnProbe(TComponent* AOwner = nullptr) : TMaskedTransition(AOwner) { FStyleCount = 3; }
  Painting Way = Painting::PerStep;
  uint16_t MaxSub = 4;
  // Two separate dirty rectangles per step: the column and a one-pixel
  // rectangle at its top.
  bool SplitDirty = false;

  bool KeepsPreviousMask() const override { return Way == Painting::Cumulative; }
  bool InvertsMask() const override { return Way == Painting::Inverted; }
  bool ClearsMaskAfterStep() const override { return Way == Painting::PerStepCleared; }
  bool UsesTwoSmoothMasks() const override { return Way == Painting::TwoMasks; }
  uint16_t GetMaxSubStyle(uint16_t S) const override { return S == 0 ? 0 : MaxSub; }
  // The offset of 10 keeps mapped values apart from the drawn ones: sub-style 3 becomes 13,
  // outside 1 .. 4, so a missing or doubled mapping shows.
  uint16_t GetReversedSubStyle(uint16_t, uint16_t Sub) const override { return static_cast<uint16_t>(10 + Sub); }

 protected:
  // One step per column ties step numbers to x positions, which the expected pixels below rely on.
  // Smooth runs add their fade-out frames on top.
  int CalcTotalSteps(TTETransitionData& Data) override { return Data.Width; }
  void PaintMask(TBitmap* M, int C, int D, int Total, int P, TTETransitionData& Data, bool Draw,
                 bool TrackDirty) override {
    int from = P, to = C;  // columns P .. C - 1
    if (Way == Painting::Cumulative) from = 0;
    if (Draw) {
      TCanvas* c = M->Canvas();
      // An inverted mask marks what is still old, so it shrinks with each step. The whole mask is
      // whitened first, or the wider fill of the step before would remain.
      if (Way == Painting::Inverted) {
        // The part still old: everything right of the revealed columns.
        PatBlt(c->Handle(), 0, 0, Data.Width, Data.Height, WHITENESS);
        c->FillRect(Rect(C, 0, Data.Width, Data.Height));
        from = 0;
      } else {
        c->FillRect(Rect(from, 0, to, Data.Height));
      }
    }
    // Set whether or not Draw is true, and worked out without the change to from made inside the
    // drawing branch.
    UpdateRect = Rect(Way == Painting::Inverted ? 0 : from, 0, to, Data.Height);
    // The two rectangles split the columns at row 1 without overlap: at height 5 they hold rows 1
    // .. 4 and row 0, together the same area as UpdateRect.
    if (TrackDirty && SplitDirty) {
      DirtyRects->AddRect(Rect(from, 1, to, Data.Height));
      DirtyRects->AddRect(Rect(from, 0, to, 1));
    }
  }
};

using Probe = Observed<ColumnProbe>;

}  // namespace

TEST(MaskedBase, HardStepsRevealTheirColumnsInEveryFormat) {
  struct Case {
    Painting Way;
    bool SplitDirty;
  } ways[] = {{Painting::PerStep, false},   {Painting::Cumulative, false}, {Painting::Inverted, false},
              {Painting::PerStepCleared, false}, {Painting::PerStep, true}};
  for (TPixelFormat f : {pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    for (const Case& w : ways) {
      Probe e;
      e.Way = w.Way;
      e.SplitDirty = w.SplitDirty;
      // The width of 37 is no multiple of 32, so the masks are wider than the picture: 64 pixels,
      // as checked in each step.
      MaskedPass pass(e, 37, 5, f);
      ASSERT_EQ(pass.Work(), pass.Old.get()) << "hard runs work on the old picture";
      std::vector<std::string> wrong;
      // The masks have to be examined in this hook, because they are gone once Run returns.
      e.AfterStep = [&](TTETransitionData&, int C, int, int) {
        EXPECT_EQ(e.Mask->Width(), 64);
        if (w.Way == Painting::Cumulative) {
          // Black only where this step is new; the previous mask holds all.
          if (C >= 2) EXPECT_FALSE(maskedtest::MaskBlack(e.Mask, C - 2, 0));
          EXPECT_TRUE(maskedtest::MaskBlack(e.Mask, C - 1, 0));
          EXPECT_TRUE(maskedtest::MaskBlack(e.PrevMask, 0, 0));
        }
        if (w.Way == Painting::PerStepCleared) EXPECT_FALSE(maskedtest::MaskBlack(e.Mask, C - 1, 0));
        std::string d = maskedtest::FirstWrongPixel(pass, [C](int x, int) { return x < C; });
        if (!d.empty()) wrong.push_back("step " + std::to_string(C) + ": " + d);
      };
      e.Run(*pass.Data);
      // wrong[0] is evaluated only when the expectation fails, and then the list has an entry.
      EXPECT_TRUE(wrong.empty()) << PixelFormatBits(f) << " bits, way " << int(w.Way) << ": " << wrong[0];
      EXPECT_EQ(e.Mask, nullptr) << "masks live only for the pass";
    }
  }
}

TEST(MaskedBase, StyleSettersAndRandomPicks) {
  Probe e;
  EXPECT_EQ(e.Style(), 1);
  EXPECT_EQ(e.SubStyle(), 1);
  e.SetSubStyle(5);  // above the 4 sub-styles
  EXPECT_EQ(e.SubStyle(), 1);
  e.SetSubStyle(3);
  e.SetStyle(4);  // above StyleCount: nothing changes, not even the sub-style
  EXPECT_EQ(e.Style(), 1);
  EXPECT_EQ(e.SubStyle(), 3);
  // Changing the style puts the sub-style back to 1, although 3 was set before.
  e.SetStyle(2);
  EXPECT_EQ(e.SubStyle(), 1);
  // Style 0 asks for a random pick, and its sub-style is 0 as well.
  e.SetStyle(0);
  EXPECT_EQ(e.SubStyle(), 0);
  e.SetSubStyle(1);  // style 0 has no sub-styles
  EXPECT_EQ(e.SubStyle(), 0);
  e.SetSmoothingLevel(6);
  e.SetSmoothingLevel(7);
  EXPECT_EQ(e.SmoothingLevel(), 6);

  // A random pick comes from the process's generator and covers every style
  // and sub-style.
  auto pickUnder = [](uint32_t Seed) {
    // A new probe for each seed, since one that has already picked would return its kept style
    // whatever the seed.
    Probe p;
    p.SetStyle(0);
    RandSeed = Seed;
    return std::pair<int, int>(p.GetStyleToUse(), p.GetSubStyleToUse());
  };
  std::set<int> styles, subs;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    auto [st, su] = pickUnder(seed);
    styles.insert(st);
    subs.insert(su);
  }
  EXPECT_EQ(styles, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(subs, (std::set<int>{1, 2, 3, 4}));
  // A seed whose pick differs from the one to keep shows whether it is kept.
  auto otherSeed = [&](int Style) {
    // The search ends because the 200 seeds above gave all three styles.
    uint32_t seed = 1;
    while (pickUnder(seed).first == Style) ++seed;
    return seed;
  };

  // The pick stays for the pass, then for the second pass of two, and is
  // forgotten after the last.
  RandSeed = 12345;
  uint16_t style = e.GetStyleToUse(), sub = e.GetSubStyleToUse();
  EXPECT_GE(style, 1);
  EXPECT_LE(style, 3);
  EXPECT_GE(sub, 1);
  EXPECT_LE(sub, 4);
  RandSeed = otherSeed(style);
  EXPECT_EQ(e.GetStyleToUse(), style);
  EXPECT_EQ(e.GetSubStyleToUse(), sub);
  e.Reversed = true;
  EXPECT_EQ(e.GetSubStyleToUse(), 10 + sub) << "reversed maps the drawn sub-style";
  e.Reversed = false;

  e.PassSetting = teTwoPasses;
  MaskedPass pass(e, 8, 2, pf32bit);
  int total = 0;
  // Initialize followed by Finalize stands for a whole pass here; no step has to be rendered for
  // the pick to be kept or dropped.
  e.CallInitialize(*pass.Data, total);
  e.CallFinalize(*pass.Data);
  RandSeed = otherSeed(style);
  EXPECT_EQ(e.GetStyleToUse(), style) << "kept after the first of two passes";
  e.FSecondPass = true;
  e.CallInitialize(*pass.Data, total);
  e.CallFinalize(*pass.Data);
  uint32_t seed = otherSeed(style);
  int fresh = pickUnder(seed).first;
  // Set after pickUnder has run, because that call overwrites RandSeed and draws from it.
  RandSeed = seed;
  EXPECT_EQ(e.GetStyleToUse(), fresh) << "drawn anew after the last pass";

  Probe copy;
  copy.Assign(&e);
  EXPECT_EQ(copy.Style(), 0);
  EXPECT_EQ(copy.SmoothingLevel(), 6);
}

TEST(MaskedBase, BitmapWidthsAndSmoothConditions) {
  int bits = DeviceBitsPerPixel();
  TPixelFormat format = DevicePixelFormat();
  Probe e;
  // Hard masks round up to a multiple of 32, so 33 becomes 64 and 32 stays. The smooth width below
  // is tighter: 33 becomes 40.
  EXPECT_EQ(e.GetBitmapsWidth(33), 64);
  EXPECT_EQ(e.GetBitmapsWidth(32), 32);
  EXPECT_FALSE(e.IsSmooth());
  e.SetSmoothingLevel(3);
  EXPECT_EQ(e.IsSmooth(), HasMMX);
  if (HasMMX) {
    EXPECT_EQ(e.GetBitmapsWidth(33), 40);
    EXPECT_EQ(e.GetPixelFormat(), pf32bit);
    EXPECT_FALSE(e.WorkOnOldPicture());
  }
  SetDeviceFormatCache(8, pf8bit);
  EXPECT_FALSE(e.IsSmooth()) << "a palette display runs hard";
  EXPECT_EQ(e.GetPixelFormat(), pf8bit);
  SetDeviceFormatCache(16, pf16bit);
  EXPECT_EQ(e.IsSmooth(), HasMMX);
  // The cache outlives this test, so the real display format goes back in for the tests that
  // follow.
  SetDeviceFormatCache(bits, format);

  struct Row {
    int Level, LevelStep, Levels, MaxLevel, MinLevel;
  } rows[] = {{1, 31, 8, 236, 19}, {2, 16, 15, 239, 15}, {3, 8, 31, 247, 7},
              {4, 4, 63, 251, 3},  {5, 3, 85, 253, 1},   {6, 2, 127, 253, 1}};
  // In each row MaxLevel is MinLevel + (Levels - 1) * LevelStep; for level 1 that is 19 + 7 * 31 =
  // 236.
  for (const Row& r : rows) {
    auto l = TMaskedTransition::SmoothLevelsFor(r.Level);
    EXPECT_EQ(l.LevelStep, r.LevelStep);
    EXPECT_EQ(l.Levels, r.Levels);
    EXPECT_EQ(l.MaxLevel, r.MaxLevel);
    EXPECT_EQ(l.MinLevel, r.MinLevel);
  }
}

TEST(MaskedBase, SmoothColumnsFadeLevelByLevel) {
  if (!HasMMX) GTEST_SKIP() << "smooth mode needs MMX";
  for (Painting way : {Painting::PerStep, Painting::TwoMasks}) {
    Probe e;
    e.Way = way;
    e.SetSmoothingLevel(1);
    MaskedPass pass(e, 12, 3, pf32bit);
    ASSERT_NE(pass.Work(), pass.Old.get());
    std::vector<int> steps;
    std::string wrong;
    e.AfterStep = [&](TTETransitionData&, int C, int, int) {
      steps.push_back(C);
      // GDI may still hold batched drawing; without the flush ScanLine could read memory that is
      // not yet painted.
      GdiFlush();
      for (int x = 0; x < 12; ++x) {
        // Column x is mask step x + 1, painted at 236 in frame x + 1 and
        // 31 lower in each frame after, fully new from 8 frames on.
        int age = C - (x + 1);
        // At age 0 this gives 236, at age 7 it gives 19, and from age 8 on 0.
        int want = age < 0 ? 255 : age >= 8 ? 0 : 236 - 31 * age;
        int got = e.GreyMask->ScanLine(1)[x];
        // Two masks: outside the steps still fading the mask is stale, and
        // nothing reads it there.
        bool read = way == Painting::PerStep || age <= 8;
        if (read && got != want && wrong.empty())
          wrong = "frame " + std::to_string(C) + " column " + std::to_string(x) + ": grey " + std::to_string(got) +
                  ", want " + std::to_string(want);
        // The work pixel is the blend by that grey.
        int w = want == 0 ? 0 : want + 1;
        // The weight is grey + 1, so 255 becomes 256 and keeps the old pixel exactly, while 0
        // gives the new one.
        for (int b = 0; b < 4 && wrong.empty(); ++b) {
          int o = pass.Old->ScanLine(1)[4 * x + b], n = pass.New->ScanLine(1)[4 * x + b];
          int d = (o - n) * w;
          // Rounds down for negative differences too, where plain division would round towards
          // zero. With o = 0, n = 100 and w = 237, d is -23700, the quotient -93 and the blend 7,
          // not 8.
          int blend = n + (d >= 0 ? d / 256 : -((-d + 255) / 256));
          if (age >= 0 && pass.Work()->ScanLine(1)[4 * x + b] != blend)
            wrong = "frame " + std::to_string(C) + " column " + std::to_string(x) + " is not the blend";
        }
      }
    };
    e.Run(*pass.Data);
    EXPECT_EQ(wrong, "") << "way " << int(way);
    EXPECT_EQ(steps.size(), 12u + 7u - 1u) << "12 mask steps and 7 more to fade out; the last is the new picture";
  }
}

TEST(MaskedBase, SmoothBigStepsPaintTheOldestNewStepsFullyNew) {
  if (!HasMMX) GTEST_SKIP() << "smooth mode needs MMX";
  Probe e;
  e.SetSmoothingLevel(1);
  MaskedPass pass(e, 40, 2, pf32bit);
  int total = 0;
  e.CallInitialize(*pass.Data, total);
  // 40 columns and the 7 extra frames in which the last one fades.
  EXPECT_EQ(total, 47);
  // One frame of ten steps: levels 236, 205, ..., 19 for steps 10 .. 3,
  // steps 1 and 2 fully new.
  e.CallRenderStep(*pass.Data, 10, 10, total, 0);
  GdiFlush();
  // Column x is step x + 1: column 2 is step 3, at 236 - 7 * 31 = 19. Column 10 belongs to step
  // 11, which is not reached, so it stays 255.
  const int want[] = {0, 0, 19, 50, 81, 112, 143, 174, 205, 236, 255};
  for (int x = 0; x < 11; ++x) EXPECT_EQ(e.GreyMask->ScanLine(0)[x], want[x]) << "column " << x;
  // PaintMask overwrites UpdateRect with its own columns, so this shows that the frame ends with
  // the span of all ten steps.
  EXPECT_EQ(e.UpdateRect, Rect(0, 0, 10, 2));
  e.CallFinalize(*pass.Data);
}

TEST(MaskedBase, FramesOnAStageEndOnTheNewPicture) {
  enginetest::Stage s;
  Probe e;
  const TRect area = Rect(3, 2, 23, 12);
  ASSERT_TRUE(e.Prepare(s.Image, area));
  auto oldFull = testpics::Solid(40, 30, clRed);
  auto newFull = testpics::Coded(40, 30, 5);
  testpics::FrameRecorder rec;
  // std::ref lets the frames land in rec itself, which is read afterwards.
  int frames = e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25);
  ASSERT_EQ(frames, 20);
  ASSERT_EQ(rec.Frames.size(), 20u);
  for (int k = 0; k < 20; ++k) {
    // Starting from solid red also checks that nothing outside the area changes. At k = 19 the
    // copied part is 20 columns wide, the whole area.
    auto want = testpics::Solid(40, 30, clRed);
    BitBlt(want->Canvas()->Handle(), area.Left, area.Top, k + 1, area.Height(), newFull->Canvas()->Handle(), area.Left,
           area.Top, SRCCOPY);
    EXPECT_EQ(testpics::FirstDifference(rec.Frames[static_cast<size_t>(k)].get(), want.get()), "") << "frame " << k + 1;
  }
}
