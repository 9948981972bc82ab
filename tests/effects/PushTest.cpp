// The push frame by frame on coordinate-coded pictures: after step c the
// band of thickness c at the entering edge shows the new picture's leading
// end and the rest the old picture moved by c, scrolled or redrawn alike.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "effects/tePush.h"
#include "tests/effects/EffectProbe.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/EffectFrames.h"

using namespace vcl;
using testpics::CodedColor;

namespace {

// Keeps the step and delta of each rendered frame, in order, so that a test can match them one to
// one with the captured pictures.
class PushProbe : public EffectProbe<TPushTransition> {
 public:
  std::vector<int> Steps, Deltas;
  bool SeenObscured = false;
  std::function<void(TTETransitionData&, int)> OnStepped;

 protected:
  // Obscured is copied here, before the first step, so that a test can still ask for it after the
  // run.
  void Initialized(TTETransitionData&) override { SeenObscured = Obscured; }
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override {
    // The base has to render first: OnStepped reads the canvas and expects this step's frame on
    // it.
    EffectProbe<TPushTransition>::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
    Steps.push_back(CurrentStep);
    Deltas.push_back(StepDelta);
    if (OnStepped) OnStepped(Data, CurrentStep);
  }
};

// The unequal sides let the step total show which axis was used, and the offset from 0,0 shows up
// a mix of image and area coordinates.
const TRect Area = Rect(5, 4, 26, 17);  // 21 x 13
constexpr uint8_t OldTag = 1, NewTag = 2;

// The pixel (x, y) of the area after step c, for the direction in use.
TColor Expected(TTEEffectDirection D, int c, int x, int y) {
  // x and y count from the area's corner, while the colours are coded by image position, so both
  // lambdas add the area's offset. Example for tedRight with W 21 and c 5: x 0 to 4 show new
  // columns 16 to 20, and x 5 shows old column 0.
  const int W = Area.Width(), H = Area.Height();
  auto oldAt = [](int ox, int oy) { return CodedColor(Area.Left + ox, Area.Top + oy, OldTag); };
  auto newAt = [](int nx, int ny) { return CodedColor(Area.Left + nx, Area.Top + ny, NewTag); };
  switch (D) {
    case tedRight: return x < c ? newAt(W - c + x, y) : oldAt(x - c, y);
    case tedLeft: return x >= W - c ? newAt(x - (W - c), y) : oldAt(x + c, y);
    case tedDown: return y < c ? newAt(x, H - c + y) : oldAt(x, y - c);
    default: return y >= H - c ? newAt(x, y - (H - c)) : oldAt(x, y + c);  // tedUp
  }
}

// Goes row by row and answers the first wrong pixel as text, or an empty string when the whole
// area fits.
std::string CheckArea(TBitmap* Frame, TTEEffectDirection D, int c) {
  for (int y = 0; y < Area.Height(); ++y)
    for (int x = 0; x < Area.Width(); ++x)
      if (testpics::PixelAt(Frame, x, y) != Expected(D, c, x, y))
        return "step " + std::to_string(c) + " at " + std::to_string(x) + "," + std::to_string(y);
  return {};
}

TTEEffectDirection Mirror(TTEEffectDirection D) {
  switch (D) {
    case tedRight: return tedLeft;
    case tedLeft: return tedRight;
    case tedDown: return tedUp;
    default: return tedDown;
  }
}

}  // namespace

// Crosses covered, direction, reversed and duration, 32 runs in all, and holds each of them to the
// same pixel model.
TEST(Push, EveryDirectionScrolledOrRedrawnShowsTheSameFrames) {
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  for (bool covered : {false, true}) {
    HWND cover = nullptr;
    // The area lies on screen from 115,112 to 136,125 (100 + 10 + 5, 100 + 8 + 4), so the 8 x 6
    // popup at 120,116 is wholly inside it.
    if (covered) {
      // Over the middle of the area (the stage's form at 100,100, its image at 10,8).
      cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 120, 116, 8, 6,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
      ASSERT_NE(cover, nullptr);
      enginetest::Pump();
    }
    for (TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp})
      for (bool reversed : {false, true})
        for (int ms : {0, 400}) {
          SCOPED_TRACE(testing::Message() << "covered " << covered << " direction " << int(d) << " reversed "
                                          << reversed << " ms " << ms);
          enginetest::Stage stage;
          PushProbe e;
          e.SetDirection(d);
          e.Reversed = reversed;
          e.Milliseconds = ms;
          auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
          ASSERT_TRUE(r.Prepared);
          EXPECT_EQ(e.SeenObscured, covered);
          EXPECT_EQ(r.Outside, "");
          // Reversing turns the way of travel only. The run still goes from the old picture to the
          // new one, so the model needs just the mirrored direction.
          const TTEEffectDirection used = reversed ? Mirror(d) : d;
          const bool horizontal = used == tedRight || used == tedLeft;
          // One step is one pixel of travel: 21 steps across, 13 up or down.
          EXPECT_EQ(e.Total, horizontal ? Area.Width() : Area.Height());
          // The extra picture is the finished area, which is captured without a RenderStep call.
          ASSERT_EQ(r.Areas.size(), e.Steps.size() + 1);
          if (ms == 0) {
            // Without a time limit no step is left out: 20 frames across or 12 along the height,
            // the last step not being rendered here.
            EXPECT_EQ(static_cast<int>(e.Steps.size()), e.Total - 1);
          } else {
            // 10 frames for up to 20 steps: strips thicker than one pixel.
            bool skipped = false;
            for (int delta : e.Deltas) skipped = skipped || delta > 1;
            EXPECT_TRUE(skipped);
          }
          for (size_t i = 0; i < e.Steps.size(); ++i) ASSERT_EQ(CheckArea(r.Areas[i].get(), used, e.Steps[i]), "");
          EXPECT_EQ(testpics::FirstDifference(r.Areas.back().get(), testpics::Crop(newFull.get(), Area).get()), "");
        }
    if (cover) DestroyWindow(cover);
  }
}

TEST(Push, OnScreenTheAreaScrollsWhatTheScreenShowed) {
  enginetest::Stage stage;  // the image shows the coded picture of tag 1
  PushProbe e;
  e.SetDirection(tedLeft);
  ASSERT_TRUE(e.Prepare(stage.Image, Area));
  auto pic = testpics::Coded(40, 30, NewTag);
  stage.Image->Picture()->SetGraphic(pic.get());
  std::string firstWrong;
  // Only the earliest wrong step is kept, as later frames may merely repeat it.
  e.OnStepped = [&](TTETransitionData& Data, int Step) {
    if (!firstWrong.empty()) return;
    std::string at = testpics::FirstWrongPixel(Data.Canvas->Handle(), Area.Width(), Area.Height(), 4,
                                               [&](int x, int y) { return Expected(tedLeft, Step, x, y); });
    if (!at.empty()) firstWrong = "step " + std::to_string(Step) + " at " + at;
  };
  e.Execute();
  EXPECT_FALSE(e.SeenObscured);
  EXPECT_EQ(static_cast<int>(e.Steps.size()), Area.Width() - 1);
  EXPECT_EQ(firstWrong, "");
}

TEST(Push, TakesOnlyStraightDirections) {
  TPushTransition e;
  EXPECT_EQ(e.Direction(), tedDown);
  EXPECT_EQ(e.GetDescription(), "Push");
  for (TTEEffectDirection d : {tedDownRight, tedDownLeft, tedUpRight, tedUpLeft, tedIn, tedOut, tedNone}) {
    e.SetDirection(d);
    EXPECT_EQ(e.Direction(), tedDown) << int(d);
  }
  e.SetDirection(tedLeft);
  EXPECT_EQ(e.Direction(), tedLeft);
}
