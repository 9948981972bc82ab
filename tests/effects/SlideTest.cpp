// The slide effect, frame by frame on coordinate-coded pictures: every mode
// against the frames its geometry defines, scrolled and redrawn alike.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "effects/teSlide.h"
#include "tests/effects/EffectProbe.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/EffectFrames.h"

using namespace vcl;
using testpics::Crop;

namespace {

// Records what each pass and step saw, and can stand in for the screen's
// answer to whether the area is covered.
class SlideProbe : public EffectProbe<TSlideTransition> {
 public:
  int ForceObscured = -1;  // -1: the screen decides
  // The effect's own verdict, taken before ForceObscured replaces it. With several passes the last
  // one's verdict remains.
  bool SeenObscured = false;
  std::vector<int> Modes, Steps, StretchModes;
  std::function<void(int Step)> OnStep;  // after the step is drawn

  // Drives the effect directly on handmade data such as Bitmaps::Data gives, so a test can draw on
  // a plain bitmap's canvas.
  void Run(TTETransitionData& Data) { DoExecute(Data); }

 protected:
  void Initialized(TTETransitionData&) override {
    // Must come before the override, or CoveredAreaIsRedrawnWithTheSameFrames would read back a
    // forced value instead of the screen's answer.
    SeenObscured = Obscured;
    if (ForceObscured >= 0) Obscured = ForceObscured != 0;
    Modes.push_back(SlideMode);
  }
  void Stepped(TTETransitionData& Data, int Step) override {
    Steps.push_back(Step);
    // Read while the pass is still running, since the effect puts the canvas's former mode back at
    // the end.
    StretchModes.push_back(GetStretchBltMode(Data.GetCanvas()->Handle()));
    if (OnStep) OnStep(Step);
  }
};

// The mode for each direction and (out, src, dst): in, in+src, in+dst,
// in+both, out, out+src, out+dst, out+both.
struct ChoiceRow {
  TTEEffectDirection D;
  int Mode[8];
};
// A mode number may stand in several columns where the flags make no difference: in+both and
// out+both are the same mode, and tedIn and tedOut ignore the flags altogether. Configure relies
// on the column order when it searches for a mode.
const ChoiceRow Choices[] = {
    {tedDown, {1, 2, 3, 4, 26, 27, 28, 4}},         {tedUp, {5, 6, 7, 8, 29, 30, 31, 8}},
    {tedLeft, {9, 10, 11, 12, 32, 33, 34, 12}},     {tedRight, {13, 14, 15, 16, 35, 36, 37, 16}},
    {tedDownLeft, {17, 39, 18, 18, 38, 39, 18, 18}}, {tedDownRight, {19, 41, 20, 20, 40, 41, 20, 20}},
    {tedUpLeft, {21, 43, 22, 22, 42, 43, 22, 22}},   {tedUpRight, {23, 45, 24, 24, 44, 45, 24, 24}},
    {tedIn, {46, 46, 46, 46, 46, 46, 46, 46}},       {tedOut, {25, 25, 25, 25, 25, 25, 25, 25}},
};

// The column is 4 for out plus 2 for dst plus 1 for src. For tedLeft with out and src that is
// column 5, mode 33. A direction without a row gives 0, which is no mode.
int ChoiceFor(TTEEffectDirection D, bool Out, bool Src, bool Dst) {
  for (const ChoiceRow& r : Choices)
    if (r.D == D) return r.Mode[(Out ? 4 : 0) + (Src ? 1 : 0) + (Dst ? 2 : 0)];
  return 0;
}

// The default branch serves tedOut, the one direction of the table without a case of its own.
TTEEffectDirection Mirror(TTEEffectDirection D) {
  switch (D) {
    case tedDown: return tedUp;
    case tedUp: return tedDown;
    case tedLeft: return tedRight;
    case tedRight: return tedLeft;
    case tedDownLeft: return tedUpRight;
    case tedUpRight: return tedDownLeft;
    case tedDownRight: return tedUpLeft;
    case tedUpLeft: return tedDownRight;
    case tedIn: return tedOut;
    default: return tedIn;
  }
}

// Turns a mode number back into settings by searching the table; the first match wins. Mode 4
// stands in columns 3 and 7 of tedDown, so it is set up as in+both with SlideOut false. Reversed
// is left alone and must be false for the mode to come out as asked. The function returns void
// because FAIL can only be used in such a function.
void Configure(TSlideTransition& E, int Mode) {
  for (const ChoiceRow& r : Choices)
    for (int k = 0; k < 8; ++k)
      if (r.Mode[k] == Mode) {
        E.SetDirection(r.D);
        // Undoes the column sum of ChoiceFor: column 6 gives SlideOut and ElasticDst without
        // ElasticSrc.
        E.SlideOut = k >= 4;
        E.ElasticSrc = (k & 1) != 0;
        E.ElasticDst = (k & 2) != 0;
        return;
      }
  FAIL() << "no settings give mode " << Mode;
}

// The part of Size covered after Step of Total steps, rounded to the nearest whole number, ties to
// even in the default rounding mode. Size 14 over 21 steps gives 1 after step 1 (0.67) and still 1
// after step 2 (1.33). Dividing before multiplying is part of the definition, as it can decide a
// value close to a half. Total must not be 0.
int Scaled(int Size, int Total, int Step) {
  return static_cast<int>(std::nearbyintl(static_cast<long double>(Size) / Total * Step));
}

// The frame of Mode after step C of Total, built from the mode's geometry
// with plain copies and stretches on a scratch bitmap.
std::unique_ptr<TBitmap> Expected(int Mode, int C, int Total, TBitmap* Old, TBitmap* New) {
  const int W = Old->Width(), H = Old->Height();
  const int w = Scaled(W, Total, C), h = Scaled(H, Total, C);
  std::unique_ptr<TBitmap> f;
  // Creates the scratch bitmap, so each branch has to call it before put or stretch. The picture
  // chosen is the one that lies still underneath.
  auto start = [&](TBitmap* pic) { f = Crop(pic, Rect(0, 0, W, H)); };
  auto put = [&](TRect r, TBitmap* pic, int sx, int sy) {
    BitBlt(f->Canvas()->Handle(), r.Left, r.Top, r.Width(), r.Height(), pic->Canvas()->Handle(), sx, sy, SRCCOPY);
  };
  auto stretch = [&](TRect r, TBitmap* pic) {
    // Near the ends of a run a scaled side can round to 0, which leaves nothing to stretch.
    if (r.IsEmpty()) return;
    HDC dc = f->Canvas()->Handle();
    // COLORONCOLOR drops surplus lines instead of combining them, so the pixels remain true pixels
    // of the coded picture. The effect has to use the same mode for the frames to match exactly.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), pic->Canvas()->Handle(), 0, 0, W, H, SRCCOPY);
  };
  if (Mode <= 16) {  // the new picture moves or is stretched in
    // g is the row of the geometry tables (down, up, left, right) and k the flags, 1 for src and 2
    // for dst. Mode 10 gives g 2 and k 1: moving left, new picture copied, old one squeezed.
    int g = (Mode - 1) / 4, k = (Mode - 1) % 4;
    const TRect band[] = {Rect(0, 0, W, C), Rect(0, H - C, W, H), Rect(W - C, 0, W, H), Rect(0, 0, C, H)};
    // The corner of the new picture that shows at the band's corner. Moving down, its bottom rows
    // come in first: with H 14 and C 3, rows 0 to 2 of the frame show rows 11 to 13.
    const TPoint from[] = {{0, H - C}, {0, 0}, {0, 0}, {W - C, 0}};
    const TRect rest[] = {Rect(0, C, W, H), Rect(0, 0, W, H - C), Rect(0, 0, W - C, H), Rect(C, 0, W, H)};
    start(Old);
    if (k < 2) put(band[g], New, from[g].X, from[g].Y);
    else stretch(band[g], New);
    if (k % 2 == 1) stretch(rest[g], Old);
  } else if (Mode <= 24) {  // diagonally in
    // Two modes for each diagonal, in the order down-left, down-right, up-left, up-right: first
    // moved, then stretched. Down-left uncovers the top right corner, and the new picture enters
    // with its bottom left corner leading.
    int g = (Mode - 17) / 2;
    const TRect vis[] = {Rect(W - w, 0, W, h), Rect(0, 0, w, h), Rect(W - w, H - h, W, H), Rect(0, H - h, w, H)};
    const TPoint from[] = {{0, H - h}, {W - w, H - h}, {0, 0}, {W - w, 0}};
    start(Old);
    if ((Mode - 17) % 2 == 0) put(vis[g], New, from[g].X, from[g].Y);
    else stretch(vis[g], New);
  } else if (Mode == 25) {
    // Halving the remainder rounds down, so the rectangle can be a pixel larger than w or h: with
    // W 21 and w 2 the margin is 9 and the width 3.
    int l = (W - w) / 2, t = (H - h) / 2;
    start(Old);
    stretch(Rect(l, t, W - l, H - t), New);
  } else if (Mode <= 37) {  // the old picture moves or is squeezed out
    // Three modes for each side: old picture moved, old squeezed, and old moved while the new is
    // stretched into the band. With both pictures elastic, in and out look alike, so that case
    // belongs to modes 4, 8, 12 and 16 above.
    int g = (Mode - 26) / 3, k = (Mode - 26) % 3;
    const TRect band[] = {Rect(0, 0, W, C), Rect(0, H - C, W, H), Rect(W - C, 0, W, H), Rect(0, 0, C, H)};
    const TRect part[] = {Rect(0, C, W, H), Rect(0, 0, W, H - C), Rect(0, 0, W - C, H), Rect(C, 0, W, H)};
    const TPoint from[] = {{0, 0}, {0, C}, {C, 0}, {0, 0}};
    start(New);
    if (k == 2) stretch(band[g], New);
    if (k == 1) stretch(part[g], Old);
    else put(part[g], Old, from[g].X, from[g].Y);
  } else if (Mode <= 45) {  // diagonally out
    int g = (Mode - 38) / 2;
    const TRect part[] = {Rect(0, h, W - w, H), Rect(w, h, W, H), Rect(0, 0, W - w, H - h), Rect(w, 0, W, H - h)};
    const TPoint from[] = {{w, 0}, {0, 0}, {w, h}, {0, h}};
    start(New);
    if ((Mode - 38) % 2 == 0) put(part[g], Old, from[g].X, from[g].Y);
    else stretch(part[g], Old);
  } else {
    // Here the margin itself is halved from w, unlike mode 25: with W 21 and w 5 the old picture
    // is 17 wide, not 16.
    int l = w / 2, t = h / 2;
    start(New);
    stretch(Rect(l, t, W - l, H - t), Old);
  }
  return f;
}

// What remains of a run once its stage and probe are gone. Frames.Areas holds one frame for each
// entry of Steps and then the finished picture.
struct SlideRun {
  testpics::AreaFrames Frames;
  std::vector<int> Steps;
  int Total = 0;
  std::vector<int> Modes;
  bool SeenObscured = false;
};

// Inside the 40 x 30 pictures it leaves a margin on all four sides, where drawing beyond the area
// shows up in Frames.Outside.
const TRect Area = Rect(5, 4, 26, 18);  // 21 x 14: odd, and not square

// Setup runs first, so Obscured and Ms override whatever it sets for them. Obscured is -1 for the
// screen's answer, 0 to scroll, 1 to redraw.
SlideRun RunSlide(const std::function<void(SlideProbe&)>& Setup, int Obscured, int Ms, TBitmap* OldFull,
                  TBitmap* NewFull) {
  enginetest::Stage stage;
  SlideProbe e;
  Setup(e);
  e.ForceObscured = Obscured;
  e.Milliseconds = Ms;
  SlideRun r;
  r.Frames = testpics::RunToAreaFrames(e, stage.Image, Area, OldFull, NewFull, 25);
  r.Steps = e.Steps;
  r.Total = e.Total;
  r.Modes = e.Modes;
  r.SeenObscured = e.SeenObscured;
  return r;
}

// Every frame of the run is the mode's frame for its step; the last is the
// new picture.
std::string CheckFrames(const SlideRun& R, int Mode, TBitmap* OldFull, TBitmap* NewFull) {
  if (!R.Frames.Prepared) return "not prepared";
  if (!R.Frames.Outside.empty()) return "outside the area, " + R.Frames.Outside;
  // Guards the indexing below, and also back(), since equal counts here mean at least one frame.
  if (R.Frames.Areas.size() != R.Steps.size() + 1) return "frames and steps differ in number";
  auto oldArea = Crop(OldFull, Area), newArea = Crop(NewFull, Area);
  for (size_t i = 0; i < R.Steps.size(); ++i) {
    auto want = Expected(Mode, R.Steps[i], R.Total, oldArea.get(), newArea.get());
    std::string d = testpics::FirstDifference(R.Frames.Areas[i].get(), want.get());
    if (!d.empty()) return "step " + std::to_string(R.Steps[i]) + " of " + std::to_string(R.Total) + ": " + d;
  }
  std::string d = testpics::FirstDifference(R.Frames.Areas.back().get(), newArea.get());
  return d.empty() ? "" : "last frame: " + d;
}

// Pictures and target for tests that need no stage. The data made by Data points into these
// bitmaps, so it must not outlive them.
struct Bitmaps {
  std::unique_ptr<TBitmap> Old = testpics::Coded(40, 30, 1);
  std::unique_ptr<TBitmap> New = testpics::Coded(40, 30, 2);
  std::unique_ptr<TBitmap> Target = testpics::Solid(40, 30, clBlack);
  std::unique_ptr<TTETransitionData> Data(int W, int H) {
    return std::make_unique<TTETransitionData>(W, H, Old.get(), New.get(), nullptr, Target->Canvas(), pf32bit, false,
                                               0, TTEFrameEvent(), nullptr);
  }
};

// Runs on the stage between two coded pictures.
class SlideFrames : public testing::Test {
 protected:
  SlideRun Run(const std::function<void(SlideProbe&)>& Setup, int Obscured = -1, int Ms = 0) {
    return RunSlide(Setup, Obscured, Ms, oldFull.get(), newFull.get());
  }
  std::string Check(const SlideRun& R, int Mode) { return CheckFrames(R, Mode, oldFull.get(), newFull.get()); }
  std::unique_ptr<TBitmap> oldFull = testpics::Coded(40, 30, 1);
  std::unique_ptr<TBitmap> newFull = testpics::Coded(40, 30, 2);
};

}  // namespace

TEST(Slide, ModeFollowsDirectionFlagsAndReversal) {
  const TTEEffectDirection dirs[] = {tedDown,     tedUp,        tedLeft,   tedRight,  tedDownLeft,
                                     tedDownRight, tedUpLeft,   tedUpRight, tedIn,     tedOut};
  TSlideTransition e;
  for (TTEEffectDirection d : dirs)
    for (int k = 0; k < 8; ++k)
      for (bool rev : {false, true}) {
        bool out = k >= 4, src = k & 1, dst = k & 2;
        e.SetDirection(d);
        e.SlideOut = out;
        e.ElasticSrc = src;
        e.ElasticDst = dst;
        // All five settings are written in each round because the one effect object is reused.
        e.Reversed = rev;
        // Reversing mirrors the direction, inverts out and swaps the flags.
        int want = rev ? ChoiceFor(Mirror(d), !out, dst, src) : ChoiceFor(d, out, src, dst);
        EXPECT_EQ(e.GetSlideMode(), want) << "direction " << int(d) << " column " << k << " reversed " << rev;
      }
  e.SetDirection(tedDown);
  e.SlideOut = e.ElasticSrc = e.ElasticDst = false;
  e.Reversed = true;
  // Spelled out by hand, so that this case does not rest on the table: down becomes up, and in
  // becomes out.
  EXPECT_EQ(e.GetSlideMode(), 29);  // the old picture slides up and out
}

// The table test: each of the 46 modes, scrolling and redrawing, a step at
// a time and paced in strides, frame by frame.
TEST_F(SlideFrames, EveryModeShowsItsFramesScrolledOrRedrawn) {
  for (int mode = 1; mode <= 46; ++mode)
    for (int obscured : {0, 1})
      for (int ms : {0, 200}) {
        SlideRun r = Run([mode](SlideProbe& e) { Configure(e, mode); }, obscured, ms);
        // Stops at a wrong mode, because comparing its frames with another mode's geometry would
        // tell nothing.
        ASSERT_EQ(r.Modes, std::vector<int>{mode});
        EXPECT_EQ(Check(r, mode), "")
            << "mode " << mode << (obscured ? " redrawn" : " scrolled") << ", " << ms << " ms";
        if (ms > 0) {
          // A full run draws Total - 1 steps. Fewer prove that steps were skipped, so the frames
          // above were checked with strides larger than one.
          EXPECT_LT(r.Steps.size(), static_cast<size_t>(r.Total) - 1) << "mode " << mode;  // strides
        }
      }
}

// Straight slides count the side they move along, diagonals the longer side, tedIn and tedOut half
// of it. A 1 x 1 area has no half step and an area of width 0 nothing to slide sideways; both give
// 0.
TEST(Slide, StepCountsFollowTheMode) {
  struct Case {
    int W, H;
    TTEEffectDirection D;
    bool Out;
    int Steps;
  } cases[] = {
      {640, 480, tedDownRight, false, 640}, {640, 480, tedIn, false, 320},  {640, 480, tedDown, false, 480},
      {640, 480, tedLeft, true, 640},       {480, 640, tedUpLeft, true, 640}, {640, 481, tedOut, false, 320},
      {0, 5, tedLeft, false, 0},            {0, 5, tedUp, false, 5},         {1, 1, tedIn, false, 0},
  };
  Bitmaps b;
  for (const Case& c : cases) {
    SlideProbe e;
    e.SetDirection(c.D);
    e.SlideOut = c.Out;
    // These sizes may exceed the 40 x 30 pictures, as only the step count is asked for.
    auto data = b.Data(c.W, c.H);
    EXPECT_EQ(e.TotalFor(*data), c.Steps) << c.W << "x" << c.H << " direction " << int(c.D);
  }
}

TEST(Slide, StretchesWithColorOnColorAndPutsTheModeBack) {
  Bitmaps b;
  HDC dc = b.Target->Canvas()->Handle();
  // A starting mode other than COLORONCOLOR, so that both the change and its undoing can be seen.
  SetStretchBltMode(dc, HALFTONE);
  SlideProbe e;
  // Mode 4 stretches both pictures.
  Configure(e, 4);
  auto data = b.Data(12, 9);
  e.Run(*data);
  // Without steps the loop below would pass without checking anything.
  ASSERT_FALSE(e.StretchModes.empty());
  for (int m : e.StretchModes) EXPECT_EQ(m, COLORONCOLOR);
  EXPECT_EQ(GetStretchBltMode(b.Target->Canvas()->Handle()), HALFTONE);
}

// On screen the steps scroll the render window's own pixels; they are read
// back from its DC, as the display may show them a little later.
TEST(Slide, OnScreenEveryStepShowsItsFrame) {
  // One mode from each kind of movement: moved in, moved in with the old squeezed, diagonally in,
  // out with the new stretched, diagonally out, and shrinking to the centre.
  for (int mode : {1, 14, 19, 28, 38, 46}) {
    enginetest::Stage stage;
    SlideProbe e;
    Configure(e, mode);
    auto oldArea = Crop(testpics::Coded(40, 30, 1).get(), Area);
    auto newPic = testpics::Coded(40, 30, 2);
    auto newArea = Crop(newPic.get(), Area);
    std::string firstBad;
    e.OnStep = [&](int step) {
      TCanvas* rw = e.RenderWindow()->Canvas();
      auto shown = testpics::Solid(Area.Width(), Area.Height(), clBlack);
      BitBlt(shown->Canvas()->Handle(), 0, 0, Area.Width(), Area.Height(), rw->Handle(), 0, 0, SRCCOPY);
      auto want = Expected(mode, step, e.Total, oldArea.get(), newArea.get());
      std::string d = testpics::FirstDifference(shown.get(), want.get());
      // Only the first difference is kept: a scrolled step builds on the pixels before it, so
      // later differences may just be the same mistake carried along.
      if (firstBad.empty() && !d.empty()) firstBad = "step " + std::to_string(step) + ": " + d;
    };
    // The order matters: Prepare comes while the image still shows the old picture, then the new
    // one is set, and Execute plays from one to the other.
    ASSERT_TRUE(e.Prepare(stage.Image, Area));
    stage.Image->Picture()->SetGraphic(newPic.get());
    e.Execute();
    // Shows that the steps really scrolled; a covered window would have made the effect redraw,
    // and this test would miss its subject.
    EXPECT_FALSE(e.SeenObscured);
    EXPECT_FALSE(e.Steps.empty());
    EXPECT_EQ(firstBad, "") << "mode " << mode;
  }
}

TEST_F(SlideFrames, ReversedRunPlaysTheMirrorMode) {
  SlideRun r = Run([](SlideProbe& e) {
    e.SetDirection(tedDown);
    e.Reversed = true;
  });
  EXPECT_EQ(r.Modes, std::vector<int>{29});
  EXPECT_EQ(Check(r, 29), "");
}

TEST_F(SlideFrames, EachPassChoosesItsModeWithItsReversal) {
  // Initialized runs once for each pass, so Modes lists the passes in playing order. The frames
  // are not checked here, as CheckFrames expects one mode for the whole run.
  SlideRun r = Run([](SlideProbe& e) {
    e.SetDirection(tedDownRight);
    e.PassSetting = teTwoPasses;
    e.Pass2Options()->Reversed = true;
  });
  // The first pass runs reversed: the old picture goes out up and left.
  EXPECT_EQ(r.Modes, (std::vector<int>{42, 19}));
}

// A window over the area makes the effect redraw instead of scrolling what
// the screen shows; the frames stay the same.
TEST_F(SlideFrames, CoveredAreaIsRedrawnWithTheSameFrames) {
  // The uncovered run comes first to show that the stage alone does not count as covered, so the
  // later true is due to the window.
  SlideRun open = Run([](SlideProbe& e) { Configure(e, 19); });
  EXPECT_FALSE(open.SeenObscured);
  HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 118, 114, 12,
                               10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(cover, nullptr);
  enginetest::Pump();
  SlideRun covered = Run([](SlideProbe& e) { Configure(e, 19); });
  // Removed before the checks, so that it does not lie over the windows of later tests.
  DestroyWindow(cover);
  EXPECT_TRUE(covered.SeenObscured);
  EXPECT_EQ(Check(covered, 19), "");
}

TEST(Slide, AssignCopiesTheSlideSwitches) {
  TSlideTransition fresh;
  EXPECT_EQ(fresh.Direction(), tedDown);
  TSlideTransition s;
  s.SetDirection(tedUpLeft);
  s.ElasticSrc = true;
  s.ElasticDst = false;
  s.SlideOut = true;
  TSlideTransition copy;
  // Set opposite to the source, so the test also notices an Assign that fails to copy a false.
  copy.ElasticDst = true;
  copy.Assign(&s);
  EXPECT_TRUE(copy.ElasticSrc && copy.SlideOut && !copy.ElasticDst);
  EXPECT_EQ(copy.Direction(), tedUpLeft);
}
