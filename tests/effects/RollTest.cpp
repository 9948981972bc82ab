// The roll frame by frame on coordinate-coded pictures: the flat part shows
// the new picture in place, the roll the rolling picture mirrored (shaded
// line by line when the display allows), the rest the old picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "effects/teRender.h"
#include "effects/teRoll.h"
#include "tests/effects/EffectProbe.h"
#include "tests/effects/ScreenSteps.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/DeviceFormatOverride.h"
#include "tests/support/EffectFrames.h"

using namespace vcl;
using testpics::CodedColor;

namespace {

// A roll effect that keeps what each step was drawn with. RunAndCheck pairs entry i of Steps and
// Shades with frame i of the run, so the records must stay equally long.
class RollProbe : public EffectProbe<TRollTransition> {
 public:
  std::vector<int> Steps, Deltas;
  // The shade of roll line k (1 .. thickness) at each recorded step.
  std::vector<std::vector<int>> Shades;
  // One entry for each Initialized call; pfCustom and -1 stand for a pass without a work bitmap.
  std::vector<TPixelFormat> WorkFormats;
  std::vector<int> WorkWidths;

  // Capacity rather than size, so a large allocation still shows after the table has shrunk.
  size_t TableCapacity() const { return ShadeTable.capacity(); }
  // The table for a roll n lines thick, as a run of Size lines builds it.
  std::vector<int> TableAfter(std::initializer_list<int> Builds) {
    // No pass runs here, so the table is sized by hand: entries 1 to Size for the roll lines and a
    // zero entry on either side. No thickness in Builds may exceed Size.
    ShadeTable.assign(static_cast<size_t>(Size) + 2, 0);
    ShadeTableSize = 0;
    for (int n : Builds) BuildShadeTable(n);
    std::vector<int> out;
    // The low byte of an entry is read as signed, so 0x92 comes back as -110. The loop goes one
    // past the thickness to take in the closing zero entry.
    for (int k = 0; k <= ShadeTableSize + 1; ++k) out.push_back(static_cast<int8_t>(ShadeTable[k] & 0xFF));
    return out;
  }

 protected:
  void Initialized(TTETransitionData& Data) override {
    WorkFormats.push_back(Data.WorkBitmap ? Data.WorkBitmap->PixelFormat() : pfCustom);
    WorkWidths.push_back(Data.WorkBitmap ? Data.WorkBitmap->Width() : -1);
  }
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override {
    // The step is drawn before the table is copied, so the copy holds the shades that go with this
    // frame.
    EffectProbe<TRollTransition>::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
    Steps.push_back(CurrentStep);
    Deltas.push_back(StepDelta);
    std::vector<int> s;
    // Without shading an empty list is stored. Expected takes that as "leave the colours alone",
    // and Shades keeps pace with Steps.
    if (UsesShading())
      for (int k = 0; k <= ShadeTableSize + 1; ++k) s.push_back(static_cast<int8_t>(ShadeTable[k] & 0xFF));
    Shades.push_back(s);
  }
};

// The sides differ, so mixing up width and height gives a wrong step total: 22 for a horizontal
// roll, 14 for a vertical one.
const TRect Area = Rect(5, 4, 26, 17);  // 21 x 13
constexpr uint8_t OldTag = 1, NewTag = 2;

bool Horizontal(TTEEffectDirection D) { return D == tedRight || D == tedLeft; }
bool FromLow(TTEEffectDirection D) { return D == tedRight || D == tedDown; }

TTEEffectDirection Mirror(TTEEffectDirection D) {
  switch (D) {
    case tedRight: return tedLeft;
    case tedLeft: return tedRight;
    case tedDown: return tedUp;
    default: return tedDown;
  }
}

// Where line u of the area comes from after step c, and which roll line it
// is (0: not in the roll).
struct Source {
  // Line is the coordinate along the movement to read from the picture that New selects. RollLine
  // counts from 1 at the roll's low edge, whichever way the roll moves.
  bool New;
  int Line;
  int RollLine;
};

// The model works on one axis only: u and the result are columns for a horizontal roll and rows
// for a vertical one. L is the length of the movement, and at step L no roll is left when
// unrolling.
Source SourceOf(TTEEffectDirection D, bool Unrolling, int Size, int c, int u) {
  const int W = Area.Width(), H = Area.Height(), L = Horizontal(D) ? W : H, T = L + 1;
  if (Unrolling) {
    if (FromLow(D)) {
      const int s = L - c < Size ? L - c : Size;
      if (u < c - s) return {true, u, 0};
      if (u < c) return {true, 2 * c - 1 - u, u - (c - s) + 1};
      return {false, u, 0};
    }
    const int s = T - c < Size ? T - c - 1 : Size;
    if (u >= L - c + s) return {true, u, 0};
    if (u >= L - c) return {true, 2 * L - 2 * c - u, u - (L - c) + 1};
    return {false, u, 0};
  }
  // Rolling up starts with no roll and gains a line per step until Size is reached. Comparing
  // instead of adding to Size keeps the largest int from overflowing.
  const int s = std::min(c, Size);
  if (FromLow(D)) {
    if (u < c) return {true, u, 0};
    if (u < c + s) return {false, 2 * c - u, u - c + 1};
    return {false, u, 0};
  }
  if (u >= L - c) return {true, u, 0};
  if (u >= L - c - s) return {false, 2 * L - 2 * c - 1 - u, u - (L - c - s) + 1};
  return {false, u, 0};
}

// Each of the three colour bytes is shifted and clamped by itself, so nothing carries into its
// neighbour: 250 + 37 gives 255, 30 - 37 gives 0. The top byte stays 0, as in the masked pixel it
// is compared with.
TColor Shaded(TColor C, int Shade) {
  uint32_t out = 0;
  for (int j = 0; j < 3; ++j) {
    int b = static_cast<int>((C >> (8 * j)) & 0xFF) + Shade;
    out |= static_cast<uint32_t>(std::clamp(b, 0, 255)) << (8 * j);
  }
  return static_cast<TColor>(out);
}

// The pixel (x, y) of the area after step c; Shades as the step had them
// (empty: no shading).
TColor Expected(TTEEffectDirection D, bool Unrolling, int Size, int c, int x, int y, const std::vector<int>& Shades) {
  const bool h = Horizontal(D);
  const Source s = SourceOf(D, Unrolling, Size, c, h ? x : y);
  // Only the coordinate along the movement is remapped; the other passes through.
  const int px = h ? s.Line : x, py = h ? y : s.Line;
  // The colours code positions in the whole picture, so the area's corner is added back.
  TColor color = CodedColor(Area.Left + px, Area.Top + py, s.New ? NewTag : OldTag);
  // at() throws when the model's roll is thicker than the recorded table, so a wrong thickness
  // cannot pass by reading past the end.
  if (s.RollLine > 0 && !Shades.empty()) color = Shaded(color, Shades.at(static_cast<size_t>(s.RollLine)));
  return color;
}

// Answers an empty string when the whole frame agrees, otherwise the first pixel that differs, in
// coordinates relative to the area.
std::string CheckArea(TBitmap* Frame, TTEEffectDirection D, bool Unrolling, int Size, int c,
                      const std::vector<int>& Shades) {
  for (int y = 0; y < Area.Height(); ++y)
    for (int x = 0; x < Area.Width(); ++x) {
      const TColor got = testpics::PixelAt(Frame, x, y) & 0xFFFFFF;
      const TColor want = Expected(D, Unrolling, Size, c, x, y, Shades);
      if (got != want)
        return "step " + std::to_string(c) + " at " + std::to_string(x) + "," + std::to_string(y) + ": got " +
               std::to_string(got) + ", want " + std::to_string(want);
    }
  return {};
}

// Ms 0 draws the steps one by one; a longer time paces the run, so steps are skipped.
struct RunCase {
  TTEEffectDirection Direction;
  bool Unroll, Reversed;
  int Size, Ms;
};

// Runs one case to frames and checks every frame against the model.
void RunAndCheck(const RunCase& k, bool ExpectShading) {
  SCOPED_TRACE(testing::Message() << "direction " << int(k.Direction) << " unroll " << k.Unroll << " reversed "
                                  << k.Reversed << " size " << k.Size << " ms " << k.Ms);
  // The pictures are larger than the area, which leaves a border where stray drawing can be
  // noticed.
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  enginetest::Stage stage;
  RollProbe e;
  e.SetDirection(k.Direction);
  e.Unroll = k.Unroll;
  e.Reversed = k.Reversed;
  e.Size = k.Size;
  e.Milliseconds = k.Ms;
  ASSERT_EQ(e.UsesShading(), ExpectShading);
  auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
  ASSERT_TRUE(r.Prepared);
  EXPECT_EQ(r.Outside, "");
  // Reversing mirrors the direction and also swaps unrolling with rolling up. A reversed unroll
  // upwards is checked as a roll-up downwards.
  const TTEEffectDirection used = k.Reversed ? Mirror(k.Direction) : k.Direction;
  const bool unrolling = k.Unroll != k.Reversed;
  // One more than the movement is long: the steps run from 1 to Total - 1, and the last of them
  // covers the full length.
  EXPECT_EQ(e.Total, (Horizontal(used) ? Area.Width() : Area.Height()) + 1);
  // The extra frame is the finished picture after the last step. The loop below relies on this
  // count for its indexes.
  ASSERT_EQ(r.Areas.size(), e.Steps.size() + 1);
  if (k.Ms == 0) {
    EXPECT_EQ(static_cast<int>(e.Steps.size()), e.Total - 1);
  } else {
    // At least one stride longer than 1 must occur, or the paced run would prove nothing about
    // skipped steps.
    bool skipped = false;
    for (int d : e.Deltas) skipped = skipped || d > 1;
    EXPECT_TRUE(skipped);
  }
  // The model gets the size as it was set, uncapped, and the step numbers really drawn. ASSERT
  // stops at the first bad frame.
  for (size_t i = 0; i < e.Steps.size(); ++i)
    ASSERT_EQ(CheckArea(r.Areas[i].get(), used, unrolling, k.Size, e.Steps[i], e.Shades[i]), "");
  EXPECT_EQ(testpics::FirstDifference(r.Areas.back().get(), testpics::Crop(newFull.get(), Area).get()), "");
}

}  // namespace

// Four directions, unrolling or not, reversed or not, two sizes and two paces make 64 runs.
TEST(Roll, EveryDirectionUnrollsOrRollsUpWithTheMirroredBand) {
  testpics::DeviceFormatOverride noMMX(false);  // unshaded: every pixel is a copy
  for (TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp})
    for (bool unroll : {true, false})
      for (bool reversed : {false, true})
        // 5: a roll that grows, then thins near the end; 40: thicker than the area.
        for (int size : {5, 40})
          for (int ms : {0, 400}) RunAndCheck({d, unroll, reversed, size, ms}, false);
}

// A hostile show's size: the roll can never show more lines than the
// movement is long, so frames stay those of the uncapped model, and the
// table is held to the area instead of Size + 2 entries.
TEST(Roll, HugeSizeDrawsTheSameFramesWithATableTheSizeOfTheArea) {
  // The second value is the largest int, so even Size + 1 no longer fits.
  for (int size : {100000000, 2147483647}) {
    {
      // The override ends with this block, so the runs after it are shaded again.
      testpics::DeviceFormatOverride noMMX(false);
      for (TTEEffectDirection d : {tedRight, tedUp})
        for (bool unroll : {true, false}) RunAndCheck({d, unroll, false, size, 0}, false);
    }
    for (TTEEffectDirection d : {tedLeft, tedDown}) RunAndCheck({d, true, false, size, 400}, true);

    RollProbe e;
    e.Size = size;
    size_t largest = 0;
    // The capacity is sampled as each step begins, while the pass still holds its table.
    e.BeforeStep = [&](int) { largest = std::max(largest, e.TableCapacity()); };
    auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
    enginetest::Stage stage;
    auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
    ASSERT_TRUE(r.Prepared);
    // Without this the upper bound would also hold if no table had been made.
    EXPECT_GT(largest, 0u);
    // For this area that is 21 + 2, or 23 entries at most.
    EXPECT_LE(largest, static_cast<size_t>(std::max(Area.Width(), Area.Height())) + 2);
    EXPECT_EQ(e.Size, size);  // the stored size is left as it was set
  }
}

TEST(Roll, ShadesEachRollLineByItsEntry) {
  // The shaded runs need both MMX and a display of 15 to 32 bits; otherwise the effect would run
  // unshaded and the model's expectation would not apply.
  ASSERT_TRUE(HasMMX);
  const TPixelFormat f = DevicePixelFormat();
  ASSERT_TRUE(f >= pf15bit && f <= pf32bit);
  for (TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp})
    for (bool unroll : {true, false}) RunAndCheck({d, unroll, false, 8, 0}, true);
  // A paced run, reversed to roll up downwards, where the table has to be right although steps
  // were skipped.
  RunAndCheck({tedUp, true, true, 6, 400}, true);
}

TEST(Roll, FullThicknessShadeProfileIsDarkAtTheEdgesAndBrightInTheMiddle) {
  // The steps of a Size 8 run whose roll is 8 lines thick carry this profile.
  RollProbe e;
  e.Size = 8;
  e.SetDirection(tedRight);
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  enginetest::Stage stage;
  auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
  ASSERT_TRUE(r.Prepared);
  // Entries 0 and 9 lie outside the roll and stay 0; the eight between are its lines.
  const std::vector<int> eight{0, -110, -37, 37, 110, 110, 37, -37, -110, 0};
  int full = 0;
  for (size_t i = 0; i < e.Steps.size(); ++i)
    if (Area.Width() - e.Steps[i] >= 8) {
      EXPECT_EQ(e.Shades[i], eight) << "step " << e.Steps[i];
      ++full;
    }
  // Steps 1 to 13 leave 8 lines or more of the 21, so the profile is due 13 times. The count also
  // shows that the comparison took place.
  EXPECT_EQ(full, Area.Width() - 8);
}

// From three lines up, each half is an even ramp between -110 and 110, rounded. Thickness 8 has
// four lines a half, so steps of 220 / 3: -110, -37, 37, 110. One line is simply 110, and two
// lines are -110 and 110, without the symmetry of the rest.
TEST(Roll, ShadeTableFollowsTheProfileForEveryThickness) {
  RollProbe e;
  // TableAfter makes Size + 2 entries, so this must not be below the largest thickness built here,
  // 60.
  e.Size = 60;
  struct Case {
    std::initializer_list<int> Builds;
    std::vector<int> Want;  // entries 0 .. n + 1
  } cases[] = {
      {{1}, {0, 110, 0}},
      {{2}, {0, -110, 110, 0}},
      {{3}, {0, -110, 110, -110, 0}},
      {{4}, {0, -110, 110, 110, -110, 0}},
      {{5}, {0, -110, 0, 110, 0, -110, 0}},
      {{6}, {0, -110, 0, 110, 110, 0, -110, 0}},
      {{7}, {0, -110, -37, 37, 110, 37, -37, -110, 0}},
      {{8}, {0, -110, -37, 37, 110, 110, 37, -37, -110, 0}},
      {{13}, {0, -110, -73, -37, 0, 37, 73, 110, 73, 37, 0, -37, -73, -110, 0}},
      // Thinning from a thicker roll leaves nothing of it behind.
      {{13, 8}, {0, -110, -37, 37, 110, 110, 37, -37, -110, 0}},
      {{60, 5}, {0, -110, 0, 110, 0, -110, 0}},
  };
  for (const Case& k : cases) EXPECT_EQ(e.TableAfter(k.Builds), k.Want) << k.Want.size();
  std::vector<int> sixty = e.TableAfter({60});
  ASSERT_EQ(sixty.size(), 62u);
  // Thirty lines a half give steps of 220 / 29, about 7.59, hence the uneven gaps of 8 and 7 after
  // rounding.
  EXPECT_EQ(std::vector<int>(sixty.begin(), sixty.begin() + 7), (std::vector<int>{0, -110, -102, -95, -87, -80, -72}));
  for (int k = 1; k <= 60; ++k) EXPECT_EQ(sixty[k], sixty[61 - k]) << k;  // symmetric
  EXPECT_EQ(sixty[30], 110);
  EXPECT_EQ(sixty[31], 110);
  EXPECT_EQ(sixty[61], 0);
}

TEST(Roll, ShadingHoldsBytesWithinRangeAndBothWaysAgree) {
  // The documented cases: -110 turns 100 into 0 and 200 into 90, +110 turns 200 into 255.
  struct Case {
    uint8_t Byte;
    int Shade;
    uint8_t Want;
  } cases[] = {{100, -110, 0}, {200, -110, 90}, {200, 110, 255}, {10, 110, 120}, {0, 0, 0}, {255, -1, 254}};
  for (const Case& k : cases)
    for (auto shade : {ShadePixelsScalar, ShadePixelsMMX}) {
      // Four equal bytes show that the fourth byte of a pixel is shaded like the colours.
      uint8_t px[4] = {k.Byte, k.Byte, k.Byte, k.Byte};
      const uint32_t s = ShadeWord(k.Shade);
      shade(px, 1, &s, 0);
      for (uint8_t b : px) EXPECT_EQ(b, k.Want) << int(k.Byte) << " " << k.Shade;
    }
  // Both ways over random pixels, odd and even counts, one shade and a shade per pixel.
  std::mt19937 rng(7);
  // An MMX register holds two 32-bit pixels, so odd counts exercise the single pixel left over.
  for (int count : {1, 2, 3, 8, 13, 64})
    for (int step : {0, 1}) {
      std::vector<uint8_t> a(static_cast<size_t>(count) * 4);
      for (auto& b : a) b = static_cast<uint8_t>(rng());
      std::vector<uint32_t> shades(static_cast<size_t>(count));
      // Gives shades from -110 to 110, the range the table uses. The fixed seed repeats the same
      // data in each run.
      for (auto& s : shades) s = ShadeWord(static_cast<int>(rng() % 221) - 110);
      // Both routines work in place, so the second needs its own copy from before the first ran.
      std::vector<uint8_t> b = a;
      ShadePixelsScalar(a.data(), count, shades.data(), step);
      ShadePixelsMMX(b.data(), count, shades.data(), step);
      EXPECT_EQ(a, b) << count << " " << step;
    }
}

TEST(Roll, PixelFormatAndWidthFollowTheShading) {
  RollProbe e;
  // With shading the width is rounded up, 21 to 24, and a width that already fits stays. Without
  // shading it is taken as it is.
  EXPECT_EQ(e.GetBitmapsWidth(21), 24);
  EXPECT_EQ(e.GetBitmapsWidth(24), 24);
  EXPECT_EQ(e.GetPixelFormat(), pf32bit);
  e.Use3D = false;
  EXPECT_FALSE(e.UsesShading());
  EXPECT_EQ(e.GetBitmapsWidth(21), 21);
  EXPECT_EQ(e.GetPixelFormat(), DevicePixelFormat());
  e.Use3D = true;
  {
    testpics::DeviceFormatOverride palette(8, pf8bit);
    EXPECT_FALSE(e.UsesShading());
    EXPECT_EQ(e.GetPixelFormat(), pf8bit);
    EXPECT_EQ(e.GetBitmapsWidth(21), 21);
  }
  {
    // A 16-bit display still gets shading, but the bitmaps are 32-bit rather than in the display's
    // own format.
    testpics::DeviceFormatOverride highColor(16, pf16bit);
    EXPECT_TRUE(e.UsesShading());
    EXPECT_EQ(e.GetPixelFormat(), pf32bit);
  }
  {
    testpics::DeviceFormatOverride noMMX(false);
    EXPECT_FALSE(e.UsesShading());
    EXPECT_EQ(e.GetBitmapsWidth(21), 21);
  }
  // The pass's work bitmap is made to match.
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  enginetest::Stage stage;
  auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
  ASSERT_TRUE(r.Prepared);
  // One pass means one Initialized call, so entry 0 below is that pass's bitmap.
  ASSERT_EQ(e.WorkFormats.size(), 1u);
  EXPECT_EQ(e.WorkFormats[0], pf32bit);
  EXPECT_EQ(e.WorkWidths[0], 24);
}

TEST(Roll, OnScreenOnlyTheChangedBandIsPainted) {
  // The work bitmap starts blank on screen: whatever the frame's update
  // rectangle left out would show black instead of the old picture.
  testpics::DeviceFormatOverride noMMX(false);
  for (bool unroll : {true, false}) {
    SCOPED_TRACE(unroll);
    enginetest::Stage stage;  // the image shows the coded picture of tag 1
    RollProbe e;
    e.SetDirection(tedLeft);
    e.Unroll = unroll;
    e.Size = 5;
    auto pic = testpics::Coded(40, 30, NewTag);
    // The roll moves sideways, so each column is sampled, but only rows 1, 6 and 11. The empty
    // list passed to Expected means unshaded.
    EXPECT_EQ(testpics::CheckScreenSteps(e, stage, Area, pic.get(), 1, 5,
                                         [&](int Step, int x, int y) {
                                           return Expected(tedLeft, unroll, 5, Step, x, y, {});
                                         }),
              "");
    // One step per column shows that none was skipped and the screen was compared throughout.
    EXPECT_EQ(static_cast<int>(e.Steps.size()), Area.Width());
  }
}

TEST(Roll, DefaultsAndCopies) {
  TRollTransition e;
  EXPECT_EQ(e.Direction(), tedDown);
  EXPECT_EQ(e.Size, 60);
  EXPECT_TRUE(e.Use3D);
  EXPECT_TRUE(e.Unroll);
  EXPECT_EQ(e.GetDescription(), "Roll");
  EXPECT_EQ(e.GetEditorClassName(), "TRollTransitionEditor");
  EXPECT_TRUE(e.NeedWorkBitmap());
  for (TTEEffectDirection d : {tedDownRight, tedUpLeft, tedIn, tedOut, tedNone}) {
    e.SetDirection(d);
    EXPECT_EQ(e.Direction(), tedDown) << int(d);
  }
  // Reversed swaps unrolling and rolling up.
  EXPECT_TRUE(e.IsUnrolling());
  e.Reversed = true;
  EXPECT_FALSE(e.IsUnrolling());
  e.Unroll = false;
  EXPECT_TRUE(e.IsUnrolling());

  TRollTransition src;
  src.Size = 17;
  src.Use3D = false;
  src.Unroll = false;
  src.SetDirection(tedLeft);
  TRollTransition copy;
  copy.Assign(&src);
  EXPECT_EQ(copy.Size, 17);
  EXPECT_FALSE(copy.Use3D);
  EXPECT_FALSE(copy.Unroll);
  EXPECT_EQ(copy.Direction(), tedLeft);
}
