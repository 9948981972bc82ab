// The runner of one slide change, with a recording effect in place of the
// real ones where the question is what the runner hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "effects/TransEff.h"
#include "effects/teRects.h"
#include "player/SlideShow.h"
#include "player/TransitionUnit.h"
#include "tests/engine/Stage.h"
#include "vcl/System.h"

using namespace vcl;

namespace {

// Lives in the fixture, outside the effect, because the runner deletes the effect before the test
// can look at it.
struct TRecord {
  TTransition Settings;  // what the factory was given
  int Executed = 0;
  TRect Target{};
  bool Destroyed = false;
};

// Stands in for a real effect: it draws nothing, notes what it was given and can fail on request.
// Its destructor reports to the record, which is how the tests see that the runner released it.
class TRecordingEffect : public TTransitionEffect {
 public:
  TRecordingEffect(TRecord& R, bool TwoPasses, int Throw) : TTransitionEffect(nullptr), Rec(R), Two(TwoPasses), Mode(Throw) {}
  ~TRecordingEffect() override { Rec.Destroyed = true; }
  bool SupportsTwoPasses() const override { return Two; }
  TRecord& Rec;
  bool Two;
  int Mode;  // 0 none, 1 a plain error, 2 the silent abort

 protected:
  void DoExecute(TTETransitionData& Data) override {
    // Counted per pass, so a run in two passes adds 2. The count and the rectangle are stored
    // before a throw, so they hold for failing runs too.
    ++Rec.Executed;
    Rec.Target = TargetRect();
    if (Mode == 1) throw std::runtime_error("effect failed");
    if (Mode == 2) throw EAbort();
    (void)Data;  // draws nothing: the runner put the new picture in place already
  }
};

class TransitionRun : public testing::Test {
 protected:
  void SetUp() override { InitTransitionUnit(); }
  // The factory is static and the recorder's lambda captures this fixture. Left in place, it would
  // be called by later tests with a fixture that no longer exists.
  void TearDown() override { TTransition::EffectFactory = &TTransition::CreateEffect; }
  void UseRecorder(bool TwoPasses = true, int Throw = 0) {
    TTransition::EffectFactory = [this, TwoPasses, Throw](const TTransition& s, TBitmap*) {
      // These are the settings as the runner hands them to the factory, which may differ from the
      // transition the test set up.
      rec.Settings.Assign(&s);
      auto* e = new TRecordingEffect(rec, TwoPasses, Throw);
      // The factory has to carry the pass setting over to the effect; without it a request for two
      // passes would not reach the effect.
      e->PassSetting = s.PassSetting;
      return e;
    };
  }
  int Run(const TTransition& t, const TSlide* slide = nullptr, std::vector<uint8_t> list = {}) {
    return t.Run(newPic.get(), stage.Image, slide, nullptr, list, 0);
  }
  TRecord rec;
  enginetest::Stage stage;
  std::unique_ptr<TBitmap> newPic = testpics::Coded(40, 30, 2);
};

}  // namespace

TEST_F(TransitionRun, SmallSizesAreRaisedToEight) {
  UseRecorder();
  TTransition t;
  t.BlockHeight = 0;
  t.BlockWidth = 3;
  t.BandWidth = 7;
  Run(t);
  EXPECT_EQ(rec.Settings.BlockHeight, 8);
  EXPECT_EQ(rec.Settings.BlockWidth, 8);
  EXPECT_EQ(rec.Settings.BandWidth, 8);
  // Eight is a lower limit, not a rounding step: 20 is no multiple of 8 and still comes through as
  // 20.
  TTransition big;
  big.BlockHeight = 100;
  big.BandWidth = 20;
  Run(big);
  EXPECT_EQ(rec.Settings.BlockHeight, 100);
  EXPECT_EQ(rec.Settings.BandWidth, 20);
  EXPECT_EQ(t.BlockHeight, 0);  // the stored transition is left alone
}

TEST_F(TransitionRun, EffectsWithoutASecondPassRunInOne) {
  TTransition t;
  t.PassSetting = teTwoPasses;
  UseRecorder(false);
  Run(t);
  EXPECT_EQ(rec.Executed, 1);
  // The count adds up over runs; without the reset the next check would see 3 instead of 2.
  rec.Executed = 0;
  UseRecorder(true);
  Run(t);
  EXPECT_EQ(rec.Executed, 2);
}

TEST_F(TransitionRun, TheRectangleIsTheSlidesUnlessItsRightEdgeIsZero) {
  UseRecorder();
  TTransition t;
  auto slide = TSlide::CreateWorkCopy();
  Run(t, nullptr);
  EXPECT_EQ(rec.Target, (TRect{0, 0, 40, 30}));
  // A right edge of 0 selects the whole image although the other three edges are set. That differs
  // from other empty rectangles, such as {0, 0, 500, 0} further down, for which no effect is run.
  slide->FRunTransitionRect = TRect{5, 6, 0, 20};
  Run(t, slide.get());
  EXPECT_EQ(rec.Target, (TRect{0, 0, 40, 30}));
  slide->FRunTransitionRect = TRect{5, 6, 25, 20};
  Run(t, slide.get());
  EXPECT_EQ(rec.Target, (TRect{5, 6, 25, 20}));
}

TEST_F(TransitionRun, TheEffectIsReleasedWhenItFails) {
  UseRecorder(true, 1);
  TTransition t;
  // A plain error reaches the caller, but only after the effect, the render window and the
  // progress flag have been cleaned up.
  EXPECT_THROW(Run(t), std::runtime_error);
  EXPECT_TRUE(rec.Destroyed);
  EXPECT_FALSE(TransitionInProgress);
  EXPECT_EQ(enginetest::RenderWindowsOn(stage.Wnd()), 0);
  // The new picture was put in place before the effect ran.
  EXPECT_EQ(testpics::PixelAt(stage.Image->Picture()->Bitmap(), 3, 4), testpics::CodedColor(3, 4, 2));
}

TEST_F(TransitionRun, TheSilentAbortDoesNotStopTheShow) {
  UseRecorder(true, 2);
  TTransition t;
  // EAbort ends inside the runner, unlike the plain error above, and the same cleanup is expected.
  EXPECT_NO_THROW(Run(t));
  EXPECT_TRUE(rec.Destroyed);
  EXPECT_FALSE(TransitionInProgress);
}

TEST_F(TransitionRun, NumberTwoFiftyFiveDrawsFromTheList) {
  UseRecorder();
  TTransition t;
  t.TransitionNumber = RandomTransitionNumber;
  // A list with one entry makes the random draw predictable.
  Run(t, nullptr, {150});
  EXPECT_EQ(rec.Settings.TransitionNumber, 150);
  Run(t, nullptr, {});
  EXPECT_EQ(rec.Settings.TransitionNumber, DefaultTransitionNumber);
  // An entry of 200 is not handed over as it stands but lowered to 169.
  Run(t, nullptr, {200});
  EXPECT_EQ(rec.Settings.TransitionNumber, 169);
  // The drawn number goes into the settings for the factory and not into the transition, so the
  // next run draws again.
  EXPECT_EQ(t.TransitionNumber, RandomTransitionNumber);
}

TEST_F(TransitionRun, TheCutLeavesTheNewPictureOnTheImage) {
  TTransition t;
  t.PassSetting = teTwoPasses;  // the cut ignores it
  auto slide = TSlide::CreateWorkCopy();
  slide->FRunTransitionRect = TRect{10, 10, 30, 20};
  Run(t, slide.get());
  // Only the rectangle changes.
  TBitmap* shown = stage.Image->Picture()->Bitmap();
  // The first point lies inside {10, 10, 30, 20}; the next two lie before and beyond it and must
  // keep the old picture, tag 1.
  EXPECT_EQ(testpics::PixelAt(shown, 15, 15), testpics::CodedColor(15, 15, 2));
  EXPECT_EQ(testpics::PixelAt(shown, 5, 5), testpics::CodedColor(5, 5, 1));
  EXPECT_EQ(testpics::PixelAt(shown, 35, 25), testpics::CodedColor(35, 25, 1));
}

TEST_F(TransitionRun, FrameModeComposesFramesOfTheNewPicture) {
  TTransition t;
  auto old = testpics::Coded(40, 30, 1);
  int seen = 0;
  // Overwritten by each frame, so after the run it describes the last one. The starting text makes
  // the final check fail if no frame arrives.
  std::string diff = "no frame";
  int n = t.Run(newPic.get(), stage.Image, nullptr, nullptr, {}, 25,
                [&](TBitmap* f) {
                  ++seen;
                  diff = testpics::FirstDifference(f, newPic.get());
                },
                old.get());
  EXPECT_EQ(n, seen);
  EXPECT_GE(n, 1);
  EXPECT_EQ(diff, "");  // the cut's last frame is the new picture
}

namespace {

// Gives the number of the first table row of a kind. Row 0 is also the answer when the kind is not
// found, so callers assert the kind of the row they got.
uint8_t FirstRowOf(TTransitionType Kind) {
  for (int n = 0; n < TransitionTableCount; ++n)
    if (TransitionRow(static_cast<uint8_t>(n)).Kind == Kind) return static_cast<uint8_t>(n);
  return 0;
}

// The image shows the new picture (tag 2) inside Changed, the old one
// (tag 1) elsewhere.
std::string CheckChanged(TBitmap* Shown, const TRect& Changed) {
  for (int y = 0; y < Shown->Height(); ++y)
    for (int x = 0; x < Shown->Width(); ++x) {
      // Right and Bottom are exclusive: {7, 7, 8, 8} covers the single pixel 7,7.
      const bool in = x >= Changed.Left && x < Changed.Right && y >= Changed.Top && y < Changed.Bottom;
      if (testpics::PixelAt(Shown, x, y) != testpics::CodedColor(x, y, in ? 2 : 1))
        return std::to_string(x) + "," + std::to_string(y) + (in ? " not new" : " not old");
    }
  // An empty text means that all pixels match; otherwise the first wrong pixel, row by row, is
  // named, for example "7,7 not new".
  return {};
}

}  // namespace

// A show's rectangle beyond reach of the image is cut to it before anything
// is prepared: sizes that GDI cannot make, rectangles mostly off the image,
// and empty ones, which change the whole picture at once. One within reach
// (overlapping, at most twice the image's width and height) stays as it is.
TEST_F(TransitionRun, HostileRectanglesAreCutToTheImage) {
  const TRect whole{0, 0, 40, 30};
  struct Case {
    TTransitionType Kind;
    TRect Stored, Animated;  // Animated empty: a cut to the whole picture
  } cases[] = {
      {ttBlend, {0, 0, 32768, 30}, whole},       {ttFuse, {0, 0, 40, 32768}, whole},
      {ttBlend, {0, 0, 100000, 30}, whole},      {ttFuse, {5, 0, 2147483647, 2147483647}, {5, 0, 40, 30}},
      {ttBlend, {-413650, 0, 20, 30}, {0, 0, 20, 30}}, {ttBlock, {0, 0, 500, 0}, {}},
      {ttBlock, {600, 0, 500, 30}, {}},          {ttBlock, {-70, -70, -10, -10}, {}},
      {ttBlock, {0, 29, 500, 100}, {0, 29, 40, 30}}, {ttBlock, {7, 7, 8, 8}, {7, 7, 8, 8}},
      {ttBlend, {-20, 0, 20, 30}, {-20, 0, 20, 30}},   {ttBlock, {-40, -30, 40, 30}, {-40, -30, 40, 30}},
      {ttBlock, {-41, 0, 40, 30}, whole},        {ttFuse, {0, -30, 40, 31}, whole},
      {ttBlock, {40, 0, 60, 30}, {}},            {ttBlend, {-2147483647 - 1, 0, 2147483647, 30}, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " rect " << c.Stored.Left << "," << c.Stored.Top
                                    << "," << c.Stored.Right << "," << c.Stored.Bottom);
    for (bool recorded : {true, false}) {
      auto start = testpics::Coded(40, 30, 1);
      stage.Image->Picture()->SetGraphic(start.get());
      rec = TRecord();
      if (recorded) UseRecorder();
      else TearDown();
      TTransition t;
      t.TransitionNumber = FirstRowOf(c.Kind);
      ASSERT_EQ(TransitionRow(t.TransitionNumber).Kind, c.Kind);
      t.Puzzle = true;
      t.Milliseconds = 60;
      auto slide = TSlide::CreateWorkCopy();
      slide->FRunTransitionRect = c.Stored;
      ASSERT_NO_THROW(Run(t, slide.get()));
      if (recorded) {
        EXPECT_EQ(rec.Executed, c.Animated.IsEmpty() ? 0 : 1);
        if (!c.Animated.IsEmpty()) EXPECT_EQ(rec.Target, c.Animated);
      }
      const TRect changed = c.Animated.IsEmpty() ? whole : Intersection(c.Animated, whole);
      EXPECT_EQ(CheckChanged(stage.Image->Picture()->Bitmap(), changed), "") << (recorded ? "recorded" : "real effect");
      EXPECT_FALSE(TransitionInProgress);
    }
  }
}

// A rectangle within reach of the image (overlapping it, at most twice its
// size) keeps its geometry when part of it hangs off: its frames are those of
// the same rectangle on a picture large enough to hold it, cropped back to
// the image. Beyond the image the larger picture holds what composed frames
// read past a picture's edge: a new bitmap's white.
TEST_F(TransitionRun, ARectangleHangingOffTheImageKeepsItsGeometry) {
  struct Case {
    TTransitionType Kind;
    TTEEffectDirection Direction;
  } kinds[] = {{ttWipe, tedRight}, {ttCircle, tedNone}, {ttPush, tedDown}};
  const TRect hanging[] = {{-20, 0, 20, 30}, {0, 15, 40, 45}, {-20, -15, 20, 15}};
  auto run = [&](const TTransition& t, const TRect& R, int W, int H, int X, int Y) {
    // The coded pictures sit at (X, Y) of a white picture W x H.
    auto white = testpics::Solid(W, H, clWhite);
    auto oldCoded = testpics::Coded(40, 30, 1), newCoded = testpics::Coded(40, 30, 2);
    auto old = testpics::Overlay(white.get(), oldCoded.get(), X, Y);
    auto pic = testpics::Overlay(white.get(), newCoded.get(), X, Y);
    stage.Image->SetBounds(10, 8, W, H);
    stage.Image->Picture()->SetGraphic(old.get());
    auto slide = TSlide::CreateWorkCopy();
    slide->FRunTransitionRect = R;
    testpics::FrameRecorder frames;
    RandSeed = 7;  // the same member of a random style in both runs
    t.Run(pic.get(), stage.Image, slide.get(), nullptr, {}, 25, std::ref(frames), old.get());
    return std::move(frames.Frames);
  };
  for (const Case& k : kinds) {
    for (const TRect& r : hanging) {
      SCOPED_TRACE(testing::Message() << "kind " << int(k.Kind) << " rect " << r.Left << "," << r.Top << ","
                                      << r.Right << "," << r.Bottom);
      TTransition t;
      t.TransitionNumber = FirstRowOf(k.Kind);
      ASSERT_EQ(TransitionRow(t.TransitionNumber).Kind, k.Kind);
      t.Direction = k.Direction;
      t.Milliseconds = 400;
      const int dx = std::max<int>(0, -r.Left), dy = std::max<int>(0, -r.Top);
      const int bigW = std::max<int>(40, r.Right) + dx, bigH = std::max<int>(30, r.Bottom) + dy;
      auto big = run(t, Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy), bigW, bigH, dx, dy);
      auto seen = run(t, r, 40, 30, 0, 0);
      ASSERT_GE(seen.size(), 5u);
      ASSERT_EQ(seen.size(), big.size());
      auto crop = testpics::Solid(40, 30, clBlack);
      for (size_t i = 0; i < seen.size(); ++i) {
        auto want = testpics::Overlay(crop.get(), big[i].get(), -dx, -dy);
        EXPECT_EQ(testpics::FirstDifference(seen[i].get(), want.get()), "") << "frame " << i;
      }
    }
  }
}

// A pan clips to the cut rectangle; its source is the picture's side it
// pans from, also when an empty rectangle makes the change a cut.
TEST_F(TransitionRun, PanClipAndSourceFollowTheCutRectangle) {
  // The picture is 60 columns wide and the image 40, so a pan to the left ends with columns 20 to
  // 59 in view: image column 39 shows picture column 59.
  auto wide = testpics::Coded(60, 30, 2);
  for (bool empty : {false, true}) {
    auto start = testpics::Coded(40, 30, 1);
    stage.Image->Picture()->SetGraphic(start.get());
    TTransition t;
    t.TransitionNumber = FirstRowOf(ttPan);
    ASSERT_EQ(TransitionRow(t.TransitionNumber).Kind, ttPan);
    t.Direction = tedLeft;
    t.Milliseconds = 0;
    auto slide = TSlide::CreateWorkCopy();
    // The first rectangle is empty because its left edge, 30, lies beyond its right edge, 10. The
    // second is cut to {10, 0, 40, 30}, so column 10 is the first to change and column 3 keeps the
    // old picture.
    slide->FRunTransitionRect = empty ? TRect{30, 0, 10, 30} : TRect{10, 0, 100000, 30};
    ASSERT_NO_THROW(t.Run(wide.get(), stage.Image, slide.get(), nullptr, {}, 0));
    TBitmap* shown = stage.Image->Picture()->Bitmap();
    // Shifted by the 20 extra columns of the pan picture.
    for (int x : {empty ? 0 : 10, 25, 39})
      EXPECT_EQ(testpics::PixelAt(shown, x, 5), testpics::CodedColor(x + 20, 5, 2)) << x << " empty " << empty;
    if (!empty) EXPECT_EQ(testpics::PixelAt(shown, 3, 5), testpics::CodedColor(3, 5, 1));
  }
}

TEST_F(TransitionRun, AReleasedPictureIsEmptiedOnceOnTheImageUnlessThePanReadsIt) {
  struct Case {
    const char* Name;
    TTransitionType Kind;
    int Width;
    bool Frames;
    bool Emptied;
  } cases[] = {{"blend", ttBlend, 40, false, true},
               {"cut", ttFlickerFree, 40, false, true},
               {"pan", ttPan, 60, false, false},
               {"frames", ttBlend, 40, true, false}};
  for (const Case& c : cases) {
    auto start = testpics::Coded(40, 30, 1);
    stage.Image->Picture()->SetGraphic(start.get());
    auto picture = testpics::Coded(c.Width, 30, 2);
    TTransition t;
    t.TransitionNumber = FirstRowOf(c.Kind);
    t.Direction = tedRight;
    t.Milliseconds = 0;
    testpics::FrameRecorder frames;
    t.Run(picture.get(), stage.Image, nullptr, nullptr, {}, 25, c.Frames ? TTEFrameEvent(std::ref(frames)) : nullptr,
          c.Frames ? start.get() : nullptr, true);
    EXPECT_EQ(picture->Empty(), c.Emptied) << c.Name;
    TBitmap* shown = stage.Image->Picture()->Bitmap();
    for (int x : {0, 17, 39}) EXPECT_EQ(testpics::PixelAt(shown, x, 9), testpics::CodedColor(x, 9, 2)) << c.Name;
  }
}

TEST(CreateEffect, CopiesTimingAndPassOptions) {
  InitTransitionUnit();
  TTransition t;
  t.Milliseconds = 1234;
  t.PassSetting = teTwoPasses;
  t.Pass2DistributedTime = false;
  t.Pass2Reversed = true;
  t.Pass2SolidColor = 0x123456;
  t.Pass2UseSolidColor = false;
  // The caller owns the effect. It has no owner component, as checked below, so the smart pointer
  // is the one to delete it.
  std::unique_ptr<TTransitionEffect> e(TTransition::CreateEffect(t, nullptr));
  EXPECT_EQ(e->Milliseconds, 1234);
  EXPECT_EQ(e->PassSetting, teTwoPasses);
  EXPECT_FALSE(e->Pass2Options()->DistributedTime);
  EXPECT_TRUE(e->Pass2Options()->Reversed);
  EXPECT_EQ(e->Pass2Options()->SolidColor, 0x123456);
  EXPECT_FALSE(e->Pass2Options()->UseSolidColor);
  EXPECT_EQ(e->Owner(), nullptr);
  // One pass keeps the effect's own second-pass options.
  t.PassSetting = teOnePass;
  std::unique_ptr<TTransitionEffect> f(TTransition::CreateEffect(t, nullptr));
  // The transition still asks for a reversed second pass without a solid colour. Comparing with a
  // fresh options object shows that these settings are not copied when there is one pass.
  TTEPass2OptionsType defaults;
  EXPECT_EQ(f->Pass2Options()->Reversed, defaults.Reversed);
  EXPECT_EQ(f->Pass2Options()->UseSolidColor, defaults.UseSolidColor);
}
