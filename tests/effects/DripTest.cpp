// The drip frame by frame on coordinate-coded pictures: after step c a strip
// c thick at the starting edge shows the new picture in place and the rest
// the boundary line of the new picture, smeared.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/teDrip.h"
#include "effects/teRender.h"
#include "tests/effects/EffectProbe.h"
#include "tests/effects/ScreenSteps.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/DeviceFormatOverride.h"
#include "tests/support/EffectFrames.h"

using namespace vcl;
using testpics::CodedColor;

namespace {

// Sits on top of EffectProbe and records what the checks need from a run: the step numbers and
// their deltas, whether a work bitmap was supplied, and the canvas's stretch mode before, during
// and after the pass. Steps and Deltas grow in pairs, so index i in both describes the same drawn
// step.
class DripProbe : public EffectProbe<TDripTransition> {
 public:
  std::vector<int> Steps, Deltas;
  // The -1 marks a hook that never ran, since GetStretchBltMode returns 0 on failure and positive
  // values otherwise.
  int ModeBefore = -1, ModeDuring = -1, ModeAfter = -1;
  bool HadWorkBitmap = false;
  TPixelFormat WorkFormat = pfCustom;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override {
    // A mode the effect never sets, so that putting it back shows.
    SetStretchBltMode(Data.GetCanvas()->Handle(), HALFTONE);
    ModeBefore = GetStretchBltMode(Data.GetCanvas()->Handle());
    // Read before the base Initialize, so it tells what the effect was handed rather than anything
    // set up during its own initialization.
    HadWorkBitmap = Data.WorkBitmap != nullptr;
    if (Data.WorkBitmap) WorkFormat = Data.WorkBitmap->PixelFormat();
    EffectProbe<TDripTransition>::Initialize(Data, TotalSteps);
  }
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override {
    EffectProbe<TDripTransition>::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
    Steps.push_back(CurrentStep);
    Deltas.push_back(StepDelta);
    ModeDuring = GetStretchBltMode(Data.GetCanvas()->Handle());
  }
  void Finalize(TTETransitionData& Data) override {
    // The base must finish first; reading the mode any earlier would miss the restoring of it.
    EffectProbe<TDripTransition>::Finalize(Data);
    ModeAfter = GetStretchBltMode(Data.GetCanvas()->Handle());
  }
};

// The offset from the image's corner is not zero and differs in x and y, so mixing up area and
// image coordinates shows as a wrong colour.
const TRect Area = Rect(5, 4, 26, 17);  // 21 x 13
constexpr uint8_t OldTag = 1, NewTag = 2;

TTEEffectDirection Mirror(TTEEffectDirection D) {
  switch (D) {
    case tedRight: return tedLeft;
    case tedLeft: return tedRight;
    case tedDown: return tedUp;
    default: return tedDown;
  }
}

// The pixel (x, y) of the area after step c reached by a step of d.
TColor Expected(TTEEffectDirection D, int c, int d, int x, int y) {
  const int W = Area.Width(), H = Area.Height();
  auto newAt = [](int nx, int ny) { return CodedColor(Area.Left + nx, Area.Top + ny, NewTag); };
  switch (D) {
    case tedRight: return x >= W - c ? newAt(x, y) : newAt(W - c, y);
    case tedLeft: return x < c ? newAt(x, y) : newAt(c - d, y);
    case tedDown: return y >= H - c ? newAt(x, y) : newAt(x, H - c);
    default: return y < c ? newAt(x, y) : newAt(x, c - d);  // tedUp
  }
}

// Returns the first mismatch in row order, or an empty string when the frame matches. The mask
// drops the top byte of the pixel read, leaving the three colour channels to compare.
std::string CheckArea(TBitmap* Frame, TTEEffectDirection D, int c, int d) {
  for (int y = 0; y < Area.Height(); ++y)
    for (int x = 0; x < Area.Width(); ++x)
      if ((testpics::PixelAt(Frame, x, y) & 0xFFFFFF) != Expected(D, c, d, x, y))
        return "step " + std::to_string(c) + " at " + std::to_string(x) + "," + std::to_string(y);
  return {};
}

// An ASSERT here leaves only this function, so the caller's loop still goes on to the next
// combination.
void RunAndCheck(TTEEffectDirection D, bool Reversed, int Ms) {
  SCOPED_TRACE(testing::Message() << "direction " << int(D) << " reversed " << Reversed << " ms " << Ms);
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  enginetest::Stage stage;
  DripProbe e;
  e.SetDirection(D);
  e.Reversed = Reversed;
  e.Milliseconds = Ms;
  auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
  ASSERT_TRUE(r.Prepared);
  EXPECT_EQ(r.Outside, "");
  // A reversed run must look exactly like a plain run in the opposite direction, so all
  // expectations below use the mirrored one.
  const TTEEffectDirection used = Reversed ? Mirror(D) : D;
  const bool horizontal = used == tedRight || used == tedLeft;
  EXPECT_EQ(e.HadWorkBitmap, !horizontal);
  EXPECT_EQ(e.Total, horizontal ? Area.Width() : Area.Height());
  // There is one frame more than recorded steps, because the finished picture comes without a
  // RenderStep call. This also keeps the index into Areas in range below.
  ASSERT_EQ(r.Areas.size(), e.Steps.size() + 1);
  if (Ms == 0) {
    // With no duration every step but the last is drawn: 20 for the width of 21, 12 for the height
    // of 13.
    EXPECT_EQ(static_cast<int>(e.Steps.size()), e.Total - 1);
  } else {
    // A timed run must jump over steps somewhere, otherwise the deltas above 1 that move the
    // smeared line for left and up would go untested.
    bool skipped = false;
    for (int d : e.Deltas) skipped = skipped || d > 1;
    EXPECT_TRUE(skipped);
  }
  for (size_t i = 0; i < e.Steps.size(); ++i)
    ASSERT_EQ(CheckArea(r.Areas[i].get(), used, e.Steps[i], e.Deltas[i]), "");
  EXPECT_EQ(testpics::FirstDifference(r.Areas.back().get(), testpics::Crop(newFull.get(), Area).get()), "");
  // The canvas gets its stretch mode back.
  EXPECT_EQ(e.ModeBefore, HALFTONE);
  EXPECT_EQ(e.ModeDuring, COLORONCOLOR);
  EXPECT_EQ(e.ModeAfter, HALFTONE);
}

}  // namespace

TEST(Drip, EveryDirectionUncoversTheNewPictureAndSmearsItsBoundaryLine) {
  for (TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp})
    for (bool reversed : {false, true})
      for (int ms : {0, 400}) RunAndCheck(d, reversed, ms);
}

TEST(Drip, RowsOfPaddedPixelFormatsAreCopiedWhole) {
  // 21 pixels of 24 bits are 63 bytes, padded to 64 in the DIB.
  testpics::DeviceFormatOverride trueColor(24, pf24bit);
  // Only the vertical directions get a work bitmap, so only they are run here.
  for (TTEEffectDirection d : {tedDown, tedUp}) {
    SCOPED_TRACE(int(d));
    auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
    enginetest::Stage stage;
    DripProbe e;
    e.SetDirection(d);
    auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
    ASSERT_TRUE(r.Prepared);
    // Without this the test could pass on a format whose rows need no padding.
    EXPECT_EQ(e.WorkFormat, pf24bit);
    // The delta is given as 1, so this expects a run with Milliseconds left alone to go step by
    // step.
    for (size_t i = 0; i < e.Steps.size(); ++i) ASSERT_EQ(CheckArea(r.Areas[i].get(), d, e.Steps[i], 1), "");
  }
}

TEST(Drip, OnScreenEachFrameReachesTheArea) {
  for (TTEEffectDirection d : {tedLeft, tedUp}) {
    SCOPED_TRACE(int(d));
    enginetest::Stage stage;  // the image shows the coded picture of tag 1
    DripProbe e;
    e.SetDirection(d);
    auto pic = testpics::Coded(40, 30, NewTag);
    EXPECT_EQ(testpics::CheckScreenSteps(e, stage, Area, pic.get(), 2, 3,
                                         [&](int Step, int x, int y) { return Expected(d, Step, 1, x, y); }),
              "");
    // Guards against a run that draws hardly any steps and so has next to nothing to compare; the
    // totals are 21 for left and 13 for up.
    EXPECT_GT(static_cast<int>(e.Steps.size()), 5);
  }
}

TEST(Drip, WideAreasSmearTheColumnAsTheStretchDoes) {
  // 97 x 41, odd and wider than 64 pixels: the smear doubles over many
  // widths. Composed frames smear in the frame itself, the screen through a
  // bitmap of its own; a 16-bit display converts the column once.
  const TRect wide = Rect(7, 5, 104, 46);
  const int W = wide.Width(), H = wide.Height();
  auto oldFull = testpics::Coded(120, 60, OldTag), newFull = testpics::Coded(120, 60, NewTag);
  struct Case {
    TPixelFormat Format;
    bool OnScreen;
  } cases[] = {{pf32bit, false}, {pf16bit, false}, {pf32bit, true}};
  for (const Case& c : cases)
    for (TTEEffectDirection d : {tedLeft, tedRight}) {
      SCOPED_TRACE(testing::Message() << "format " << int(c.Format) << (c.OnScreen ? " on screen" : "")
                                      << " direction " << int(d));
      testpics::DeviceFormatOverride display(c.Format == pf16bit ? 16 : 32, c.Format);
      // The new picture as the display shows it.
      TBitmap narrow;
      SetupBitmap(&narrow, nullptr, 120, 60, c.Format);
      // Copying into the display's format rounds the colours as 16 bits require, so the expected
      // pixels carry the same loss as the frames.
      BitBlt(narrow.Canvas()->Handle(), 0, 0, 120, 60, newFull->Canvas()->Handle(), 0, 0, SRCCOPY);
      auto seen = testpics::Crop(&narrow, Rect(0, 0, 120, 60));
      auto n = [&](int x, int y) { return testpics::PixelAt(seen.get(), wide.Left + x, wide.Top + y); };
      enginetest::Stage stage;
      // The area reaches to x = 104 and y = 46, beyond the 40 x 30 image used elsewhere, so form
      // and image are enlarged first.
      stage.Form->SetBounds(100, 100, 140, 80);
      stage.Image->SetBounds(10, 8, 120, 60);
      DripProbe e;
      e.SetDirection(d);
      e.Milliseconds = 300;
      // The area after step Step, reached by a step of Delta.
      auto want = [&](int Step, int Delta, int x, int y) {
        if (d == tedRight) return x >= W - Step ? n(x, y) : n(W - Step, y);
        return x < Step ? n(x, y) : n(Step - Delta, y);
      };
      if (c.OnScreen) {
        EXPECT_EQ(testpics::CheckScreenSteps(e, stage, wide, newFull.get(), 3, 2,
                                             [&](int Step, int x, int y) {
                                               // The callback gets only the step number, so the
                                               // delta is looked up in the probe's records. These
                                               // are filled after the step is drawn; for a step not
                                               // yet recorded, at() throws instead of reading past
                                               // the end.
                                               size_t i = 0;
                                               while (i < e.Steps.size() && e.Steps[i] != Step) ++i;
                                               return want(Step, e.Deltas.at(i), x, y);
                                             }),
                  "");
        EXPECT_GT(static_cast<int>(e.Steps.size()), 3);
        continue;
      }
      auto r = testpics::RunToAreaFrames(e, stage.Image, wide, oldFull.get(), newFull.get(), 25);
      ASSERT_TRUE(r.Prepared);
      ASSERT_EQ(r.Areas.size(), e.Steps.size() + 1);
      std::string wrong;
      for (size_t i = 0; i < e.Steps.size() && wrong.empty(); ++i)
        for (int y = 0; y < H && wrong.empty(); ++y)
          for (int x = 0; x < W && wrong.empty(); ++x)
            if ((testpics::PixelAt(r.Areas[i].get(), x, y) & 0xFFFFFF) != want(e.Steps[i], e.Deltas[i], x, y))
              wrong = "step " + std::to_string(e.Steps[i]) + " at " + std::to_string(x) + "," + std::to_string(y);
      EXPECT_EQ(wrong, "");
    }
}

TEST(Drip, FlagsAndDirections) {
  TDripTransition e;
  EXPECT_EQ(e.Direction(), tedLeft);
  EXPECT_EQ(e.GetDescription(), "Drip");
  EXPECT_FALSE(e.SupportsTwoPasses());
  EXPECT_FALSE(e.NeedOldPicture());
  // The reversed rows show that turning the direction round keeps its axis, and with it the need
  // for a work bitmap.
  struct Case {
    TTEEffectDirection Direction;
    bool Reversed, WorkBitmap;
  } flags[] = {{tedLeft, false, false}, {tedRight, true, false}, {tedDown, false, true}, {tedUp, true, true}};
  for (const Case& k : flags) {
    e.SetDirection(k.Direction);
    e.Reversed = k.Reversed;
    EXPECT_EQ(e.NeedWorkBitmap(), k.WorkBitmap) << int(k.Direction);
  }
  e.Reversed = false;
  // The loop above ends on tedUp, so a known direction is set first; each unsupported one must
  // then leave it unchanged.
  e.SetDirection(tedLeft);
  for (TTEEffectDirection d : {tedDownRight, tedUpLeft, tedIn, tedOut, tedNone}) {
    e.SetDirection(d);
    EXPECT_EQ(e.Direction(), tedLeft) << int(d);
  }
}
