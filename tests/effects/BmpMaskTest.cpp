// Bitmap mask: the mask's setters and errors, widths and formats, the hard
// change level by level in every pixel format, the soft band, reversal, the
// machine's limits, frames on a stage and the registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "effects/teBmpMsk.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/DeviceFormatOverride.h"
#include "tests/support/MaskedRun.h"

using namespace vcl;
using maskedtest::MaskedPass;

namespace {

// Checks that the bitmap mask transition reveals the new picture by grey level, brightest first. A
// mask built by GreyMaskOf goes in through SetMask, Initialize stretches it over the area, and the
// render steps then show pixels by their stretched level until Finalize releases that copy. The
// hard change switches a pixel at once, while the soft one mixes old and new across a band of
// levels and needs extra steps. Display format and HasMMX decide which of the two runs, so tests
// set or check them before they create the effect. The last tests cover whole runs, their errors
// and the registry.
class BmpMask : public TBmpMaskTransition {
 public:
  using TBmpMaskTransition::TBmpMaskTransition;
  using TBmpMaskTransition::StretchedMask;
  using TBmpMaskTransition::UpdateRect;
  void CallInitialize(TTETransitionData& Data, int& Total) { Initialize(Data, Total); }
  void CallFinalize(TTETransitionData& Data) { Finalize(Data); }
  void CallRenderStep(TTETransitionData& Data, int C, int D, int Total, int P) { RenderStep(Data, C, D, Total, P); }
};

// An 8-bit mask with the grey palette, level Level(x, y).
std::unique_ptr<TBitmap> GreyMaskOf(int W, int H, const std::function<int(int, int)>& Level) {
  auto b = std::make_unique<TBitmap>();
  SetupBitmap(b.get(), CreateGrayPalette(), W, H, pf8bit);
  // GDI may still hold batched drawing for the bitmap, so it is flushed before the pixel bytes are
  // touched directly.
  GdiFlush();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b->ScanLine(y)[x] = static_cast<uint8_t>(Level(x, y));
  return b;
}

// Levels of a 7 x 3 mask, twice as large on the area: 0, 255, 128 and a
// spread between.
int Level7x3(int x, int y) {
  static const uint8_t levels[3][7] = {{0, 255, 128, 1, 254, 127, 129}, {64, 200, 17, 100, 180, 33, 240},
                                       {90, 10, 222, 150, 45, 250, 5}};
  return levels[y][x];
}

// Returns the first position whose level is wrong, or an empty string. Columns from W on are not
// looked at, since a stretched mask can be wider than the area it covers.
std::string LevelsDiffer(TBitmap* Stretched, int W, int H, const std::function<int(int, int)>& Want) {
  GdiFlush();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (Stretched->ScanLine(y)[x] != Want(x, y))
        return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(Stretched->ScanLine(y)[x]) +
               ", want " + std::to_string(Want(x, y));
  return {};
}

}  // namespace

TEST(BmpMask, MaskSetterLevelAndAssign) {
  BmpMask e;
  EXPECT_TRUE(e.Mask()->Empty());
  EXPECT_EQ(e.SmoothingLevel(), 0);
  EXPECT_EQ(e.GetDescription(), "Bitmap mask");
  EXPECT_EQ(e.GetEditorClassName(), "TBmpMaskTransitionEditor");
  EXPECT_TRUE(e.NeedWorkBitmap());
  EXPECT_FALSE(e.RenderOldWhenObscured());

  auto grey = GreyMaskOf(5, 4, [](int x, int y) { return x * 50 + y; });
  e.SetMask(grey.get());
  // The caller keeps its bitmap and the effect holds its own, so the two can change and be freed
  // independently.
  ASSERT_NE(e.Mask(), grey.get()) << "the effect keeps a copy";
  EXPECT_EQ(e.Mask()->Width(), 5);
  EXPECT_EQ(e.Mask()->PixelFormat(), pf8bit);
  EXPECT_EQ(LevelsDiffer(e.Mask(), 5, 4, [](int x, int y) { return x * 50 + y; }), "");

  TBitmap rgb;
  SetupBitmap(&rgb, nullptr, 3, 3, pf24bit);
  // A refused mask must leave the earlier one in place, so the format has to be checked before
  // anything is replaced.
  try {
    e.SetMask(&rgb);
    FAIL() << "a 24-bit mask was taken";
  } catch (const ETransitionEffectError& x) {
    EXPECT_EQ(x.Message, "Transition mask should have 8 bits per pixel");
  }
  EXPECT_EQ(e.Mask()->Width(), 5) << "the mask stays as it was";
  TBitmap emptyRgb;
  emptyRgb.SetPixelFormat(pf24bit);
  // The depth rule applies to masks with pixels. An empty bitmap is accepted in 24-bit format too
  // and clears the mask, as nullptr does below.
  EXPECT_NO_THROW(e.SetMask(&emptyRgb));
  EXPECT_TRUE(e.Mask()->Empty());
  // Puts a mask back first, so that the nullptr call has something to clear.
  e.SetMask(grey.get());
  e.SetMask(nullptr);
  EXPECT_TRUE(e.Mask()->Empty());

  e.SetSmoothingLevel(5);
  e.SetSmoothingLevel(6);
  EXPECT_EQ(e.SmoothingLevel(), 5) << "above 5 is ignored";

  BmpMask src, dst;
  src.SetMask(grey.get());
  src.SetSmoothingLevel(3);
  src.Reversed = true;
  dst.Assign(&src);
  EXPECT_EQ(dst.SmoothingLevel(), 3);
  EXPECT_TRUE(dst.Reversed);
  // Assign copies the mask's pixels into a bitmap of the target's own and does not share the
  // source's.
  ASSERT_NE(dst.Mask(), src.Mask());
  EXPECT_EQ(LevelsDiffer(dst.Mask(), 5, 4, [](int x, int y) { return x * 50 + y; }), "");
}

TEST(BmpMask, WidthsAndFormatsFollowTheMachine) {
  struct Case {
    int Bits;
    TPixelFormat Display;
    bool MMX;
    uint16_t Level;
    bool Smooth;
    TPixelFormat Format;
    int Width33, Width32;
  } cases[] = {
      {32, pf32bit, true, 0, false, pf32bit, 36, 32}, {32, pf32bit, true, 2, true, pf32bit, 40, 32},
      {16, pf16bit, true, 1, true, pf32bit, 40, 32},  {24, pf24bit, false, 5, false, pf24bit, 36, 32},
      {8, pf8bit, true, 5, false, pf8bit, 36, 32},    {4, pf4bit, true, 0, false, pf4bit, 40, 32},
  };
  // Smoothing takes a level above 0, MMX and a display of more than 8 bits, and it then works in
  // 32 bits even on a 16-bit display. A width of 33 grows to 36 in the hard formats but to 40 for
  // smoothing and for 4 bits; 32 fits both roundings and stays.
  for (const Case& c : cases) {
    testpics::DeviceFormatOverride display(c.Bits, c.Display);
    HasMMX = c.MMX;
    BmpMask e;
    e.SetSmoothingLevel(c.Level);
    EXPECT_EQ(e.UsesSmoothing(), c.Smooth) << c.Bits << " bits, level " << c.Level;
    EXPECT_EQ(e.GetPixelFormat(), c.Format) << c.Bits;
    // The hard change builds on the old picture already in the work bitmap, while the soft one
    // does not rely on it.
    EXPECT_EQ(e.WorkOnOldPicture(), !c.Smooth) << c.Bits;
    EXPECT_EQ(e.GetBitmapsWidth(33), c.Width33) << c.Bits << " bits, level " << c.Level;
    EXPECT_EQ(e.GetBitmapsWidth(32), c.Width32) << c.Bits;
  }
}

TEST(BmpMask, HardChangeTakesLevelsFromTheTopInEveryFormat) {
  struct Case {
    int Bits;
    TPixelFormat Format;
  } cases[] = {{32, pf32bit}, {24, pf24bit}, {16, pf16bit}, {8, pf8bit}, {4, pf4bit}};
  auto mask = GreyMaskOf(7, 3, Level7x3);
  // The area is twice the mask in both directions, so halving a pixel's position finds its mask
  // level.
  auto level = [](int x, int y) { return Level7x3(x / 2, y / 2); };
  for (const Case& c : cases)
    for (int delta : {1, 7}) {
      testpics::DeviceFormatOverride display(c.Bits, c.Format);
      BmpMask e;
      e.SetMask(mask.get());
      MaskedPass pass(e, 14, 6, c.Format);
      int total = 0;
      e.CallInitialize(*pass.Data, total);
      ASSERT_EQ(total, 256);
      ASSERT_EQ(e.StretchedMask->Width(), e.GetBitmapsWidth(14));
      ASSERT_EQ(LevelsDiffer(e.StretchedMask.get(), 14, 6, level), "") << c.Bits;
      std::string wrong;
      // Step s shows the levels from 256 - s up: step 1 shows 255 alone, step 7 shows 249 to 255.
      // Going by 7 checks that a step also takes the levels it jumped over. Level 0 would need
      // step 256, which is the total and is not rendered here.
      for (int step = delta; step < total && wrong.empty(); step += delta) {
        e.CallRenderStep(*pass.Data, step, delta, total, step - delta);
        std::string w = maskedtest::FirstWrongPixel(pass, [&](int x, int y) { return level(x, y) >= 256 - step; });
        if (!w.empty()) wrong = "step " + std::to_string(step) + ": " + w;
      }
      EXPECT_EQ(wrong, "") << c.Bits << " bits by " << delta;
      e.CallFinalize(*pass.Data);
      // The stretched copy lives from Initialize to Finalize only.
      EXPECT_EQ(e.StretchedMask, nullptr);
    }
}

TEST(BmpMask, OneLevelEverywhereChangesAtOnce) {
  BmpMask e;
  auto mask = GreyMaskOf(3, 2, [](int, int) { return 128; });
  e.SetMask(mask.get());
  MaskedPass pass(e, 20, 9, pf32bit);
  int total = 0;
  e.CallInitialize(*pass.Data, total);
  for (int step = 1; step < total; ++step) {
    e.CallRenderStep(*pass.Data, step, 1, total, step - 1);
    // The whole area is reported at each step, even at those that change no pixel.
    EXPECT_EQ(e.UpdateRect, Rect(0, 0, 20, 9));
    // Level 128 comes in when 256 - step has fallen to 128, so nothing changes up to step 127 and
    // everything does at step 128.
    std::string w = maskedtest::FirstWrongPixel(pass, [&](int, int) { return step >= 128; });
    ASSERT_EQ(w, "") << "step " << step;
  }
  e.CallFinalize(*pass.Data);
}

TEST(BmpMask, ReversedTurnsLevelsOver) {
  auto mask = GreyMaskOf(2, 1, [](int x, int) { return x ? 255 : 0; });
  BmpMask e;
  e.SetMask(mask.get());
  e.Reversed = true;
  MaskedPass pass(e, 8, 4, pf32bit);
  int total = 0;
  e.CallInitialize(*pass.Data, total);
  // Reversal is applied to the stretched levels as 255 minus the level, so the black left half
  // becomes 255 and the render steps need no special case.
  EXPECT_EQ(LevelsDiffer(e.StretchedMask.get(), 8, 4, [](int x, int) { return x < 4 ? 255 : 0; }), "");
  e.CallRenderStep(*pass.Data, 1, 1, total, 0);
  EXPECT_EQ(maskedtest::FirstWrongPixel(pass, [](int x, int) { return x < 4; }), "") << "black goes first";
  // White has become level 0, which is not due until step 256, so even step 255 leaves the right
  // half old.
  e.CallRenderStep(*pass.Data, 255, 254, total, 1);
  EXPECT_EQ(maskedtest::FirstWrongPixel(pass, [](int x, int) { return x < 4; }), "") << "white still waits";
  e.CallFinalize(*pass.Data);
  EXPECT_EQ(e.StretchedMask, nullptr);
}

TEST(BmpMask, SoftBandFadesEachLevelIn) {
  if (!HasMMX) GTEST_SKIP() << "soft passes need MMX";
  testpics::DeviceFormatOverride display(32, pf32bit);
  auto mask = GreyMaskOf(7, 3, Level7x3);
  auto level = [](int x, int y) { return Level7x3(x / 2, y / 2); };
  struct Case {
    uint16_t Smoothing;
    int Band;
  } cases[] = {{1, 8}, {3, 32}, {5, 128}};
  for (const Case& c : cases) {
    BmpMask e;
    e.SetMask(mask.get());
    e.SetSmoothingLevel(c.Smoothing);
    MaskedPass pass(e, 14, 6, pf32bit, 7);
    ASSERT_FALSE(e.WorkOnOldPicture());
    int total = 0;
    e.CallInitialize(*pass.Data, total);
    // The last levels need Band - 1 further steps to finish their fade, which gives totals of 263,
    // 287 and 383.
    ASSERT_EQ(total, 256 + c.Band - 1);
    std::string wrong;
    // The picked steps are not consecutive, so the result has to depend on the step number alone.
    // At total - 1, level 0 is at Band - 1 parts of Band, one step short of fully new.
    for (int step : {1, 2, 100, 128, 171, 187, 255, 256, 257, total - 1}) {
      e.CallRenderStep(*pass.Data, step, 1, total, step - 1);
      GdiFlush();
      const int t = 255 - step;
      for (int y = 0; y < 6 && wrong.empty(); ++y)
        for (int x = 0; x < 14 && wrong.empty(); ++x) {
          // The weight runs from 0, all old, to 256, all new, and rises by 256 / Band per step
          // once the level exceeds t.
          int w = 256 * std::min(std::max(level(x, y) - t, 0), c.Band) / c.Band;
          for (int k = 0; k < 4; ++k) {
            int o = pass.Old->ScanLine(y)[4 * x + k], n = pass.New->ScanLine(y)[4 * x + k];
            // Rounds down for darkening pixels as well. From 10 to 7 at w = 128 the change is
            // -1.5, which floor makes -2, where a plain cast would give -1.
            int want = o + static_cast<int>(std::floor((n - o) * w / 256.0));
            if (pass.Work()->ScanLine(y)[4 * x + k] != want && wrong.empty())
              wrong = "step " + std::to_string(step) + " at " + std::to_string(x) + "," + std::to_string(y);
          }
        }
    }
    EXPECT_EQ(wrong, "") << "band " << c.Band;
    e.CallFinalize(*pass.Data);
  }
}

TEST(BmpMask, SoftBandWorkedExample) {
  // Band 32: a pixel of level 100 is half new at step 171, fully new from 187.
  if (!HasMMX) GTEST_SKIP() << "soft passes need MMX";
  testpics::DeviceFormatOverride display(32, pf32bit);
  auto mask = GreyMaskOf(1, 1, [](int, int) { return 100; });
  BmpMask e;
  e.SetMask(mask.get());
  e.SetSmoothingLevel(3);
  MaskedPass pass(e, 8, 1, pf32bit);
  GdiFlush();
  uint8_t* o = pass.Old->ScanLine(0);
  uint8_t* n = pass.New->ScanLine(0);
  o[0] = 10, n[0] = 210;  // half way: 110
  int total = 0;
  e.CallInitialize(*pass.Data, total);
  EXPECT_EQ(total, 287);
  auto at = [&](int step) {
    e.CallRenderStep(*pass.Data, step, 1, total, step - 1);
    GdiFlush();
    return static_cast<int>(pass.Work()->ScanLine(0)[0]);
  };
  EXPECT_EQ(at(155), 10);
  // t = 255 - 171 = 84, so level 100 is 16 into the band of 32. That makes w = 128, and 10 + 200 *
  // 128 / 256 = 110.
  EXPECT_EQ(at(171), 110);
  // t = 69 puts the level 31 into the band, and 200 * 248 / 256 = 193.75 is cut to 193 before the
  // 10 is added.
  EXPECT_EQ(at(186), 203);  // w = 248
  EXPECT_EQ(at(187), 210);
  EXPECT_EQ(at(286), 210);
  e.CallFinalize(*pass.Data);
}

TEST(BmpMask, WithoutMMXOrOnAPaletteDisplaySmoothingIsHard) {
  auto mask = GreyMaskOf(4, 4, [](int x, int y) { return 16 * (x + 4 * y); });
  struct Case {
    bool MMX;
    int Bits;
    TPixelFormat Display;
  } cases[] = {{false, 32, pf32bit}, {true, 8, pf8bit}};
  for (const Case& c : cases) {
    testpics::DeviceFormatOverride display(c.Bits, c.Display);
    HasMMX = c.MMX;
    BmpMask e;
    e.SetMask(mask.get());
    e.SetSmoothingLevel(5);
    EXPECT_FALSE(e.UsesSmoothing()) << c.Bits;
    MaskedPass pass(e, 8, 8, e.GetPixelFormat());
    int total = 0;
    e.CallInitialize(*pass.Data, total);
    // The highest smoothing level is set, but without the band's extra steps the total stays at
    // 256.
    EXPECT_EQ(total, 256) << c.Bits;
    // One jump to step 130 shows the levels from 126 up. The mask holds multiples of 16, so 128 is
    // the lowest of them, and the lower half of the area turns new.
    e.CallRenderStep(*pass.Data, 130, 130, total, 0);
    EXPECT_EQ(maskedtest::FirstWrongPixel(pass, [](int x, int y) { return 16 * (x / 2 + 4 * (y / 2)) >= 126; }), "")
        << c.Bits;
    e.CallFinalize(*pass.Data);
  }
}

TEST(BmpMask, FramesOnAStageAndTheErrorsOfARun) {
  enginetest::Stage s;
  const TRect area(4, 3, 36, 27);  // the 8 x 6 mask four times as large
  auto levelAt = [](int x, int y) { return (x * 31 + y * 47) % 256; };
  auto mask = GreyMaskOf(8, 6, levelAt);
  auto oldFull = testpics::Solid(40, 30, clRed);
  auto newFull = testpics::Coded(40, 30, 6);
  {
    TBmpMaskTransition e;
    e.SetMask(mask.get());
    ASSERT_TRUE(e.Prepare(s.Image, area));
    testpics::FrameRecorder rec;
    ASSERT_EQ(e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25), 256);
    std::string wrong;
    for (int k = 1; k <= 256 && wrong.empty(); ++k)
      for (int y = 0; y < 30 && wrong.empty(); ++y)
        for (int x = 0; x < 40 && wrong.empty(); ++x) {
          bool inside = x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
          // Mask cell (1, 0) has level 31, so its 4 x 4 block appears from frame 225 on. Cell (0,
          // 0) has level 0 and waits for frame 256. Pixels outside the area stay red throughout.
          bool isNew = inside && levelAt((x - area.Left) / 4, (y - area.Top) / 4) >= 256 - k;
          TColor want = isNew ? testpics::CodedColor(x, y, 6) : clRed;
          if (testpics::PixelAt(rec.Frames[static_cast<size_t>(k - 1)].get(), x, y) != want)
            wrong = "frame " + std::to_string(k) + " at " + std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_EQ(wrong, "");
  }
  struct Case {
    bool Empty;
    const char* Message;
  } cases[] = {{true, "Transition mask is empty"}, {false, "Transition mask should have 8 bits per pixel"}};
  for (const Case& c : cases) {
    TBmpMaskTransition e;
    if (!c.Empty) {
      e.SetMask(mask.get());
      // Mask() hands out the effect's own bitmap, so its format can change without SetMask seeing
      // it. The run therefore has to check the depth again.
      e.Mask()->SetPixelFormat(pf24bit);  // changed behind the setter's back
    }
    // Prepare accepts both unfit masks; the error comes from ExecuteToFrames.
    ASSERT_TRUE(e.Prepare(s.Image, area));
    testpics::FrameRecorder rec;
    try {
      e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25);
      ADD_FAILURE() << "ran without a fit mask";
    } catch (const ETransitionEffectError& x) {
      EXPECT_EQ(x.Message, c.Message);
    }
    // A run that throws must still take down its render window and leave the effect unprepared.
    EXPECT_EQ(enginetest::RenderWindowsOn(s.Wnd()), 0);
    EXPECT_FALSE(e.Prepared());
  }
}

TEST(BmpMask, TheRegistryMakesItByName) {
  // The name is given in lower case, so the lookup has to ignore case, while ClassName below
  // returns the spelling of the class.
  const TTransitionEffectClass* c = FindTransitionEffectClass("tbmpmasktransition");
  ASSERT_NE(c, nullptr);
  // The caller owns what Create returns, hence the unique_ptr.
  std::unique_ptr<TTransitionEffect> made(c->Create(nullptr));
  EXPECT_NE(dynamic_cast<TBmpMaskTransition*>(made.get()), nullptr);
  EXPECT_STREQ(made->ClassName(), "TBmpMaskTransition");
}
