// The pan frame by frame on coordinate-coded pictures: after step c the
// entering band is c pixels thick (a window of the area's size once c passes
// it) and shows the pan picture's leading end; with Style 1 the strip of the
// old picture and the pan picture has scrolled by c. Then the runner's pan
// cases: what goes onto the image, the clip to the slide's rectangle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "effects/tePan.h"
#include "effects/teRects.h"
#include "player/SlideShow.h"
#include "player/TransitionUnit.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/EffectFrames.h"

using namespace vcl;
using testpics::CodedColor;

namespace {

// Wraps the pan's own Initialize and RenderStep to record what they were given. BeforeStep runs
// before the drawing; OnStepped runs after it, when Steps and Deltas already hold the current
// step.
class PanProbe : public TPanTransition {
 public:
  using TPanTransition::TPanTransition;
  // Starts at -1 so that a pass set up with 0 steps differs from one that was never set up.
  int Total = -1;
  int Passes = 0;
  std::vector<int> Steps, Deltas;
  std::function<void(TTETransitionData&)> OnInitialized;
  std::function<void(TTETransitionData&, int)> BeforeStep, OnStepped;
  TRect SeenClipRect, SeenTarget;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override {
    // The base goes first because it fills in TotalSteps, and the values copied below are those in
    // force once it is done.
    TPanTransition::Initialize(Data, TotalSteps);
    Total = TotalSteps;
    ++Passes;
    SeenClipRect = ClipRect;
    SeenTarget = TargetRect();
    if (OnInitialized) OnInitialized(Data);
  }
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override {
    if (BeforeStep) BeforeStep(Data, CurrentStep);
    TPanTransition::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
    Steps.push_back(CurrentStep);
    Deltas.push_back(StepDelta);
    if (OnStepped) OnStepped(Data, CurrentStep);
  }
};

const TRect Area = Rect(5, 4, 26, 17);  // 21 x 13 of the stage's 40 x 30 image
// Each picture codes its coordinates with its own tag, so a single pixel tells both which picture
// it came from and from where.
constexpr uint8_t OldTag = 1, NewTag = 2, PanTag = 3;

// Used is the direction the pan really takes, after any reversal; PW and PH are the size of the
// pan picture.
struct PanCase {
  TTEEffectDirection Used;
  int Style;
  int PW, PH;
};

// The pixel (x, y) of the area after step c.
TColor Expected(const PanCase& k, int c, int x, int y) {
  const int W = Area.Width(), H = Area.Height(), PW = k.PW, PH = k.PH;
  // The old picture is as large as the image, so its coordinates are shifted by the area's corner.
  // The pan picture counts from its own (0, 0).
  auto oldAt = [](int ox, int oy) { return CodedColor(Area.Left + ox, Area.Top + oy, OldTag); };
  auto panAt = [](int px, int py) { return CodedColor(px, py, PanTag); };
  // Here the old picture stands still and is covered. Rightwards with PW = 47 and c = 5, columns 0
  // to 4 show pan columns 42 to 46. At c = 30 the band is wider than the 21 pixel area, so column
  // 0 shows pan column 17.
  if (k.Style == 0) {
    switch (k.Used) {
      case tedRight: return x < c ? panAt(PW - c + x, y) : oldAt(x, y);
      case tedLeft: return x >= W - c ? panAt(x - (W - c), y) : oldAt(x, y);
      case tedDown: return y < c ? panAt(x, PH - c + y) : oldAt(x, y);
      default: return y >= H - c ? panAt(x, y - (H - c)) : oldAt(x, y);  // tedUp
    }
  }
  if (k.Style == 1) {
    // Where the view stands in the strip, and the strip's pixel there.
    switch (k.Used) {
      case tedRight: {
        // The strip is the pan picture followed by the old one. With PW = 47 and c = 5, column 5
        // gives s = 52 - 5 + 0 = 47, the first old column, so the old picture has moved right by
        // 5.
        int s = PW - c + x;
        return s < PW ? panAt(s, y) : oldAt(s - PW, y);
      }
      case tedLeft: {
        // The strip is the old picture followed by the pan picture. With W = 21 and c = 5, column
        // 15 still shows old column 20 and column 16 shows pan column 0.
        int s = c + x;
        return s < W ? oldAt(s, y) : panAt(s - W, y);
      }
      case tedDown: {
        int s = PH - c + y;
        return s < PH ? panAt(x, s) : oldAt(x, s - PH);
      }
      default: {  // tedUp
        int s = c + y;
        return s < H ? oldAt(x, s) : panAt(x, s - H);
      }
    }
  }
  // A style other than 0 or 1 is expected to leave the old picture in place at each composed step.
  return oldAt(x, y);
}

// Pixels outside Drawn must still show the old picture.
std::string CheckArea(TBitmap* Frame, const PanCase& k, int c, const TRect& Drawn) {
  // Scans row by row in coordinates relative to the area and returns at the first mismatch. An
  // empty string means that all pixels match.
  for (int y = 0; y < Area.Height(); ++y)
    for (int x = 0; x < Area.Width(); ++x) {
      // Right and bottom are exclusive, as in the rectangles handed to GDI.
      bool inside = x >= Drawn.Left && x < Drawn.Right && y >= Drawn.Top && y < Drawn.Bottom;
      TColor want = inside ? Expected(k, c, x, y) : CodedColor(Area.Left + x, Area.Top + y, OldTag);
      if (testpics::PixelAt(Frame, x, y) != want)
        return "step " + std::to_string(c) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
  return {};
}

bool Horizontal(TTEEffectDirection D) { return D == tedRight || D == tedLeft; }

// The clip region of a DC as its bounding box, or nothing.
struct ClipState {
  bool Has = false;
  RECT Box{};
  // The boxes are compared only when both sides have a region; without one, Box carries no
  // meaning.
  bool operator==(const ClipState& o) const { return Has == o.Has && (!Has || EqualRect(&Box, &o.Box)); }
};
ClipState ClipOf(HDC dc) {
  ClipState s;
  // GetClipRgn copies into a region that must exist already, so an empty one is made first. The
  // copy belongs to this function and is deleted below.
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  // 1 means that a clip region is set; 0 means none and -1 an error, and both of these leave Has
  // false.
  s.Has = GetClipRgn(dc, r) == 1;
  if (s.Has) GetRgnBox(r, &s.Box);
  DeleteObject(r);
  return s;
}

}  // namespace

TEST(Pan, EveryDirectionAndStyleFrameByFrame) {
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  const int W = Area.Width(), H = Area.Height();
  // A picture more than twice the area's size goes on panning after it has
  // filled the area; one of the area's size is a plain slide-in.
  struct Size {
    // For the 21 x 13 area the larger picture is 47 x 29.
    int PW, PH;
  } sizes[] = {{2 * W + 5, 2 * H + 3}, {W, H}};
  for (const Size& sz : sizes) {
    auto panPic = testpics::Coded(sz.PW, sz.PH, PanTag);
    for (int style : {0, 1, 2})
      // Each direction with the one it pans as when reversed.
      for (auto [d, mirrored] : {std::pair{tedRight, tedLeft}, std::pair{tedLeft, tedRight},
                                 std::pair{tedDown, tedUp}, std::pair{tedUp, tedDown}})
        for (bool reversed : {false, true})
          for (int ms : {0, 400}) {
            SCOPED_TRACE(testing::Message() << "size " << sz.PW << "x" << sz.PH << " style " << style
                                            << " direction " << int(d) << " reversed " << reversed << " ms " << ms);
            // Each combination gets a new stage, so it starts from an image no earlier run has
            // changed.
            enginetest::Stage stage;
            PanProbe e(panPic.get(), nullptr);
            e.SetDirection(d);
            e.Reversed = reversed;
            e.Milliseconds = ms;
            e.Style = static_cast<uint8_t>(style);
            auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
            ASSERT_TRUE(r.Prepared);
            EXPECT_EQ(r.Outside, "");
            const PanCase k{reversed ? mirrored : d, style, sz.PW, sz.PH};
            // The length follows the axis of travel, 47 steps sideways or 29 up and down for the
            // larger picture. A reversal keeps the axis and so the count.
            EXPECT_EQ(e.Total, Horizontal(k.Used) ? sz.PW : sz.PH);
            // The last frame is the caller's, not composed by the pan.
            ASSERT_EQ(r.Areas.size(), e.Steps.size());
            if (ms == 0) {
              // Untimed runs skip nothing: 47 steps give 46 composed frames, and the final one
              // comes from the caller.
              EXPECT_EQ(static_cast<int>(e.Steps.size()), e.Total - 1);
            } else {
              bool skipped = false;
              // A timed run must have jumped over at least one step, or the frames below would not
              // test skipping.
              for (int delta : e.Deltas) skipped = skipped || delta > 1;
              EXPECT_TRUE(skipped);
            }
            // The expected picture comes from the recorded step and not from the index, since the
            // two part once steps are skipped.
            for (size_t i = 0; i < e.Steps.size(); ++i)
              ASSERT_EQ(CheckArea(r.Areas[i].get(), k, e.Steps[i], Rect(0, 0, W, H)), "");
          }
  }
}

TEST(Pan, DrawsOnlyInsideTheClipRectAndPutsTheClippingBack) {
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  auto panPic = testpics::Coded(50, 13, PanTag);
  const TRect clip = Rect(3, 2, 15, 11);
  struct Case {
    int Style;
    bool PriorClip;  // the canvas is clipped already when the pass begins
  } cases[] = {{0, false}, {1, false}, {0, true}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.Style << " prior clip " << c.PriorClip);
    enginetest::Stage stage;
    PanProbe e(panPic.get(), nullptr);
    e.Style = static_cast<uint8_t>(c.Style);
    e.ClipRect = clip;
    const TRect prior = Rect(0, 0, 12, Area.Height());
    // Runs at the end of Initialize, so the narrower clipping is on the canvas before the first
    // step draws.
    e.OnInitialized = [&](TTETransitionData& Data) {
      if (c.PriorClip) IntersectClipRect(Data.GetCanvas()->Handle(), prior.Left, prior.Top, prior.Right, prior.Bottom);
    };
    ClipState before;
    std::string clipWrong;
    // Taken anew before each step, so the check after it compares that one step's clipping on
    // entry and on exit.
    e.BeforeStep = [&](TTETransitionData& Data, int) { before = ClipOf(Data.GetCanvas()->Handle()); };
    e.OnStepped = [&](TTETransitionData& Data, int Step) {
      if (clipWrong.empty() && !(ClipOf(Data.GetCanvas()->Handle()) == before))
        clipWrong = "after step " + std::to_string(Step);
      // Also catches clipping left behind: without a prior clip, a step must begin with no region
      // set.
      if (clipWrong.empty() && before.Has != c.PriorClip) clipWrong = "prior clip lost before step " + std::to_string(Step);
    };
    auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
    ASSERT_TRUE(r.Prepared);
    EXPECT_EQ(clipWrong, "");
    ASSERT_EQ(static_cast<int>(e.Steps.size()), 49);
    // The pan has to narrow the existing clip, not replace it. The clip (3, 2, 15, 11) and the
    // prior (0, 0, 12, 13) leave (3, 2, 12, 11).
    const TRect drawn = c.PriorClip ? Intersection(clip, prior) : clip;
    const PanCase k{tedLeft, c.Style, 50, 13};
    for (size_t i = 0; i < e.Steps.size(); ++i) ASSERT_EQ(CheckArea(r.Areas[i].get(), k, e.Steps[i], drawn), "");
  }
}

TEST(Pan, OnScreenStyleOnePushesOutWhatTheScreenShowed) {
  enginetest::Stage stage;  // the image shows the coded picture of tag 1
  auto panPic = testpics::Coded(30, 13, PanTag);
  PanProbe e(panPic.get(), nullptr);
  e.Style = 1;
  ASSERT_TRUE(e.Prepare(stage.Image, Area));
  auto pic = testpics::Coded(40, 30, NewTag);
  // The picture is changed between Prepare and Execute, so the effect has a new picture to end on
  // while the screen still shows tag 1, which the check expects to be pushed out.
  stage.Image->Picture()->SetGraphic(pic.get());
  std::string firstWrong;
  const PanCase k{tedLeft, 1, 30, 13};
  e.OnStepped = [&](TTETransitionData& Data, int Step) {
    // Keeps the first failure only, since later steps would mostly repeat it.
    if (!firstWrong.empty()) return;
    std::string at = testpics::FirstWrongPixel(Data.Canvas->Handle(), Area.Width(), Area.Height(), 4,
                                               [&](int x, int y) { return Expected(k, Step, x, y); });
    if (!at.empty()) firstWrong = "step " + std::to_string(Step) + " at " + at;
  };
  e.Execute();
  // 30 steps, of which the last is not composed by the pan.
  EXPECT_EQ(static_cast<int>(e.Steps.size()), 29);
  EXPECT_EQ(firstWrong, "");
}

TEST(Pan, DefaultsAndDirections) {
  auto panPic = testpics::Coded(60, 30, PanTag);
  TPanTransition e(panPic.get(), nullptr);
  EXPECT_EQ(e.Direction(), tedLeft);
  EXPECT_EQ(e.Style, 0);
  EXPECT_EQ(e.ClipRect, (TRect{0, 0, 0, 0}));
  EXPECT_EQ(e.GetDescription(), "Pan");
  EXPECT_FALSE(e.SupportsTwoPasses());
  EXPECT_FALSE(e.NeedOldPicture());
  EXPECT_FALSE(e.RenderOldWhenObscured());
  for (TTEEffectDirection d : {tedDownRight, tedUpLeft, tedIn, tedOut, tedNone}) {
    e.SetDirection(d);
    EXPECT_EQ(e.Direction(), tedLeft) << int(d);
  }
}

TEST(Pan, WithoutAPictureThePassHasNoSteps) {
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  enginetest::Stage stage;
  PanProbe e(nullptr, nullptr);
  e.Style = 1;
  ASSERT_TRUE(e.Prepare(stage.Image, Area));
  testpics::FrameRecorder rec;
  // Without a picture Initialize still runs and reports 0 steps, and the run then ends in EAbort
  // instead of delivering frames.
  EXPECT_THROW(e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25), EAbort);
  EXPECT_EQ(e.Total, 0);
  // The global flag must be down again after the exception, or later transitions would find one
  // still in progress.
  EXPECT_FALSE(TransitionInProgress);
}

// ---- The runner's pan cases -------------------------------------------------

namespace {

// Runs whole transitions through TTransition::Run with a probe in place of the pan, so the tests
// see both the resulting image and what the runner handed to the effect.
class PanRun : public testing::Test {
 protected:
  void SetUp() override {
    InitTransitionUnit();
    // The real factory's settings, on a probe that tells what it was given.
    TTransition::EffectFactory = [this](const TTransition& s, TBitmap* pic) -> TTransitionEffect* {
      std::unique_ptr<TTransitionEffect> made(TTransition::CreateEffect(s, pic));
      auto* real = dynamic_cast<TPanTransition*>(made.get());
      // Other effects pass through unchanged, and release hands their ownership to the runner.
      if (!real) return made.release();
      auto* p = new PanProbe(pic, nullptr);
      // Carries over what the factory decided. ClipRect is not copied, so the value seen at
      // Initialize is the one the runner sets afterwards.
      p->SetDirection(real->Direction());
      p->Style = real->Style;
      p->Milliseconds = real->Milliseconds;
      p->PassSetting = real->PassSetting;
      // The values are copied into the fixture because the probe is gone by the time a test checks
      // them.
      p->OnInitialized = [this, p](TTETransitionData&) {
        seenClip = p->SeenClipRect;
        seenTarget = p->SeenTarget;
        ++passes;
      };
      p->OnStepped = [this](TTETransitionData& Data, int Step) {
        // The fixture's hook is looked up at each step, so a test may set it at any time before
        // the run or leave it empty.
        if (OnStepped) OnStepped(Data, Step);
      };
      probe = p;
      return p;
    };
  }
  // The factory is shared by the whole program and the lambda holds this fixture, so it must not
  // stay installed after the test.
  void TearDown() override { TTransition::EffectFactory = &TTransition::CreateEffect; }

  TTransition PanTransition(uint8_t Number, TTEEffectDirection D) {
    TTransition t;
    t.TransitionNumber = Number;
    t.Direction = D;
    // Zero keeps the run untimed, so no step is skipped.
    t.Milliseconds = 0;
    return t;
  }

  enginetest::Stage stage;
  // After a run this pointer may only be compared with null, not followed.
  PanProbe* probe = nullptr;  // freed by the runner
  TRect seenClip{}, seenTarget{};
  int passes = 0;
  std::function<void(TTETransitionData&, int)> OnStepped;
};

}  // namespace

TEST_F(PanRun, TheImageGetsTheEndOfThePanPictureWhereThePanStops) {
  struct Case {
    TTEEffectDirection D;
    int PW, PH;
    // Leftwards the pan stops with the picture's right end in view, 70 - 40 = 30; upwards with its
    // bottom, 55 - 30 = 25. Rightwards and downwards stop at its start, so the offset is 0.
    int Dx, Dy;  // where the image's (0, 0) lies on the pan picture
  } cases[] = {{tedLeft, 70, 30, 30, 0}, {tedRight, 70, 30, 0, 0}, {tedUp, 40, 55, 0, 25}, {tedDown, 40, 55, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.D));
    auto panPic = testpics::Coded(k.PW, k.PH, PanTag);
    TTransition t = PanTransition(166, k.D);
    t.Run(panPic.get(), stage.Image, nullptr, nullptr, {}, 0);
    TBitmap* shown = stage.Image->Picture()->Bitmap();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{39, 29}, std::pair{17, 11}})
      EXPECT_EQ(testpics::PixelAt(shown, x, y), CodedColor(x + k.Dx, y + k.Dy, PanTag)) << x << "," << y;
    // With no slide given, the clip is the whole image.
    EXPECT_EQ(seenClip, (TRect{0, 0, 40, 30}));
  }
}

TEST_F(PanRun, ASlidesRectangleClipsAPanPreparedOverTheWholeImage) {
  auto slide = TSlide::CreateWorkCopy();
  slide->FRunTransitionRect = TRect{6, 5, 30, 22};
  auto panPic = testpics::Coded(70, 30, PanTag);
  TTransition t = PanTransition(167, tedLeft);
  t.PassSetting = teTwoPasses;  // the pan has one pass only
  std::string wrong;
  OnStepped = [&](TTETransitionData& Data, int Step) {
    // The render window lies over the whole image; outside the slide's
    // rectangle the screen keeps the old picture.
    HDC dc = Data.Canvas->Handle();
    // The three points lie left and above, right and below, and left of the slide's rectangle.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{35, 25}, std::pair{3, 15}})
      if (wrong.empty() && static_cast<TColor>(GetPixel(dc, x, y)) != CodedColor(x, y, OldTag))
        wrong = "outside at " + std::to_string(x) + "," + std::to_string(y) + " step " + std::to_string(Step);
    // Style 1 leftwards: the old picture moved by the step inside it.
    if (wrong.empty() && Step < 20 && static_cast<TColor>(GetPixel(dc, 7, 6)) != CodedColor(7 + Step, 6, OldTag))
      wrong = "inside at step " + std::to_string(Step);
  };
  t.Run(panPic.get(), stage.Image, slide.get(), nullptr, {}, 0);
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(seenClip, (TRect{6, 5, 30, 22}));
  // The rectangle narrows the clip alone; the effect's target stays the full image.
  EXPECT_EQ(seenTarget, (TRect{0, 0, 40, 30}));
  EXPECT_NE(probe, nullptr);
  EXPECT_EQ(passes, 1);
  // Only the rectangle got the pan picture's right-hand part.
  TBitmap* shown = stage.Image->Picture()->Bitmap();
  // The pan ends 70 - 40 = 30 columns in, so image column 6 shows pan column 36. The rectangle's
  // last pixel is (29, 21), as its right and bottom are exclusive.
  EXPECT_EQ(testpics::PixelAt(shown, 6, 5), CodedColor(36, 5, PanTag));
  EXPECT_EQ(testpics::PixelAt(shown, 29, 21), CodedColor(59, 21, PanTag));
  EXPECT_EQ(testpics::PixelAt(shown, 2, 2), CodedColor(2, 2, OldTag));
}
