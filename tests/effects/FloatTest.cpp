// The float frame by frame on coordinate-coded pictures: after step c the
// shape stands c pixels along its way from just outside the entering edge
// and shows the new picture's pixels of its home position, the rest of the
// area the old picture. Then the runner's float cases: the whole image, the
// region it is handed, and style 1 giving the earlier picture back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "effects/teFloat.h"
#include "effects/teRender.h"
#include "player/SlideShow.h"
#include "player/TransitionUnit.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/DeviceFormatOverride.h"
#include "tests/support/EffectFrames.h"

using namespace vcl;
using testpics::CodedColor;

namespace {

class FloatProbe : public TFloatTransition {
 public:
  int Total = -1;
  int Passes = 0;
  std::vector<int> Steps, Deltas;
  std::function<void(TTETransitionData&)> OnInitialized;
  std::function<void(TTETransitionData&, int)> OnStepped;
  // The clip boxes of the target and drawing canvases after Finalize.
  RECT TargetClip{}, DrawingClip{};
  bool TargetClipped = false, DrawingClipped = false;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override {
    TFloatTransition::Initialize(Data, TotalSteps);
    Total = TotalSteps;
    ++Passes;
    if (OnInitialized) OnInitialized(Data);
  }
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override {
    TFloatTransition::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
    Steps.push_back(CurrentStep);
    Deltas.push_back(StepDelta);
    if (OnStepped) OnStepped(Data, CurrentStep);
  }
  void Finalize(TTETransitionData& Data) override {
    TFloatTransition::Finalize(Data);
    TargetClipped = ClipBox(Data.Canvas->Handle(), TargetClip);
    DrawingClipped = ClipBox(Data.GetCanvas()->Handle(), DrawingClip);
  }

 private:
  static bool ClipBox(HDC dc, RECT& Box) {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    bool has = GetClipRgn(dc, r) == 1;
    if (has) GetRgnBox(r, &Box);
    DeleteObject(r);
    return has;
  }
};

const TRect Area = Rect(5, 4, 26, 17);  // 21 x 13 of the stage's 40 x 30 image
constexpr uint8_t OldTag = 1, NewTag = 2;

// The shape at home (null: the whole area) and what the test knows of it.
struct Shape {
  HRGN Region;
  int MinX, MaxX, MinY, MaxY;  // its pixels' extremes inside the area
  bool Holds(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= Area.Width() || Y >= Area.Height()) return false;
    return !Region || PtInRegion(Region, X, Y);
  }
};

Shape ShapeOf(HRGN Region) {
  Shape s{Region, 1 << 20, -1, 1 << 20, -1};
  for (int y = 0; y < Area.Height(); ++y)
    for (int x = 0; x < Area.Width(); ++x)
      if (s.Holds(x, y)) {
        s.MinX = std::min(s.MinX, x);
        s.MaxX = std::max(s.MaxX, x);
        s.MinY = std::min(s.MinY, y);
        s.MaxY = std::max(s.MaxY, y);
      }
  return s;
}

POINT TravelOf(TTEEffectDirection D) {
  switch (D) {
    case tedRight: return {1, 0};
    case tedLeft: return {-1, 0};
    case tedDown: return {0, 1};
    default: return {0, -1};  // tedUp
  }
}

// How far the shape starts from home: just outside the entering edge.
int StartDistance(const Shape& S, TTEEffectDirection D) {
  switch (D) {
    case tedRight: return S.MaxX + 1;
    case tedLeft: return Area.Width() - S.MinX;
    case tedDown: return S.MaxY + 1;
    default: return Area.Height() - S.MinY;  // tedUp
  }
}

int ExpectedTotal(const Shape& S, TTEEffectDirection D, int Style) {
  if (Style == 0) return StartDistance(S, D);
  const bool h = D == tedRight || D == tedLeft;
  return h ? Area.Width() + S.MaxX - S.MinX + 1 : Area.Height() + S.MaxY - S.MinY + 1;
}

// The pixel (x, y) of the area after step c.
TColor Expected(const Shape& S, TTEEffectDirection D, int c, int x, int y) {
  const POINT v = TravelOf(D);
  const int k = c - StartDistance(S, D);  // the shape's shift from home
  const int hx = x - v.x * k, hy = y - v.y * k;
  if (S.Holds(hx, hy)) return CodedColor(Area.Left + hx, Area.Top + hy, NewTag);
  return CodedColor(Area.Left + x, Area.Top + y, OldTag);
}

std::string CheckArea(TBitmap* Frame, const Shape& S, TTEEffectDirection D, int c) {
  for (int y = 0; y < Area.Height(); ++y)
    for (int x = 0; x < Area.Width(); ++x)
      if (testpics::PixelAt(Frame, x, y) != Expected(S, D, c, x, y))
        return "step " + std::to_string(c) + " at " + std::to_string(x) + "," + std::to_string(y);
  return {};
}

struct Regions {
  HRGN Rect = CreateRectRgn(4, 3, 14, 8);
  HRGN Ellipse = CreateEllipticRgn(3, 2, 17, 12);
  ~Regions() {
    DeleteObject(Rect);
    DeleteObject(Ellipse);
  }
};

}  // namespace

TEST(Float, EveryShapeDirectionAndStyleFrameByFrame) {
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  Regions regions;
  for (HRGN region : {static_cast<HRGN>(nullptr), regions.Rect, regions.Ellipse}) {
    const Shape s = ShapeOf(region);
    for (int style : {0, 1})
      for (TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp})
        for (int ms : {0, 400}) {
          SCOPED_TRACE(testing::Message() << "shape " << (region == regions.Rect      ? "rect"
                                                          : region == regions.Ellipse ? "ellipse"
                                                                                      : "none")
                                          << " style " << style << " direction " << int(d) << " ms " << ms);
          enginetest::Stage stage;
          FloatProbe e;
          e.SetDirection(d);
          e.Style = static_cast<uint8_t>(style);
          e.FloatRegion = region;
          e.Milliseconds = ms;
          auto r = testpics::RunToAreaFrames(e, stage.Image, Area, oldFull.get(), newFull.get(), 25);
          ASSERT_TRUE(r.Prepared);
          EXPECT_EQ(r.Outside, "");
          EXPECT_EQ(e.Total, ExpectedTotal(s, d, style));
          ASSERT_EQ(r.Areas.size(), e.Steps.size() + 1);
          if (ms == 0) {
            EXPECT_EQ(static_cast<int>(e.Steps.size()), e.Total - 1);
          } else if (e.Total > 10) {
            // 10 frames for more steps: moves of more than one pixel.
            bool skipped = false;
            for (int delta : e.Deltas) skipped = skipped || delta > 1;
            EXPECT_TRUE(skipped);
          }
          for (size_t i = 0; i < e.Steps.size(); ++i) ASSERT_EQ(CheckArea(r.Areas[i].get(), s, d, e.Steps[i]), "");
          // Style 1 passes through and ends where it began.
          TBitmap* last = (style == 0 ? newFull : oldFull).get();
          EXPECT_EQ(testpics::FirstDifference(r.Areas.back().get(), testpics::Crop(last, Area).get()), "");
          EXPECT_TRUE(e.DrawingClipped);
          EXPECT_TRUE(EqualRect(&e.DrawingClip, vcl::AsRECT(Rect(0, 0, Area.Width(), Area.Height()))));
        }
  }
  // The shape is only copied: the caller's regions are as they were.
  RECT box;
  EXPECT_EQ(GetRgnBox(regions.Rect, &box), SIMPLEREGION);
  EXPECT_TRUE(EqualRect(&box, vcl::AsRECT(Rect(4, 3, 14, 8))));
}

TEST(Float, TheSpecimenRectangleCountsItsWay) {
  // A 100 x 50 shape at (20, 10) moving right in a 200 x 100 area: 120 steps
  // in, W + 100 through.
  HRGN shape = CreateRectRgn(20, 10, 120, 60);
  enginetest::Stage stage;
  stage.Form->SetBounds(0, 0, 300, 200);
  stage.Image->SetBounds(0, 0, 260, 160);
  auto oldBig = testpics::Coded(260, 160, OldTag), newBig = testpics::Coded(260, 160, NewTag);
  for (int style : {0, 1}) {
    SCOPED_TRACE(style);
    FloatProbe e;
    e.SetDirection(tedRight);
    e.Style = static_cast<uint8_t>(style);
    e.FloatRegion = shape;
    e.Milliseconds = 50;
    ASSERT_TRUE(e.Prepare(stage.Image, Rect(0, 0, 200, 100)));
    testpics::FrameRecorder rec;
    e.ExecuteToFrames(oldBig.get(), newBig.get(), std::ref(rec), 25);
    EXPECT_EQ(e.Total, style == 0 ? 120 : 200 + 100);
  }
  EXPECT_EQ(GetObjectType(shape), static_cast<DWORD>(OBJ_REGION));
  DeleteObject(shape);
}

TEST(Float, AShapeOutsideTheAreaOrEmptyHasNoStepsInStyleZero) {
  auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
  HRGN outside = CreateRectRgn(30, 20, 40, 30), empty = CreateRectRgn(0, 0, 0, 0);
  for (HRGN region : {outside, empty}) {
    for (int style : {0, 1}) {
      SCOPED_TRACE(testing::Message() << (region == outside ? "outside" : "empty") << " style " << style);
      enginetest::Stage stage;
      FloatProbe e;
      e.Style = static_cast<uint8_t>(style);
      e.FloatRegion = region;
      ASSERT_TRUE(e.Prepare(stage.Image, Area));
      testpics::FrameRecorder rec;
      if (style == 0) {
        EXPECT_THROW(e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25), EAbort);
        EXPECT_EQ(e.Total, 0);
        EXPECT_TRUE(rec.Frames.empty());
      } else {
        // One step to leave an area it never entered: only the final frame,
        // the old picture.
        e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25);
        EXPECT_EQ(e.Total, 1);
        ASSERT_EQ(rec.Frames.size(), 1u);
        EXPECT_EQ(testpics::FirstDifference(testpics::Crop(rec.Frames[0].get(), Area).get(),
                                            testpics::Crop(oldFull.get(), Area).get()),
                  "");
      }
      EXPECT_FALSE(TransitionInProgress);
    }
  }
  DeleteObject(outside);
  DeleteObject(empty);
}

TEST(Float, OnScreenTheShapeFloatsOverWhatTheScreenShowed) {
  enginetest::Stage stage;  // the image shows the coded picture of tag 1
  Regions regions;
  const Shape s = ShapeOf(regions.Ellipse);
  FloatProbe e;
  e.SetDirection(tedDown);
  e.FloatRegion = regions.Ellipse;
  ASSERT_TRUE(e.Prepare(stage.Image, Area));
  auto pic = testpics::Coded(40, 30, NewTag);
  stage.Image->Picture()->SetGraphic(pic.get());
  std::string firstWrong;
  e.OnStepped = [&](TTETransitionData& Data, int Step) {
    if (!firstWrong.empty()) return;
    std::string at = testpics::FirstWrongPixel(Data.Canvas->Handle(), Area.Width(), Area.Height(), 1,
                                               [&](int x, int y) { return Expected(s, tedDown, Step, x, y); });
    if (!at.empty()) firstWrong = "step " + std::to_string(Step) + " at " + at;
  };
  e.Execute();
  EXPECT_EQ(static_cast<int>(e.Steps.size()), ExpectedTotal(s, tedDown, 0) - 1);
  EXPECT_EQ(firstWrong, "");
  const RECT all{0, 0, Area.Width(), Area.Height()};
  EXPECT_TRUE(e.TargetClipped && EqualRect(&e.TargetClip, &all));
  EXPECT_TRUE(e.DrawingClipped && EqualRect(&e.DrawingClip, &all));
}

namespace {

// Full as it reads back after a pass through a bitmap of Format.
std::unique_ptr<TBitmap> ThroughFormat(TBitmap* Full, TPixelFormat Format) {
  TBitmap narrow;
  SetupBitmap(&narrow, nullptr, Full->Width(), Full->Height(), Format);
  BitBlt(narrow.Canvas()->Handle(), 0, 0, Full->Width(), Full->Height(), Full->Canvas()->Handle(), 0, 0, SRCCOPY);
  return testpics::Crop(&narrow, Rect(0, 0, Full->Width(), Full->Height()));
}

}  // namespace

TEST(Float, AWideShapeReachingOutOfTheAreaMatchesTheModelInBothFormats) {
  // 97 x 43, odd and wider than 64 pixels; the ellipse reaches past the
  // area's left and bottom edges, where no new picture lies under its home:
  // those pixels of the moved shape are white, and they lead the shape into
  // the area going left or down. The 16-bit display keeps the moved picture
  // in a bitmap of its own, the 32-bit one draws it straight.
  const TRect area = Rect(7, 5, 104, 48);
  const int W = area.Width(), H = area.Height();
  HRGN region = CreateEllipticRgn(-12, 6, 50, 55);
  struct Case {
    TTEEffectDirection Dir;
    TPixelFormat Format;
    int Ms;
  } cases[] = {{tedLeft, pf32bit, 0},   {tedDown, pf32bit, 400}, {tedRight, pf32bit, 0},
               {tedLeft, pf16bit, 400}, {tedDown, pf16bit, 0},   {tedUp, pf16bit, 400}};
  auto oldFull = testpics::Coded(120, 60, OldTag), newFull = testpics::Coded(120, 60, NewTag);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << int(c.Dir) << " format " << int(c.Format));
    testpics::DeviceFormatOverride display(c.Format == pf16bit ? 16 : 32, c.Format);
    auto oldSeen = ThroughFormat(oldFull.get(), c.Format), newSeen = ThroughFormat(newFull.get(), c.Format);
    auto white = testpics::Solid(1, 1, clWhite);
    const TColor whiteSeen = testpics::PixelAt(ThroughFormat(white.get(), c.Format).get(), 0, 0);
    // How far the shape starts from home: all of it just outside the
    // entering edge, the part beyond the area included.
    RECT box;
    GetRgnBox(region, &box);
    const int start = c.Dir == tedRight  ? box.right
                      : c.Dir == tedDown ? box.bottom
                      : c.Dir == tedLeft ? W - box.left
                                         : H - box.top;
    const POINT v = TravelOf(c.Dir);

    enginetest::Stage stage;
    stage.Form->SetBounds(0, 0, 140, 80);
    stage.Image->SetBounds(10, 8, 120, 60);
    FloatProbe e;
    e.SetDirection(c.Dir);
    e.FloatRegion = region;
    e.Milliseconds = c.Ms;
    auto r = testpics::RunToAreaFrames(e, stage.Image, area, oldFull.get(), newFull.get(), 25);
    ASSERT_TRUE(r.Prepared);
    ASSERT_EQ(e.Total, start);
    ASSERT_EQ(r.Areas.size(), e.Steps.size() + 1);
    std::string wrong;
    for (size_t i = 0; i < e.Steps.size() && wrong.empty(); ++i) {
      const int k = e.Steps[i] - start;
      for (int y = 0; y < H && wrong.empty(); ++y)
        for (int x = 0; x < W && wrong.empty(); ++x) {
          const int hx = x - v.x * k, hy = y - v.y * k;
          TColor want = testpics::PixelAt(oldSeen.get(), area.Left + x, area.Top + y);
          if (PtInRegion(region, hx, hy))
            want = hx >= 0 && hy >= 0 && hx < W && hy < H
                       ? testpics::PixelAt(newSeen.get(), area.Left + hx, area.Top + hy)
                       : whiteSeen;
          if (testpics::PixelAt(r.Areas[i].get(), x, y) != want)
            wrong = "step " + std::to_string(e.Steps[i]) + " at " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(testpics::FirstDifference(r.Areas.back().get(), testpics::Crop(newSeen.get(), area).get()), "");
  }
  DeleteObject(region);
}

TEST(Float, DefaultsDirectionsAndTheRegionItWasGiven) {
  Regions regions;
  {
    TFloatTransition e;
    EXPECT_EQ(e.Owner(), nullptr);
    EXPECT_EQ(e.Direction(), tedLeft);
    EXPECT_EQ(e.Style, 0);
    EXPECT_EQ(e.FloatRegion, nullptr);
    EXPECT_EQ(e.GetDescription(), "Float");
    EXPECT_FALSE(e.SupportsTwoPasses());
    EXPECT_FALSE(e.NeedOldPicture());
    EXPECT_FALSE(e.RenderOldWhenObscured());
    for (TTEEffectDirection d : {tedDownRight, tedUpLeft, tedIn, tedOut, tedNone}) {
      e.SetDirection(d);
      EXPECT_EQ(e.Direction(), tedLeft) << int(d);
    }
    e.FloatRegion = regions.Rect;
  }
  // Destroyed without a run: the region it was given is still there.
  EXPECT_EQ(GetObjectType(regions.Rect), static_cast<DWORD>(OBJ_REGION));
}

// ---- The runner's float cases -----------------------------------------------

namespace {

class FloatRun : public testing::Test {
 protected:
  void SetUp() override {
    InitTransitionUnit();
    // The real factory's settings, on a probe that tells what it was given.
    TTransition::EffectFactory = [this](const TTransition& s, TBitmap* pic) -> TTransitionEffect* {
      std::unique_ptr<TTransitionEffect> made(TTransition::CreateEffect(s, pic));
      auto* real = dynamic_cast<TFloatTransition*>(made.get());
      if (!real) return made.release();
      auto* p = new FloatProbe;
      p->SetDirection(real->Direction());
      p->Style = real->Style;
      p->FloatRegion = real->FloatRegion;
      p->Milliseconds = real->Milliseconds;
      p->PassSetting = real->PassSetting;
      p->OnInitialized = [this, p](TTETransitionData&) {
        seenTarget = p->TargetRect();
        seenRegion = p->FloatRegion;
        ++passes;
      };
      return p;
    };
  }
  void TearDown() override {
    TTransition::EffectFactory = &TTransition::CreateEffect;
    DeleteObject(region);
  }

  TTransition FloatTransition(uint8_t Number) {
    TTransition t;
    t.TransitionNumber = Number;
    t.Direction = tedLeft;
    t.Milliseconds = 0;
    t.Region = region;
    return t;
  }
  // Whether the image shows the coded picture of Tag everywhere.
  std::string ImageIs(uint8_t Tag) {
    auto want = testpics::Coded(40, 30, Tag);
    return testpics::FirstDifference(stage.Image->Picture()->Bitmap(), want.get());
  }

  enginetest::Stage stage;  // the image shows the coded picture of tag 1
  std::unique_ptr<TBitmap> newPic = testpics::Coded(40, 30, NewTag);
  HRGN region = CreateRectRgn(8, 6, 30, 20);
  TRect seenTarget{};
  HRGN seenRegion = nullptr;
  int passes = 0;
};

}  // namespace

TEST_F(FloatRun, StyleOneLeavesTheEarlierPictureStyleZeroTheNewOne) {
  FloatTransition(169).Run(newPic.get(), stage.Image, nullptr, nullptr, {}, 0);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(ImageIs(OldTag), "");
  FloatTransition(168).Run(newPic.get(), stage.Image, nullptr, nullptr, {}, 0);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(ImageIs(NewTag), "");
}

TEST_F(FloatRun, AlwaysTheWholeImageWithTheRegionItIsHanded) {
  auto slide = TSlide::CreateWorkCopy();
  slide->FRunTransitionRect = TRect{6, 5, 30, 22};
  TTransition t = FloatTransition(168);
  t.PassSetting = teTwoPasses;  // the float has one pass only
  t.Run(newPic.get(), stage.Image, slide.get(), nullptr, {}, 0);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(seenTarget, (TRect{0, 0, 40, 30}));
  EXPECT_EQ(seenRegion, region);
  EXPECT_EQ(GetObjectType(region), static_cast<DWORD>(OBJ_REGION));
  EXPECT_EQ(ImageIs(NewTag), "");
}

TEST_F(FloatRun, AFloatDrawnAtRandomKeepsTheNewPicture) {
  TTransition t = FloatTransition(RandomTransitionNumber);
  t.Run(newPic.get(), stage.Image, nullptr, nullptr, {169}, 0);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(ImageIs(NewTag), "");
}
