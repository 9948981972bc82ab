// The wipe effect, frame by frame on coordinate-coded pictures: the noise
// band (its seeded pattern, its window, its place against the new part),
// the corner and centre wipes, and the band's reuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "effects/teWipe.h"
#include "tests/effects/EffectProbe.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/EffectFrames.h"
#include "vcl/System.h"

using namespace vcl;
using testpics::CodedColor;

namespace {

// Records the effect's inner state during a run, so that expected frames can be worked out
// afterwards from the noise window each step really used.
class WipeProbe : public EffectProbe<TWipeTransition> {
 public:
  struct Seen {
    int Step, OffsetX, OffsetY;
  };
  std::vector<Seen> Steps;
  std::vector<TTEEffectDirection> BandDirections;
  // Tells a rebuilt band from a kept one: building reseeds the generator and draws from it, while
  // reuse leaves the seed as it was.
  std::vector<uint32_t> SeedAfterInitialize;

  // Null when the pass has no band. The bitmap belongs to the effect, so a picker that holds this
  // pointer must not outlive the probe or a rebuild.
  TBitmap* Band() const { return BandBitmap; }

 protected:
  void Initialized(TTETransitionData&) override {
    SeedAfterInitialize.push_back(RandSeed);
    BandDirections.push_back(BandDirection);
  }
  void Stepped(TTETransitionData&, int Step) override { Steps.push_back({Step, BandOffsetX, BandOffsetY}); }
};

const TRect Area = Rect(4, 3, 31, 22);  // 27 x 19
constexpr uint8_t OldTag = 1, NewTag = 2;

int Scaled(int Size, int Total, int Step) {
  // Ties round to the even number in the default rounding mode: 5 / 2 * 1 is 2.5 and gives 2,
  // while 3 / 2 * 1 is 1.5 and also gives 2. A plain cast would cut off instead and move the edges
  // of the rectangles.
  return static_cast<int>(std::nearbyintl(static_cast<long double>(Size) / Total * Step));
}

bool NoiseIsBlack(TBitmap* Band, int X, int Y) { return testpics::PixelAt(Band, X, Y) == 0; }

// Which picture the frame of step C shows at (x, y) of the area: 1 old,
// 2 new.
using Picker = std::function<uint8_t(int X, int Y)>;

// Works out the frame of a banded step from three zones: new picture behind the band, noise inside
// it, old picture ahead. The lambda copies its arguments, so it can be returned, but the Band
// pointer still refers to the effect's bitmap.
Picker BandFrame(TTEEffectDirection D, int W, int H, int B, int C, int OffX, int OffY, TBitmap* Band) {
  return [=](int x, int y) -> uint8_t {
    // j counts lines through the thickness of the band and along counts pixels on its length. The
    // step's offsets shift where the noise is read, and a black noise pixel means new picture.
    auto noise = [&](int j, int along) {
      bool across = D == tedRight || D == tedLeft;
      return NoiseIsBlack(Band, across ? j + OffX : along + OffX, across ? along + OffY : j + OffY) ? NewTag
                                                                                                    : OldTag;
    };
    switch (D) {
      case tedRight:
        if (x <= C - B) return NewTag;
        return x <= C ? noise(x - (C - B + 1), y) : OldTag;
      case tedLeft:
        if (x >= W - 1 - C + B) return NewTag;
        return x >= W - 1 - C ? noise(x - (W - 1 - C), y) : OldTag;
      case tedDown:
        if (y <= C - B) return NewTag;
        return y <= C ? noise(y - (C - B + 1), x) : OldTag;
      default:
        if (y >= H - 1 - C + B) return NewTag;
        return y >= H - 1 - C ? noise(y - (H - 1 - C), x) : OldTag;
    }
  };
}

Picker PlainFrame(TTEEffectDirection D, int W, int H, int T, int C) {
  // Only the corner and centre wipes use the scaled sizes. The straight ones below move one line
  // per step and compare with C directly.
  const int x = Scaled(W, T, C), y = Scaled(H, T, C);
  auto in = [](int px, int py, int l, int t, int r, int b) { return px >= l && px < r && py >= t && py < b; };
  return [=](int px, int py) -> uint8_t {
    bool isNew = false;
    switch (D) {
      case tedRight: isNew = px < C; break;
      case tedLeft: isNew = px >= W - C; break;
      case tedDown: isNew = py < C; break;
      case tedUp: isNew = py >= H - C; break;
      case tedDownRight: isNew = in(px, py, 0, 0, x, y); break;
      case tedDownLeft: isNew = in(px, py, W - x, 0, W, y); break;
      case tedUpRight: isNew = in(px, py, 0, H - y, x, H); break;
      case tedUpLeft: isNew = in(px, py, W - x, H - y, W, H); break;
      // The old picture keeps a shrinking middle. Halving rounds down: x = 9 takes 4 columns from
      // either side, so columns 4 to 22 of 27 stay old.
      case tedIn: isNew = !in(px, py, x / 2, y / 2, W - x / 2, H - y / 2); break;
      default: {
        // Using l on both sides keeps the opening symmetrical, at the price of one extra column
        // when W - x is odd: for W = 27, x = 9 opens columns 9 to 17, but x = 10 opens 8 to 18.
        int l = (W - x) / 2, t = (H - y) / 2;
        isNew = in(px, py, l, t, W - l, H - t);
      }
    }
    return isNew ? NewTag : OldTag;
  };
}

// The area shows the coded picture that Pick names at every pixel.
std::string CheckArea(TBitmap* Shown, const Picker& Pick) {
  for (int y = 0; y < Shown->Height(); ++y)
    for (int x = 0; x < Shown->Width(); ++x) {
      // The pictures are coded by their full coordinates, so the area's corner is added. A pixel
      // from the right picture but the wrong place therefore fails too.
      TColor want = CodedColor(x + Area.Left, y + Area.Top, Pick(x, y));
      TColor got = testpics::PixelAt(Shown, x, y);
      if (got != want)
        return std::to_string(x) + "," + std::to_string(y) + ": got " + std::to_string(got) + " want " +
               std::to_string(want);
    }
  return {};
}

// The band as the seeded draws make it: true where black.
std::vector<std::vector<bool>> ExpectedBand(TTEEffectDirection D, int W, int H, int B) {
  bool across = D == tedRight || D == tedLeft;
  // The band is 75 pixels longer than the area, which leaves room for the window to start anywhere
  // from 0 to 74.
  int bw = across ? B : W + 75, bh = across ? H + 75 : B;
  std::vector<std::vector<bool>> black(static_cast<size_t>(bh), std::vector<bool>(static_cast<size_t>(bw)));
  RandSeed = 1642000;
  // The order of the draws is part of the pattern: one line through the thickness at a time, then
  // along its length. Swapping the loops would use the same numbers for other pixels.
  for (int j = 0; j < B; ++j) {
    int d = 100 * j / B;
    int t = (D == tedRight || D == tedDown) ? 100 - d : std::max(d, 1);
    for (int k = 0; k < (across ? bh : bw); ++k)
      if (Random(100) <= t) black[static_cast<size_t>(across ? k : j)][static_cast<size_t>(across ? j : k)] = true;
  }
  return black;
}

uint32_t SeedAfter(uint32_t Seed, int Draws) {
  RandSeed = Seed;
  // The range given to Random does not matter here, only the number of calls, as one call moves
  // the seed on once whatever its range.
  for (int i = 0; i < Draws; ++i) Random(2);
  return RandSeed;
}

struct WipeRun {
  testpics::AreaFrames Frames;
  std::vector<WipeProbe::Seen> Steps;
  int Total = 0;
};

class WipeFrames : public testing::Test {
 protected:
  WipeRun Run(WipeProbe& E, int Ms) {
    WipeRun r;
    E.Milliseconds = Ms;
    // The probe collects steps over all its runs, so the old count marks where this run's steps
    // begin.
    size_t before = E.Steps.size();
    r.Frames = testpics::RunToAreaFrames(E, stage.Image, Area, oldFull.get(), newFull.get(), 25);
    r.Steps.assign(E.Steps.begin() + static_cast<std::ptrdiff_t>(before), E.Steps.end());
    r.Total = E.Total;
    return r;
  }
  // Every frame as Frame(step) says, the last one all new.
  std::string Check(const WipeRun& R, const std::function<Picker(const WipeProbe::Seen&)>& Frame) {
    if (!R.Frames.Prepared) return "not prepared";
    if (!R.Frames.Outside.empty()) return "outside the area, " + R.Frames.Outside;
    // This check must precede the loop, which pairs frame i with step i, and it also guarantees a
    // last frame for the call to back().
    if (R.Frames.Areas.size() != R.Steps.size() + 1) return "frames and steps differ in number";
    for (size_t i = 0; i < R.Steps.size(); ++i) {
      std::string d = CheckArea(R.Frames.Areas[i].get(), Frame(R.Steps[i]));
      if (!d.empty()) return "step " + std::to_string(R.Steps[i].Step) + " of " + std::to_string(R.Total) + ": " + d;
    }
    std::string d = CheckArea(R.Frames.Areas.back().get(), [](int, int) { return NewTag; });
    return d.empty() ? "" : "last frame: " + d;
  }
  enginetest::Stage stage;
  std::unique_ptr<TBitmap> oldFull = testpics::Coded(40, 30, OldTag);
  std::unique_ptr<TBitmap> newFull = testpics::Coded(40, 30, NewTag);
};

// Supplies the pictures for calling the effect without a stage. The transition data is built on
// raw pointers to them, so this object must outlive what Data returns. The size given to Data need
// not match the 40 x 30 pictures; the step count test asks for 640 x 480.
struct Bitmaps {
  std::unique_ptr<TBitmap> Old = testpics::Coded(40, 30, 1);
  std::unique_ptr<TBitmap> New = testpics::Coded(40, 30, 2);
  std::unique_ptr<TBitmap> Work = testpics::Solid(40, 30, clBlack);
  std::unique_ptr<TBitmap> Target = testpics::Solid(40, 30, clBlack);
  std::unique_ptr<TTETransitionData> Data(int W, int H) {
    return std::make_unique<TTETransitionData>(W, H, Old.get(), New.get(), Work.get(), Target->Canvas(), pf32bit,
                                               false, 0, TTEFrameEvent(), nullptr);
  }
};

}  // namespace

// Each straight direction, a line at a time and in strides: the band lies
// against the new part, stays BandWidth lines wide and mixes by the noise
// window of the step.
TEST_F(WipeFrames, BandFramesFollowTheNoiseWindow) {
  const int W = Area.Width(), H = Area.Height(), B = 8;
  for (TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp})
    for (int ms : {0, 250}) {
      WipeProbe e;
      e.SetDirection(d);
      e.SetBandWidth(B);
      WipeRun r = Run(e, ms);
      ASSERT_NE(e.Band(), nullptr);
      // The run is longer than the area by the band's width, so that the band can leave it
      // completely: rightward at the last step, C = W + B - 1, the new part already reaches column
      // W - 1.
      EXPECT_EQ(r.Total, ((d == tedRight || d == tedLeft) ? W : H) + B);
      EXPECT_EQ(Check(r, [&](const WipeProbe::Seen& s) {
                  return BandFrame(d, W, H, B, s.Step, s.OffsetX, s.OffsetY, e.Band());
                }),
                "")
          << "direction " << int(d) << ", " << ms << " ms";
      bool strides = false;
      for (size_t i = 1; i < r.Steps.size(); ++i) strides |= r.Steps[i].Step - r.Steps[i - 1].Step > 1;
      // Confirms that the two durations test different things: 0 ms visits the steps one by one,
      // while 250 ms must skip some.
      EXPECT_EQ(strides, ms > 0);
      // The window moves along the band only, within its slack.
      for (const auto& s : r.Steps) {
        // For a sideways wipe the band stands upright, so its window slides in y; for a vertical
        // wipe it slides in x.
        int along = (d == tedRight || d == tedLeft) ? s.OffsetY : s.OffsetX;
        int other = (d == tedRight || d == tedLeft) ? s.OffsetX : s.OffsetY;
        EXPECT_EQ(other, 0);
        EXPECT_TRUE(along >= 0 && along < 75);
      }
    }
}

// A hostile show's band: the pass mixes over at most the longer side of the
// area, so the band bitmap stays small; the frames are those of a band that
// wide (a wider one would only spread the noise thinner).
TEST_F(WipeFrames, HugeBandIsCappedAtTheLongerSide) {
  // The longer side is 27 here, for the upward wipe too, although that one only travels 19 rows.
  const int W = Area.Width(), H = Area.Height(), cap = std::max(W, H);
  // The second value is the largest 32-bit int, so adding the area's size to it before the cap
  // would overflow.
  for (int stored : {100000000, 2147483647})
    for (TTEEffectDirection d : {tedRight, tedUp}) {
      WipeProbe e;
      e.SetDirection(d);
      e.SetBandWidth(stored);
      WipeRun r;
      ASSERT_NO_THROW(r = Run(e, 250));
      // The property still reads back the stored number; the cap only affects the pass.
      EXPECT_EQ(e.BandWidth(), stored);
      ASSERT_NE(e.Band(), nullptr);
      const bool across = d == tedRight;
      EXPECT_EQ(e.Band()->Width(), across ? cap : W + 75);
      EXPECT_EQ(e.Band()->Height(), across ? H + 75 : cap);
      // With the cap in place the totals stay small: 27 + 27 = 54 steps rightward and 19 + 27 = 46
      // upward.
      EXPECT_EQ(r.Total, (across ? W : H) + cap);
      EXPECT_EQ(Check(r, [&](const WipeProbe::Seen& s) {
                  return BandFrame(d, W, H, cap, s.Step, s.OffsetX, s.OffsetY, e.Band());
                }),
                "")
          << "band " << stored << ", direction " << int(d);
    }
}

TEST_F(WipeFrames, CornerCentreAndBandlessFramesRevealTheirRectangles) {
  const int W = Area.Width(), H = Area.Height();
  for (TTEEffectDirection d : {tedDownRight, tedDownLeft, tedUpRight, tedUpLeft, tedIn, tedOut, tedRight, tedUp})
    for (int ms : {0, 250}) {
      WipeProbe e;
      e.SetDirection(d);
      // Width 0 turns the band off for the two straight directions in the list; the others have
      // none anyway.
      e.SetBandWidth(0);
      WipeRun r = Run(e, ms);
      EXPECT_EQ(e.Band(), nullptr);
      EXPECT_EQ(Check(r, [&](const WipeProbe::Seen& s) { return PlainFrame(d, W, H, r.Total, s.Step); }), "")
          << "direction " << int(d) << ", " << ms << " ms";
    }
}

TEST(Wipe, NoiseBandIsTheSeededPattern) {
  Bitmaps b;
  for (TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp}) {
    WipeProbe e;
    e.SetDirection(d);
    e.SetBandWidth(10);
    auto data = b.Data(30, 20);
    // Asking for the total is enough to have the band built; no step needs to run.
    e.TotalFor(*data);
    auto want = ExpectedBand(d, 30, 20, 10);
    TBitmap* band = e.Band();
    ASSERT_NE(band, nullptr);
    // The sizes must match before the loops, which index the expected pattern by the bitmap's
    // coordinates.
    ASSERT_EQ(band->Height(), static_cast<int>(want.size()));
    ASSERT_EQ(band->Width(), static_cast<int>(want[0].size()));
    int wrong = 0;
    for (int y = 0; y < band->Height(); ++y)
      for (int x = 0; x < band->Width(); ++x)
        wrong += NoiseIsBlack(band, x, y) != want[static_cast<size_t>(y)][static_cast<size_t>(x)];
    EXPECT_EQ(wrong, 0) << "direction " << int(d);
  }
}

TEST(Wipe, StepCountsAndTheBandSize) {
  struct Case {
    TTEEffectDirection D;
    int Steps;
  } cases[] = {{tedRight, 690}, {tedUp, 530}, {tedDownRight, 1120}, {tedDownLeft, 640},
               {tedUpLeft, 640}, {tedIn, 320},  {tedOut, 320}};
  Bitmaps b;
  for (const Case& c : cases) {
    WipeProbe e;
    e.SetDirection(c.D);
    auto data = b.Data(640, 480);
    EXPECT_EQ(e.TotalFor(*data), c.Steps) << "direction " << int(c.D);
    if (c.D == tedRight) {
      ASSERT_NE(e.Band(), nullptr);
      EXPECT_EQ(e.Band()->Width(), 50);
      // 555 is the height of 480 plus the 75 pixels of slack.
      EXPECT_EQ(e.Band()->Height(), 555);
      bool allBlack = true;
      // Column 0 has threshold 100 and Random(100) yields at most 99, so no pixel of it can stay
      // white.
      for (int y = 0; y < 555; ++y) allBlack &= NoiseIsBlack(e.Band(), 0, y);
      EXPECT_TRUE(allBlack);  // the column next to the new part is all new picture
    }
  }
}

TEST(Wipe, OnlyStraightDirectionsHaveABand) {
  WipeProbe e;
  EXPECT_EQ(e.BandWidth(), 50);
  EXPECT_TRUE(e.NeedOldPicture());
  EXPECT_TRUE(e.NeedWorkBitmap());
  e.SetDirection(tedUpLeft);
  // The width reads as 0 for a corner wipe, and with no band to mix, neither the old picture nor
  // the work bitmap is asked for.
  EXPECT_EQ(e.BandWidth(), 0);
  EXPECT_FALSE(e.NeedOldPicture());
  EXPECT_FALSE(e.NeedWorkBitmap());
  e.SetDirection(tedLeft);
  // A negative width is read back as 0. The direction is straight again here, so the 0 comes from
  // the value and not from the direction.
  e.SetBandWidth(-5);
  EXPECT_EQ(e.BandWidth(), 0);
}

// The band is built once per size and direction, always from the same seed;
// after a run the generator stands where the band and the frames left it.
TEST_F(WipeFrames, BandIsKeptOrRebuiltFromTheSameSeed) {
  const int W = Area.Width(), H = Area.Height(), B = 8;
  // One draw per band pixel: 8 * (19 + 75) = 752.
  const uint32_t afterBand = SeedAfter(1642000, B * (H + 75));
  WipeProbe e;
  e.SetBandWidth(B);
  WipeRun first = Run(e, 0);
  EXPECT_EQ(e.SeedAfterInitialize.back(), afterBand);
  EXPECT_EQ(RandSeed, SeedAfter(1642000, B * (H + 75) + static_cast<int>(first.Steps.size())));

  RandSeed = 777;
  Run(e, 0);
  EXPECT_EQ(e.SeedAfterInitialize.back(), 777u);  // the same band again, no reseeding

  // A downward band lies flat, so its size and its draws differ: 8 * (27 + 75) = 816.
  e.SetDirection(tedDown);
  Run(e, 0);
  EXPECT_EQ(e.SeedAfterInitialize.back(), SeedAfter(1642000, B * (W + 75)));
  // Only the latest band is kept. Going back to the first direction therefore builds it anew,
  // which the seed shows.
  e.SetDirection(tedRight);
  Run(e, 0);
  EXPECT_EQ(e.SeedAfterInitialize.back(), afterBand);
  EXPECT_EQ(e.BandDirections, (std::vector<TTEEffectDirection>{tedRight, tedRight, tedDown, tedRight}));
}

TEST_F(WipeFrames, ReversedFirstPassRebuildsTheBand) {
  const int H = Area.Height(), B = 8;
  WipeProbe e;
  e.SetBandWidth(B);
  e.PassSetting = teTwoPasses;
  e.Pass2Options()->Reversed = true;
  Run(e, 0);
  // The first pass runs leftward and the second rightward. Their thresholds run in opposite
  // directions, so the second pass cannot use the first one's band.
  EXPECT_EQ(e.BandDirections, (std::vector<TTEEffectDirection>{tedLeft, tedRight}));
  EXPECT_EQ(e.SeedAfterInitialize.back(), SeedAfter(1642000, B * (H + 75)));
}

// On screen: the frames reach the render window through the work bitmap
// (with a band) or are drawn on it (without).
TEST(Wipe, OnScreenEveryStepShowsItsFrame) {
  const int W = Area.Width(), H = Area.Height();
  for (int band : {8, 0})
    for (TTEEffectDirection d : {tedLeft, tedUpRight}) {
      enginetest::Stage stage;
      WipeProbe e;
      e.SetDirection(d);
      e.SetBandWidth(band);
      auto newPic = testpics::Coded(40, 30, NewTag);
      std::string firstBad;
      // Before a step the window still shows the frame of the step before, so that is the one
      // compared. The first call has nothing to compare yet.
      e.BeforeStep = [&](int) {
        if (e.Steps.empty()) return;
        auto shown = testpics::Solid(W, H, clBlack);
        // Copies the window's pixels into a bitmap, which is what CheckArea reads.
        BitBlt(shown->Canvas()->Handle(), 0, 0, W, H, e.RenderWindow()->Canvas()->Handle(), 0, 0, SRCCOPY);
        const auto& s = e.Steps.back();
        // Asks the effect rather than the loop variable, because the corner wipe reads width 0
        // even when 8 was set.
        Picker want = e.BandWidth() > 0 ? BandFrame(d, W, H, band, s.Step, s.OffsetX, s.OffsetY, e.Band())
                                        : PlainFrame(d, W, H, e.Total, s.Step);
        std::string diff = CheckArea(shown.get(), want);
        if (firstBad.empty() && !diff.empty()) firstBad = "step " + std::to_string(s.Step) + ": " + diff;
      };
      ASSERT_TRUE(e.Prepare(stage.Image, Area));
      // The new picture is set after Prepare, so that the effect is already in place when the
      // image changes.
      stage.Image->Picture()->SetGraphic(newPic.get());
      e.Execute();
      // Without this, a run of one step or none would pass with nothing compared.
      EXPECT_GT(e.Steps.size(), 2u);
      EXPECT_EQ(firstBad, "") << "band " << band << " direction " << int(d);
    }
}

TEST(Wipe, AssignTakesTheBandWidthOfAStraightWipeOnly) {
  TWipeTransition fresh;
  EXPECT_EQ(fresh.Direction(), tedRight);
  TWipeTransition w;
  w.SetDirection(tedDown);
  w.SetBandWidth(20);
  // A copy takes the width as read, so none from a corner wipe.
  TWipeTransition copy, corner;
  copy.Assign(&w);
  EXPECT_EQ(copy.BandWidth(), 20);
  corner.SetDirection(tedDownLeft);
  corner.SetBandWidth(30);
  copy.Assign(&corner);
  // The copy took over the corner direction, where the width reads 0 in any case. Only a straight
  // direction shows that the 30 was not carried along.
  copy.SetDirection(tedRight);
  EXPECT_EQ(copy.BandWidth(), 0);
}
