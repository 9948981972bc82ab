// The effect framework on real windows: preparing over a control, the
// one- and two-pass runs, and the frames path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/TransEff.h"
#include "effects/teRender.h"
#include "tests/engine/Stage.h"
#include "tests/engine/StepRecorder.h"

using namespace vcl;
using namespace enginetest;
using testpics::PixelAt;

namespace {

// Events in the order they fire.
struct EventLog {
  std::vector<std::string> Names;
  void Attach(TTransitionEffect& e) {
    e.OnBeforeTransition = [this](TObject*) { Names.push_back("before"); };
    e.OnStartTransition = [this](TObject*) { Names.push_back("start"); };
    e.OnEndTransition = [this](TObject*) { Names.push_back("end"); };
    e.OnAfterTransition = [this](TObject*) { Names.push_back("after"); };
  }
};

using Names = std::vector<std::string>;

// Every pixel of Frame: OldFull outside Area, Inside(x, y) within it.
template <class F>
std::string CheckFrame(TBitmap* Frame, TBitmap* OldFull, const TRect& Area, F Inside) {
  for (int y = 0; y < Frame->Height(); ++y)
    for (int x = 0; x < Frame->Width(); ++x) {
      bool in = x >= Area.Left && x < Area.Right && y >= Area.Top && y < Area.Bottom;
      TColor want = in ? Inside(x, y) : PixelAt(OldFull, x, y);
      TColor got = PixelAt(Frame, x, y);
      if (got != want) return std::to_string(x) + "," + std::to_string(y) + ": got " + std::to_string(got) +
                              " want " + std::to_string(want);
    }
  return {};
}

// What the display itself shows at a point of a window, not what the
// window's own memory holds.
TColor OnScreen(HWND Window, int X, int Y) {
  POINT p{X, Y};
  ClientToScreen(Window, &p);
  std::unique_ptr<TBitmap> b(CaptureScreenRect(Rect(p.x, p.y, p.x + 1, p.y + 1), pf32bit));
  return PixelAt(b.get(), 0, 0);
}

TColor StepColour(int Pass, int Step) { return RGB(40 * Step, 255 - 30 * Step, Pass == 1 ? 60 : 200); }

}  // namespace

TEST(Framework, EachFrameIsOnTheScreenBeforeTheNextIsDrawn) {
  struct Case {
    const char* Name;
    int Milliseconds;
    TTEPassSettingType Passes;
  } cases[] = {{"paced", 240, teOnePass}, {"unpaced", 0, teOnePass}, {"two passes", 480, teTwoPasses}};
  for (const Case& c : cases) {
    Stage s;
    StepRecorder e;
    e.Total = 6;
    e.Milliseconds = c.Milliseconds;
    e.PassSetting = c.Passes;
    e.Pass2Options()->SolidColor = clLime;
    e.Pass2Options()->DistributedTime = true;
    ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 40, 30)));
    auto next = testpics::Coded(40, 30, 2);
    s.Image->Picture()->SetGraphic(next.get());
    std::vector<std::string> stale;
    TColor shown = clNone;  // what the window held before this step
    int pass = 0;
    e.OnStep = [&](TTETransitionData& d, int step) {
      if (e.Initialized != pass) {
        // The second pass starts from the intermediate picture.
        pass = e.Initialized;
        shown = pass == 1 ? clNone : clLime;
      }
      HWND w = e.RenderWindow()->Handle();
      if (shown != clNone)
        for (POINT p : {POINT{1, 1}, POINT{20, 15}, POINT{38, 28}})
          if (OnScreen(w, p.x, p.y) != shown)
            stale.push_back("pass " + std::to_string(pass) + " step " + std::to_string(step));
      shown = StepColour(pass, step);
      d.GetCanvas()->Brush.Color = shown;
      d.GetCanvas()->Brush.Style = bsSolid;
      d.GetCanvas()->FillRect(Rect(0, 0, d.Width, d.Height));
    };
    e.Execute();
    EXPECT_EQ(e.Steps.size(), c.Passes == teTwoPasses ? 10u : 5u) << c.Name;
    EXPECT_EQ(stale, std::vector<std::string>{}) << c.Name;
  }
}

TEST(Framework, PrepareOnAnImagePlacesTheWindowAtItsOffset) {
  Stage s;
  TFlickerFreeTransition e;
  ASSERT_TRUE(e.Prepare(s.Image, Rect(2, 3, 22, 13)));
  EXPECT_TRUE(e.Prepared());
  EXPECT_TRUE(TransitionInProgress);
  TTERenderWindow* rw = e.RenderWindow();
  ASSERT_NE(rw, nullptr);
  EXPECT_EQ(rw->Parent(), s.Form.get());
  EXPECT_EQ(rw->BoundsRect(), Rect(12, 11, 32, 21));
  EXPECT_TRUE(IsWindowVisible(rw->Handle()));
  EXPECT_EQ(e.Control(), s.Form.get());
  EXPECT_EQ(e.TargetRect(), Rect(2, 3, 22, 13));
  EXPECT_EQ(e.ControlRect(), Rect(12, 11, 32, 21));
  EXPECT_EQ(e.ScreenRect(), Rect(112, 111, 132, 121));
  EXPECT_EQ(e.OldPicture(), nullptr);  // the cut never takes one
  e.UnPrepare();
  EXPECT_FALSE(TransitionInProgress);
  EXPECT_EQ(RenderWindowsOn(s.Wnd()), 0);
}

TEST(Framework, InvisibleChainAnswersFalseUntilShown) {
  Stage s;
  s.Form->Hide();
  Pump();
  TFlickerFreeTransition e;
  EXPECT_FALSE(e.Prepare(s.Image, Rect(0, 0, 10, 10)));
  EXPECT_FALSE(TransitionInProgress);
  EXPECT_EQ(RenderWindowsOn(s.Wnd()), 0);
  s.Form->Show();
  Pump();
  EXPECT_TRUE(e.Prepare(s.Image, Rect(0, 0, 10, 10)));
}

TEST(Framework, OnlyOneEffectIsPreparedAtATime) {
  Stage s;
  TFlickerFreeTransition a, b;
  ASSERT_TRUE(a.Prepare(s.Image, Rect(0, 0, 10, 10)));
  EXPECT_FALSE(b.Prepare(s.Image, Rect(0, 0, 10, 10)));
  EXPECT_FALSE(b.Prepared());
  EXPECT_EQ(RenderWindowsOn(s.Wnd()), 1);
  a.UnPrepare();
  EXPECT_TRUE(b.Prepare(s.Image, Rect(0, 0, 10, 10)));
}

TEST(Framework, PreparingTwiceLeavesOneWindowAndOnePicture) {
  Stage s;
  StepRecorder e;
  ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 20, 10)));
  ASSERT_TRUE(e.Prepare(s.Image, Rect(5, 5, 25, 15)));
  EXPECT_EQ(RenderWindowsOn(s.Wnd()), 1);
  ASSERT_NE(e.OldPicture(), nullptr);
  EXPECT_EQ(e.OldPicture()->Width(), 20);
  // Grabbed from the screen: the image's coded pixels at (5, 5).
  EXPECT_EQ(PixelAt(e.OldPicture(), 0, 0), testpics::CodedColor(5, 5, 1));
  EXPECT_EQ(PixelAt(e.OldPicture(), 19, 9), testpics::CodedColor(24, 14, 1));
}

TEST(Framework, ClipChildrenStyleIsPutBack) {
  Stage s;
  HWND w = s.Wnd();
  SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) & ~WS_CLIPCHILDREN);
  TFlickerFreeTransition e;
  ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 10, 10)));
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_CLIPCHILDREN);
  e.Execute();
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_CLIPCHILDREN);
  SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_CLIPCHILDREN);
  ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 10, 10)));
  e.UnPrepare();
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_CLIPCHILDREN);
}

TEST(Framework, ExecuteWithoutPrepareFiresOnlyTheOuterEvents) {
  TFlickerFreeTransition e;
  EventLog log;
  log.Attach(e);
  e.Execute();
  EXPECT_EQ(log.Names, (Names{"before", "after"}));
  e.SetEnabled(false);  // cannot execute at all
  log.Names.clear();
  e.Execute();
  EXPECT_EQ(log.Names, (Names{"before", "after"}));
}

TEST(Framework, CutOnScreenLeavesTheNewPicture) {
  Stage s;
  TFlickerFreeTransition e;
  EventLog log;
  log.Attach(e);
  e.Milliseconds = 5000;  // no influence on a cut
  ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 40, 30)));
  auto next = testpics::Coded(40, 30, 2);
  s.Image->Picture()->SetGraphic(next.get());
  e.Execute();
  EXPECT_EQ(log.Names, (Names{"before", "start", "end", "after"}));
  EXPECT_FALSE(e.Prepared());
  EXPECT_EQ(RenderWindowsOn(s.Wnd()), 0);
  EXPECT_EQ(s.Form->HelpContext, 0);  // the refresh code is gone again
  Pump();
  std::unique_ptr<TBitmap> shown(CaptureScreenRect(Rect(110, 108, 150, 138), pf32bit));
  EXPECT_EQ(testpics::FirstDifference(shown.get(), next.get()), "");
}

TEST(Framework, CutFrameIsTheOldPictureWithTheNewAtTheTarget) {
  Stage s;
  TFlickerFreeTransition e;
  EventLog log;
  log.Attach(e);
  const TRect area = Rect(4, 4, 20, 16);
  ASSERT_TRUE(e.Prepare(s.Image, area));
  auto oldFull = testpics::Solid(40, 30, clRed);
  auto newFull = testpics::Coded(40, 30, 7);
  testpics::FrameRecorder rec;
  EXPECT_EQ(e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25), 1);
  ASSERT_EQ(rec.Frames.size(), 1u);
  EXPECT_EQ(CheckFrame(rec.Frames[0].get(), oldFull.get(), area,
                       [](int x, int y) { return testpics::CodedColor(x, y, 7); }),
            "");
  EXPECT_EQ(log.Names, (Names{"before", "start", "end", "after"}));
  EXPECT_FALSE(e.Prepared());
}

TEST(Framework, TwoPassesPassThroughTheSolidColour) {
  struct Case {
    TColor Solid, Expected;
  } cases[] = {{clLime, clLime}, {clNone, clBlue}};  // clNone: the form's colour
  for (const Case& c : cases) {
    Stage s;
    TFlickerFreeTransition e;
    e.PassSetting = teTwoPasses;
    e.Pass2Options()->SolidColor = c.Solid;
    const TRect area = Rect(0, 0, 12, 10);
    ASSERT_TRUE(e.Prepare(s.Image, area));
    auto oldFull = testpics::Solid(40, 30, clRed);
    auto newFull = testpics::Coded(40, 30, 3);
    testpics::FrameRecorder rec;
    EXPECT_EQ(e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25), 2);
    ASSERT_EQ(rec.Frames.size(), 2u);
    EXPECT_EQ(CheckFrame(rec.Frames[0].get(), oldFull.get(), area, [&](int, int) { return c.Expected; }), "");
    EXPECT_EQ(CheckFrame(rec.Frames[1].get(), oldFull.get(), area,
                         [](int x, int y) { return testpics::CodedColor(x, y, 3); }),
              "");
  }
}

TEST(Framework, PaletteDependentRunsOnePassOnHighColour) {
  Stage s;
  TFlickerFreeTransition e;
  e.PassSetting = tePaletteDependent;
  ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 8, 8)));
  auto oldFull = testpics::Solid(40, 30, clRed);
  auto newFull = testpics::Coded(40, 30, 3);
  EXPECT_EQ(e.ExecuteToFrames(oldFull.get(), newFull.get(), [](TBitmap*) {}, 25), 1);
}

TEST(Framework, DistributedTimeHalvesEachPassAndComesBack) {
  Stage s;
  StepRecorder e;
  e.Total = 4;
  e.Milliseconds = 1001;
  e.PassSetting = teTwoPasses;
  e.Pass2Options()->DistributedTime = true;
  ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 10, 10)));
  auto oldFull = testpics::Solid(40, 30, clRed);
  auto newFull = testpics::Coded(40, 30, 3);
  e.ExecuteToFrames(oldFull.get(), newFull.get(), [](TBitmap*) {}, 25);
  EXPECT_EQ(e.MillisecondsSeen, (std::vector<int>{500, 500}));
  EXPECT_EQ(e.Milliseconds, 1001);
  // Also when a pass raises.
  e.ThrowInInitialize = true;
  ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 10, 10)));
  EXPECT_THROW(e.ExecuteToFrames(oldFull.get(), newFull.get(), [](TBitmap*) {}, 25), Exception);
  EXPECT_EQ(e.Milliseconds, 1001);
  EXPECT_FALSE(e.Prepared());
  EXPECT_FALSE(TransitionInProgress);
}

TEST(Framework, TimedFramesShowTheAreaOverTheOldPicture) {
  Stage s;
  StepRecorder e;
  e.Total = 5;
  e.Milliseconds = 200;
  e.WantWorkBitmap = true;
  // Each step paints one more column of the new picture into the work bitmap.
  e.OnStep = [&](TTETransitionData& d, int step) {
    BitBlt(d.WorkBitmap->Canvas()->Handle(), 0, 0, step * 2, d.Height, d.NewPicture->Canvas()->Handle(), 0, 0,
           SRCCOPY);
  };
  const TRect area = Rect(6, 4, 16, 12);
  ASSERT_TRUE(e.Prepare(s.Image, area));
  auto oldFull = testpics::Coded(40, 30, 5);
  auto newFull = testpics::Coded(40, 30, 6);
  testpics::FrameRecorder rec;
  int frames = e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25);
  ASSERT_EQ(frames, static_cast<int>(rec.Frames.size()));
  ASSERT_EQ(e.Steps, (std::vector<int>{1, 2, 3, 4}));
  for (size_t i = 0; i < e.Steps.size(); ++i) {
    int cols = e.Steps[i] * 2;
    EXPECT_EQ(CheckFrame(rec.Frames[i].get(), oldFull.get(), area,
                         [&](int x, int y) { return testpics::CodedColor(x, y, x - area.Left < cols ? 6 : 5); }),
              "")
        << "frame " << i;
  }
  EXPECT_EQ(CheckFrame(rec.Frames.back().get(), oldFull.get(), area,
                       [](int x, int y) { return testpics::CodedColor(x, y, 6); }),
            "");
}

namespace {

// Shows its frames from a source of SourceWidth columns when one is given,
// narrower than the area: the frame keeps the background where it lacks.
class NarrowSource : public StepRecorder {
 public:
  int SourceWidth = 0;
  std::unique_ptr<TBitmap> Source;

 protected:
  TCanvas* FrameSourceCanvas(TTETransitionData& Data) override {
    if (!SourceWidth) return StepRecorder::FrameSourceCanvas(Data);
    Source = std::make_unique<TBitmap>();
    SetupBitmap(Source.get(), nullptr, SourceWidth, Data.Height, pf32bit);
    BitBlt(Source->Canvas()->Handle(), 0, 0, SourceWidth, Data.Height, Data.GetCanvas()->Handle(), 0, 0, SRCCOPY);
    return Source->Canvas();
  }
};

}  // namespace

TEST(Framework, FramesOfAnAreaOverTheWholePictureAndOfSmallerOnesAlike) {
  // Odd sizes over 64 pixels. An area over the whole frame needs no copy of
  // the old picture under it; an area that leaves any of the frame, or a
  // source narrower than the area, shows the old picture there in every
  // frame, the frame bitmap being the same from frame to frame.
  struct Case {
    const char* Name;
    int FullW, FullH;
    TRect Area;
    int SourceWidth;
  } cases[] = {
      {"whole frame", 97, 41, Rect(0, 0, 97, 41), 0},
      {"top-left part", 120, 60, Rect(0, 0, 97, 41), 0},
      {"one column short", 98, 41, Rect(0, 0, 97, 41), 0},
      {"one row short", 97, 42, Rect(0, 0, 97, 41), 0},
      {"inside", 120, 60, Rect(3, 2, 100, 43), 0},
      {"narrow source", 97, 41, Rect(0, 0, 97, 41), 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Stage s;
    s.Form->SetBounds(100, 100, c.FullW + 20, c.FullH + 20);
    s.Image->SetBounds(10, 8, c.FullW, c.FullH);
    NarrowSource e;
    e.SourceWidth = c.SourceWidth;
    e.Total = 6;
    e.WantWorkBitmap = true;
    // Each step paints 16 more columns of the new picture into the work bitmap.
    e.OnStep = [&](TTETransitionData& d, int step) {
      BitBlt(d.WorkBitmap->Canvas()->Handle(), 0, 0, step * 16, d.Height, d.NewPicture->Canvas()->Handle(), 0, 0,
             SRCCOPY);
    };
    ASSERT_TRUE(e.Prepare(s.Image, c.Area));
    auto oldFull = testpics::Coded(c.FullW, c.FullH, 5);
    auto newFull = testpics::Coded(c.FullW, c.FullH, 6);
    testpics::FrameRecorder rec;
    int frames = e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25);
    ASSERT_EQ(frames, static_cast<int>(rec.Frames.size()));
    ASSERT_EQ(e.Steps, (std::vector<int>{1, 2, 3, 4, 5}));
    for (size_t i = 0; i < e.Steps.size(); ++i) {
      const int cols = e.Steps[i] * 16;
      const int shown = c.SourceWidth ? c.Area.Left + c.SourceWidth : c.Area.Right;
      EXPECT_EQ(CheckFrame(rec.Frames[i].get(), oldFull.get(), Rect(c.Area.Left, c.Area.Top, shown, c.Area.Bottom),
                           [&](int x, int y) { return testpics::CodedColor(x, y, x - c.Area.Left < cols ? 6 : 5); }),
                "")
          << "frame " << i;
    }
    EXPECT_EQ(CheckFrame(rec.Frames.back().get(), oldFull.get(), c.Area,
                         [](int x, int y) { return testpics::CodedColor(x, y, 6); }),
              "");
  }
}

namespace {

// Runs in a pixel format of its own; each step fills the work bitmap with
// noise (the unused top byte of 32-bit pixels too) and keeps what GDI's copy
// of it gives, the frame the step should compose.
class NoiseSteps : public StepRecorder {
 public:
  TPixelFormat Format = pf32bit;
  uint32_t Seed = 7;
  std::vector<std::unique_ptr<TBitmap>> Expected;
  TPixelFormat GetPixelFormat() const override { return Format; }
  NoiseSteps() {
    WantWorkBitmap = true;
    OnStep = [this](TTETransitionData& d, int) {
      TBitmap* w = d.WorkBitmap;
      const int bytes = DibRowBytes(w->Width(), w->BitCount());
      for (int y = 0; y < w->Height(); ++y) {
        uint8_t* row = w->ScanLine(y);
        for (int i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>((Seed = Seed * 1103515245u + 12345u) >> 23);
      }
      auto copy = std::make_unique<TBitmap>();
      SetupBitmap(copy.get(), nullptr, w->Width(), w->Height(), Format);
      BitBlt(copy->Canvas()->Handle(), 0, 0, w->Width(), w->Height(), w->Canvas()->Handle(), 0, 0, SRCCOPY);
      Expected.push_back(std::move(copy));
    };
  }
};

// The first pixel byte where A and B differ, as "x,y byte i"; empty when none.
std::string FirstByteDifference(TBitmap* A, TBitmap* B) {
  if (A->Width() != B->Width() || A->Height() != B->Height() || A->BitCount() != B->BitCount()) return "size";
  const int bpp = A->BitCount() / 8;
  for (int y = 0; y < A->Height(); ++y) {
    const uint8_t *a = A->ScanLine(y), *b = B->ScanLine(y);
    for (int i = 0; i < A->Width() * bpp; ++i)
      if (a[i] != b[i]) return std::to_string(i / bpp) + "," + std::to_string(y) + " byte " + std::to_string(i % bpp);
  }
  return {};
}

}  // namespace

TEST(Framework, FramesOverTheWholePictureCopyEveryByteAsGdiDoes) {
  // A frame over the whole picture is a straight copy of the work bitmap in
  // every format with 16 bits or more: the same bytes as GDI's copy, at odd
  // widths over 64 pixels.
  struct Case {
    TPixelFormat Format;
    int W, H;
  } cases[] = {{pf32bit, 97, 41}, {pf24bit, 97, 41}, {pf16bit, 97, 41}, {pf15bit, 97, 41}, {pf24bit, 65, 3},
               {pf16bit, 131, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Format) + " " + std::to_string(c.W) + "x" + std::to_string(c.H));
    Stage s;
    s.Form->SetBounds(100, 100, c.W + 20, c.H + 20);
    s.Image->SetBounds(10, 8, c.W, c.H);
    NoiseSteps e;
    e.Format = c.Format;
    e.Total = 4;
    ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, c.W, c.H)));
    auto oldFull = testpics::Coded(c.W, c.H, 5), newFull = testpics::Coded(c.W, c.H, 6);
    testpics::FrameRecorder rec;
    std::vector<std::unique_ptr<TBitmap>> frames;
    e.ExecuteToFrames(oldFull.get(), newFull.get(), [&](TBitmap* f) {
      auto keep = std::make_unique<TBitmap>();
      SetupBitmap(keep.get(), nullptr, f->Width(), f->Height(), c.Format);
      BitBlt(keep->Canvas()->Handle(), 0, 0, f->Width(), f->Height(), f->Canvas()->Handle(), 0, 0, SRCCOPY);
      frames.push_back(std::move(keep));
    }, 25);
    ASSERT_EQ(e.Expected.size(), 3u);
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < e.Expected.size(); ++i)
      EXPECT_EQ(FirstByteDifference(frames[i].get(), e.Expected[i].get()), "") << "frame " << i;
  }
}

TEST(Framework, TheOldAreaComesFromTheOldPictureNotTheScreen) {
  // Prepare grabs the screen; composed frames take the area from the old
  // picture instead, every pixel of it, and past the old picture's edge
  // nothing of the grab stays (a new bitmap's white).
  Stage s;
  s.Form->SetBounds(100, 100, 140, 80);  // blue where the image does not reach
  s.Image->SetBounds(10, 8, 120, 60);
  for (int fullW : {120, 90}) {
    SCOPED_TRACE(fullW);
    StepRecorder e;
    e.Total = 2;
    std::unique_ptr<TBitmap> seen;
    e.OnStep = [&](TTETransitionData& d, int) {
      if (seen) return;
      seen = std::make_unique<TBitmap>();
      seen->Assign(d.OldPicture);
    };
    const TRect area = Rect(3, 2, 100, 43);
    ASSERT_TRUE(e.Prepare(s.Image, area));
    auto oldFull = testpics::Coded(fullW, 60, 5), newFull = testpics::Coded(fullW, 60, 6);
    e.ExecuteToFrames(oldFull.get(), newFull.get(), [](TBitmap*) {}, 25);
    ASSERT_TRUE(seen);
    std::string wrong;
    for (int y = 0; y < area.Height() && wrong.empty(); ++y)
      for (int x = 0; x < area.Width() && wrong.empty(); ++x) {
        const int fx = area.Left + x, fy = area.Top + y;
        const TColor want = fx < fullW ? testpics::CodedColor(fx, fy, 5) : clWhite;
        if (PixelAt(seen.get(), x, y) != want) wrong = std::to_string(x) + "," + std::to_string(y);
      }
    EXPECT_EQ(wrong, "");
  }
}

TEST(Framework, FramesFollowingPrepareTakeNoGrabAndShowTheSameFrames) {
  // With frames to follow Prepare leaves the screen alone, and the frames
  // path makes the old picture itself: every frame the same as after a grab,
  // on one pass and on two (whose middle picture is made before the work
  // bitmap), at an odd size over 64 pixels.
  struct Case {
    const char* Name;
    TTEPassSettingType Passes;
    TColor Solid;
  } cases[] = {{"one pass", teOnePass, clNone}, {"two passes, solid", teTwoPasses, clLime},
               {"two passes, control", teTwoPasses, clNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::unique_ptr<TBitmap>> frames[2];
    for (int follow = 0; follow < 2; ++follow) {
      Stage s;
      s.Form->SetBounds(100, 100, 140, 80);
      s.Image->SetBounds(10, 8, 120, 60);
      StepRecorder e;
      e.FramesFollow = follow != 0;
      e.Total = 4;
      e.WantWorkBitmap = true;
      e.PassSetting = c.Passes;
      e.Pass2Options()->SolidColor = c.Solid;
      e.Pass2Options()->UseSolidColor = c.Solid != clNone;
      // Each step shows the pass's old picture in its left part and the new
      // one in the rest.
      e.OnStep = [&](TTETransitionData& d, int step) {
        HDC w = d.WorkBitmap->Canvas()->Handle();
        BitBlt(w, 0, 0, d.Width, d.Height, d.NewPicture->Canvas()->Handle(), 0, 0, SRCCOPY);
        BitBlt(w, 0, 0, d.Width - step * 23, d.Height, d.OldPicture->Canvas()->Handle(), 0, 0, SRCCOPY);
      };
      const TRect area = Rect(3, 2, 100, 43);
      ASSERT_TRUE(e.Prepare(s.Image, area));
      EXPECT_EQ(e.OldPicture() == nullptr, e.FramesFollow);
      auto oldFull = testpics::Coded(120, 60, 5), newFull = testpics::Coded(120, 60, 6);
      testpics::FrameRecorder rec;
      e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25);
      frames[follow] = std::move(rec.Frames);
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    ASSERT_GE(frames[0].size(), 4u);
    for (size_t i = 0; i < frames[0].size(); ++i)
      EXPECT_EQ(testpics::FirstDifference(frames[1][i].get(), frames[0][i].get()), "") << "frame " << i;
  }
}

TEST(Framework, NoStepsAbortsSilentlyAfterCleanUp) {
  Stage s;
  StepRecorder e;
  e.Total = 0;
  e.Milliseconds = 100;
  EventLog log;
  log.Attach(e);
  ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 10, 10)));
  EXPECT_THROW(e.Execute(), EAbort);
  EXPECT_EQ(e.Finalized, 1);
  EXPECT_EQ(log.Names, (Names{"before", "start", "after"}));
  EXPECT_FALSE(e.Prepared());
  EXPECT_EQ(RenderWindowsOn(s.Wnd()), 0);
}

TEST(Framework, DirectionsAndReversal) {
  StepRecorder e;  // allows tedNone only
  e.SetDirection(tedLeft);
  EXPECT_EQ(e.Direction(), tedNone);
  EXPECT_EQ(e.GetReversedDirection(), tedNone);
  TFlickerFreeTransition a, b;
  a.Milliseconds = 77;
  a.PassSetting = teTwoPasses;
  a.Pass2Options()->SolidColor = clLime;
  a.Reversed = true;
  a.AbortOnEscape = true;
  b.Assign(&a);
  EXPECT_EQ(b.Milliseconds, 77);
  EXPECT_EQ(b.PassSetting, teTwoPasses);
  EXPECT_EQ(b.Pass2Options()->SolidColor, clLime);
  EXPECT_TRUE(b.Reversed);
  EXPECT_TRUE(b.AbortOnEscape);
  EXPECT_THROW(b.Assign(a.Pass2Options()), EConvertError);
  auto* opts = new TTEPass2OptionsType;
  opts->DistributedTime = true;
  b.SetPass2Options(opts);
  EXPECT_EQ(b.Pass2Options(), opts);
  b.SetPass2Options(opts);  // the same object again changes nothing
  EXPECT_TRUE(b.Pass2Options()->DistributedTime);
  EXPECT_EQ(b.Version(), "Version 3.4");
  EXPECT_EQ(b.GetDescription(), "Flicker free cut");
}

TEST(Framework, RegistryAndLists) {
  RegisterTransitionEffect<TFlickerFreeTransition>();
  int cuts = 0;
  for (const auto& c : TransitionEffectClasses()) cuts += c.Info == TFlickerFreeTransition::StaticClassInfo();
  EXPECT_EQ(cuts, 1);
  const TTransitionEffectClass* found = FindTransitionEffectClass("tflickerfreetransition");
  ASSERT_NE(found, nullptr);
  std::unique_ptr<TTransitionEffect> made(found->Create(nullptr));
  EXPECT_STREQ(made->ClassName(), "TFlickerFreeTransition");
  EXPECT_EQ(FindTransitionEffectClass("TNoSuchEffect"), nullptr);

  TComponent root;
  auto* list = new TTransitionList;
  auto* owned = new TFlickerFreeTransition(&root);
  auto* loose = new TFlickerFreeTransition;
  owned->SetTransitionList(list);
  loose->SetTransitionList(list);
  EXPECT_EQ(list->Count(), 2);
  std::vector<TComponent*> children;
  list->GetChildren([&](TComponent* c) { children.push_back(c); }, &root);
  EXPECT_EQ(children, (std::vector<TComponent*>{owned}));
  TComponent other;
  children.clear();
  list->GetChildren([&](TComponent* c) { children.push_back(c); }, &other);
  EXPECT_TRUE(children.empty());
  delete loose;  // leaves the list
  EXPECT_EQ(list->Count(), 1);
  delete list;  // frees the owned effect once; its owner forgets it
  EXPECT_EQ(root.ComponentCount(), 0);
}
