// The playback window in this process with shows built in memory: the
// order and times of the slides on screen, input, schedules, the context
// menu, a transition broken off by a key, and resources over many changes.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/TransEff.h"
#include "effects/teTimed.h"
#include "player/SlidePrep.h"
#include "player/SlideShow.h"
#include "tests/support/AviWriter.h"
#include "tests/support/GdiHeadroom.h"
#include "tests/support/PasswordSetting.h"
#include "tests/support/TimeBounds.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

using namespace vcl;
using timebounds::About;
using timebounds::EndBoundMs;

namespace {

// A show of solid-colour slides designed for this screen.
struct ColourShow {
  TSlideShow Show{nullptr, nullptr};

  ColourShow() = default;
  ColourShow(std::initializer_list<TColor> Colours, int32_t Ms) {
    for (TColor c : Colours) Add(c, Ms);
  }

  TSlide* Add(TColor Colour, int32_t Ms) {
    auto* s = new TSlide(&Show);
    s->FBackground->Color = Colour;
    s->Duration = sdTimeElapsed;
    s->Additional_Time = Ms;
    s->AddToShow(&Show, Show.SlideCount());
    return s;
  }
};

struct Sample {
  DWORD At;
  COLORREF Colour;
};

COLORREF ScreenPixel(int X, int Y) {
  HDC dc = GetDC(nullptr);
  COLORREF c = GetPixel(dc, X, Y);
  ReleaseDC(nullptr, dc);
  return c;
}

// Plays a show modally while a probe samples the screen every 40 ms (away
// from the centre, where the context menu opens)
// and runs the script's actions when their time has come.
class Playback {
 public:
  explicit Playback(TSlideShow* Show, int StartIndex = 0) {
    Form = new TSlidePrepForm(Application, StartIndex, Point(Screen->Width(), Screen->Height()), Show, false, true,
                              nullptr);
    Form->FLoop = true;
    Form->FHideCursor = false;
  }
  ~Playback() { delete Form; }

  void At(DWORD Ms, std::function<void()> Action) { Script.push_back({Ms, std::move(Action), false}); }
  void PostKey(DWORD Ms, WPARAM Key = VK_SPACE) {
    At(Ms, [this, Key] { PostMessageA(Form->Handle(), WM_KEYDOWN, Key, 1); });
  }
  void PostMove(DWORD Ms, int X, int Y) {
    At(Ms, [this, X, Y] { PostMessageA(Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(X, Y)); });
  }

  // Answers whether the window closed by itself within Limit ms; otherwise
  // it is stopped from outside.
  bool Run(DWORD Limit) {
    TTimer probe(nullptr);
    probe.SetInterval(40);
    DWORD start = GetTickCount();
    bool forced = false;
    probe.OnTimer = [&](TObject*) {
      DWORD at = GetTickCount() - start;
      if (Form->HandleAllocated() && IsWindowVisible(Form->WindowHandle()))
        Samples.push_back({at, ScreenPixel(Probe.X, Probe.Y)});
      for (auto& s : Script)
        if (!s.Done && at >= s.Ms) {
          s.Done = true;
          s.Action();
        }
      if (at > Limit && !forced) {
        forced = true;
        Form->StopForTest();
      }
    };
    probe.SetEnabled(true);
    Form->ShowModal();
    Ended = GetTickCount() - start;
    return !forced;
  }

  // The run of distinct colours seen, with the time each began.
  std::vector<Sample> Changes() const {
    std::vector<Sample> out;
    for (const Sample& s : Samples)
      if (out.empty() || out.back().Colour != s.Colour) out.push_back(s);
    return out;
  }
  std::string Describe() const {
    std::string out;
    for (const Sample& s : Changes()) out += Format("%lu ms: %06lX\n", s.At, s.Colour);
    return out;
  }
  // The slides' colours in the order they showed, without the black of the
  // window before its first slide.
  std::vector<COLORREF> Colours() const {
    std::vector<COLORREF> out;
    for (const Sample& s : Changes()) out.push_back(s.Colour);
    if (!out.empty() && out.front() == 0) out.erase(out.begin());
    return out;
  }

  TSlidePrepForm* Form;
  TPoint Probe{Screen->Width() / 4, Screen->Height() / 4};
  std::vector<Sample> Samples;
  DWORD Ended = 0;

 private:
  struct Step {
    DWORD Ms;
    std::function<void()> Action;
    bool Done;
  };
  std::vector<Step> Script;
};

class PlaybackWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    PasswordVerified = false;
    SetCursorPos(200, 200);
  }
};

}  // namespace

TEST_F(PlaybackWindow, SlidesFollowInOrderAtTheirTimesAndLoop) {
  ColourShow c({clRed, clLime, clBlue}, 1500);
  Playback p(&c.Show);
  p.PostKey(5300);
  EXPECT_TRUE(p.Run(5300 + EndBoundMs + 1000)) << "a key did not end the show";
  EXPECT_LT(p.Ended, 5300 + EndBoundMs);
  std::vector<Sample> ch = p.Changes();
  std::vector<COLORREF> want{clRed, clLime, clBlue, clRed};
  // The window is black until the first slide has been prepared.
  if (!ch.empty() && ch.front().Colour == 0) ch.erase(ch.begin());
  ASSERT_GE(ch.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(ch[i].Colour, want[i]) << "change " << i << " of\n" << p.Describe();
    if (i > 0) {
      EXPECT_TRUE(About(ch[i].At - ch[i - 1].At, 1500)) << "change " << i;
    }
  }
  // Sooner than a slide's time: the first slide does not wait for the timer.
  EXPECT_LT(ch.front().At, 1500u);
}

TEST_F(PlaybackWindow, AnEmptyShowIsBlackAndEndsOnInput) {
  ColourShow c;
  Playback p(&c.Show);
  p.PostKey(800);
  EXPECT_TRUE(p.Run(3000));
  ASSERT_FALSE(p.Samples.empty());
  for (const Sample& s : p.Samples) EXPECT_EQ(s.Colour, COLORREF(0)) << s.At;
}

TEST_F(PlaybackWindow, TheFirstMouseEventOnlySetsTheReference) {
  ColourShow c;
  c.Add(clRed, 60000);
  Playback p(&c.Show);
  // The platform's own move after the window appears comes at the cursor,
  // (200, 200); these repeat it.
  p.PostMove(600, 200, 200);
  p.PostMove(900, 200, 200);
  bool movedElsewhere = false;
  p.At(1400, [&] {
    movedElsewhere = true;
    PostMessageA(p.Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(260, 230));
  });
  EXPECT_TRUE(p.Run(1400 + EndBoundMs + 1000));
  EXPECT_TRUE(movedElsewhere) << "the show ended before the mouse moved elsewhere";
  EXPECT_GE(p.Ended, 1400u);
  EXPECT_LT(p.Ended, 1400 + EndBoundMs);
}

TEST_F(PlaybackWindow, ALeftClickOrACloseRequestEndsTheShow) {
  for (unsigned msg : {unsigned(WM_LBUTTONDOWN), unsigned(WM_CLOSE)}) {
    ColourShow c;
    c.Add(clRed, 60000);
    Playback p(&c.Show);
    p.At(700, [&] { PostMessageA(p.Form->Handle(), msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(5, 5)); });
    EXPECT_TRUE(p.Run(700 + EndBoundMs + 1000)) << msg;
    EXPECT_LT(p.Ended, 700 + EndBoundMs) << msg;
  }
}

TEST_F(PlaybackWindow, ASlideWhoseScheduleForbidsItNowIsSkipped) {
  ColourShow c;
  c.Add(clRed, 700);
  TSlide* hidden = c.Add(clLime, 700);
  hidden->FSchedule->FEnd = EncodeDate(2001, 1, 1);
  c.Add(clBlue, 700);
  Playback p(&c.Show);
  p.PostKey(3300);
  EXPECT_TRUE(p.Run(6000));
  std::vector<COLORREF> seen = p.Colours();
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(std::vector<COLORREF>(seen.begin(), seen.begin() + 4),
            (std::vector<COLORREF>{clRed, clBlue, clRed, clBlue}));
  for (COLORREF s : seen) EXPECT_NE(s, COLORREF(clLime));
}

// The search for the next slide may ask every slide's schedule; the clock is
// read once for all of them, not once a slide.
int ClockReads = 0;
TDateTime CountingClock() {
  ++ClockReads;
  return EncodeDate(2024, 5, 15) + EncodeTime(12, 0, 0, 0);
}

TEST_F(PlaybackWindow, TheSearchForTheNextSlideReadsTheClockOnce) {
  ColourShow c;
  c.Add(clRed, 700);
  const int refused = 2000;
  for (int i = 0; i < refused; ++i) c.Add(clLime, 700)->FSchedule->DayMask = SDayOfWeek();
  TSlide* open = c.Add(clBlue, 700);
  open->FSchedule->DayMask = {Wed};  // the clock's day
  Playback p(&c.Show);
  ClockReads = 0;
  SetClock(CountingClock);
  p.Form->SetNextIndexForTest(0);
  p.Form->FindNextSlide();
  SetClock(nullptr);
  EXPECT_EQ(p.Form->NextIndex(), refused + 1);
  EXPECT_EQ(ClockReads, 1);
}

TEST_F(PlaybackWindow, WithoutLoopingTheLastSlideIsShownForItsTimeThenTheWindowCloses) {
  ColourShow c;
  c.Add(clRed, 600);
  c.Add(clBlue, 900);
  Playback p(&c.Show);
  p.Form->FLoop = false;
  EXPECT_TRUE(p.Run(5000));
  EXPECT_EQ(p.Colours().back(), COLORREF(clBlue));
  std::vector<Sample> ch = p.Changes();
  ASSERT_FALSE(ch.empty());
  EXPECT_TRUE(About(p.Ended - ch.back().At, 900));
}

namespace {

struct SlowRun {
  DWORD Took = 0;
  bool Aborted = false;
};

// A slow timed effect of the tests' own, made by the transition runner in
// place of the slide's; it tells how it ran when it is freed.
class SlowEffect : public TTimedTransitionEffect {
 public:
  SlowEffect(std::vector<SlowRun>& Runs) : FRuns(Runs), FStart(GetTickCount()) {}
  ~SlowEffect() override { FRuns.push_back({GetTickCount() - FStart, Aborted()}); }

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override {
    TTimedTransitionEffect::Initialize(Data, TotalSteps);
    TotalSteps = 400;
  }

 private:
  std::vector<SlowRun>& FRuns;
  DWORD FStart;
};

// Slides change with SlowEffect of Ms; During runs as each effect is made
// (input that arrives while it runs).
class SlowTransitions {
 public:
  SlowTransitions(int Ms, std::function<void()> During) {
    InitTransitionEngine();
    TTransition::EffectFactory = [this, Ms, During](const TTransition&, TBitmap*) {
      if (During) During();
      auto* e = new SlowEffect(Runs);
      e->Milliseconds = Ms;
      return e;
    };
  }
  ~SlowTransitions() { TTransition::EffectFactory = &TTransition::CreateEffect; }
  std::vector<SlowRun> Runs;
};

COLORREF CanvasCentre(TSlidePrepForm* Form) {
  TBitmap* b = Form->SlideCanvas->Picture()->Bitmap();
  return ColorToRGB(b->Canvas()->Pixels(b->Width() / 2, b->Height() / 2));
}

}  // namespace

TEST_F(PlaybackWindow, AKeyDuringALongTransitionBreaksItOffAndThenEndsTheShow) {
  ColourShow c;
  c.Add(clRed, 60000);
  Playback p(&c.Show);
  // The key waits in the queue until the transition's poll sees it; it is
  // handled once the transition is over.
  SlowTransitions slow(6000, [&] { PostMessageA(p.Form->Handle(), WM_KEYDOWN, VK_SPACE, 1); });
  EXPECT_TRUE(p.Run(10000));
  ASSERT_EQ(slow.Runs.size(), 1u);
  EXPECT_TRUE(slow.Runs[0].Aborted);
  EXPECT_LT(slow.Runs[0].Took, EndBoundMs);
  EXPECT_EQ(CanvasCentre(p.Form), COLORREF(clRed)) << "the complete new picture stands after the break";
  // Well before the effect's own six seconds would have passed.
  EXPECT_LT(p.Ended, 1500 + EndBoundMs);
}

TEST_F(PlaybackWindow, MouseInputDoesNotBreakOffATransition) {
  ColourShow c;
  c.Add(clRed, 60000);
  Playback p(&c.Show);
  SlowTransitions slow(1200, [&] {
    PostMessageA(p.Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(7, 7));
    PostMessageA(p.Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(9, 9));
    PostMessageA(p.Form->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(9, 9));
  });
  p.Run(4000);
  ASSERT_GE(slow.Runs.size(), 1u);
  EXPECT_FALSE(slow.Runs[0].Aborted);
  EXPECT_GE(slow.Runs[0].Took, 1100u);
}

namespace {

// The context menu's window and the texts of its items.
std::vector<std::string> OpenMenuItems() {
  std::vector<std::string> items;
  HWND w = FindWindowA("#32768", nullptr);
  if (!w) return items;
  auto menu = reinterpret_cast<HMENU>(SendMessageA(w, 0x01E1 /* MN_GETHMENU */, 0, 0));
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    char text[64] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    items.push_back(text);
  }
  return items;
}

}  // namespace

TEST_F(PlaybackWindow, ARightClickOpensTheMenuAndDismissingItLetsTheShowGoOn) {
  ColourShow c({clRed, clLime}, 1500);
  Playback p(&c.Show);
  std::vector<std::string> items;
  p.At(600, [&] { PostMessageA(p.Form->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 50)); });
  // Inside the menu's own loop the probe keeps running.
  p.At(1000, [&] {
    items = OpenMenuItems();
    EndMenu();
  });
  p.PostKey(3800);
  EXPECT_TRUE(p.Run(7000));
  EXPECT_EQ(items, (std::vector<std::string>{"Back", "Forward", "Go To Slide...", "", "Pause", "Stop"}));
  std::vector<COLORREF> seen = p.Colours();
  ASSERT_GE(seen.size(), 2u) << "the show froze after the menu";
  EXPECT_EQ(seen[0], COLORREF(clRed));
  EXPECT_EQ(seen[1], COLORREF(clLime));
}

TEST_F(PlaybackWindow, GoToSlideWithoutAChoiceContinuesWithTheSlideThatWasNext) {
  ColourShow c({clRed, clLime, clBlue}, 60000);
  Playback p(&c.Show);
  p.At(700, [&] { p.Form->GoToSlide1Click(p.Form->GoToSlide1); });
  // The dialog is cancelled.
  p.At(1200, [] { PostMessageA(FindWindowA(nullptr, "Go To Slide..."), WM_CLOSE, 0, 0); });
  p.PostKey(1600);
  EXPECT_TRUE(p.Run(5000));
  std::vector<COLORREF> seen = p.Colours();
  EXPECT_EQ(seen, (std::vector<COLORREF>{clRed, clLime}));
}

TEST_F(PlaybackWindow, APasswordSetWithoutTheSystemsCheckerStillLetsInputEndTheShow) {
  ScreenSavePasswordSetting password;
  password.Set(1);
  ColourShow c;
  c.Add(clRed, 60000);
  Playback p(&c.Show);
  p.PostKey(700);
  EXPECT_TRUE(p.Run(4000));
  EXPECT_TRUE(PasswordVerified);
}

TEST_F(PlaybackWindow, AMoveThatBreaksOffAPictureDecodeButNotTheShowLeavesTheSlideWhole) {
  // Input that would end the show breaks off a long picture decode; a mouse
  // move back to the reference position does not end it, and the slide is
  // then prepared again before it shows.
  const char* b = std::getenv("QVLB_BINARY_DIR");
  std::string jpeg = std::string(b ? b : ".") + "\\tests\\pictures_fixtures\\pattern.jpg";
  ASSERT_TRUE(FileExists(jpeg));
  ColourShow c;
  c.Add(clRed, 1500);
  TSlide* picture = c.Add(clBlue, 60000);
  picture->FFileName = jpeg;
  picture->FPicWidth = static_cast<int16_t>(Screen->Width() / 2);
  picture->FPicHeight = static_cast<int16_t>(Screen->Height() / 2);
  Playback p(&c.Show);
  p.Probe = Point(Screen->Width() / 2, Screen->Height() / 2);
  bool brokenOff = false;
  p.PostMove(400, 200, 200);
  p.At(800, [&] {
    // The reference is set; the move waits while the slide is loaded and
    // prepared again.
    PostMessageA(p.Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(200, 200));
    const unsigned stops = DecodeStops();
    p.Form->StartImageLoad();
    p.Form->PrepareNextSlide();
    brokenOff = DecodeStops() != stops;
  });
  p.PostKey(2800);
  EXPECT_TRUE(p.Run(6000));
  EXPECT_TRUE(brokenOff) << "the waiting move did not break the decode off";
  std::vector<COLORREF> seen = p.Colours();
  ASSERT_EQ(seen.size(), 2u) << p.Describe();
  EXPECT_EQ(seen[0], COLORREF(clRed));
  EXPECT_NE(seen[1], COLORREF(clBlue)) << "the slide showed without its picture";
}

TEST_F(PlaybackWindow, ManySlideChangesLeaveGdiObjectsAndMemoryFlat) {
  ColourShow c;
  for (int i = 0; i < 20; ++i) c.Add(RGB(10 * i, 255 - 10 * i, 128), 1);
  auto memory = [] {
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof m;
    GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
    return static_cast<int64_t>(m.PagefileUsage);
  };
  int gdiBefore = 0;
  int64_t memBefore = 0;
  Playback p(&c.Show);
  bool measured = false;
  int gdiAfter = 0;
  int64_t memAfter = 0;
  // The first changes warm the caches; measure from the 20th to the 220th.
  TTimer watch(nullptr);
  watch.SetInterval(5);
  watch.OnTimer = [&](TObject*) {
    unsigned n = p.Form->SlideChanges();
    if (!gdiBefore && n >= 20) {
      gdiBefore = GdiHeadroom();
      memBefore = memory();
    }
    if (gdiBefore && !measured && n >= 220) {
      measured = true;
      gdiAfter = GdiHeadroom();
      memAfter = memory();
      PostMessageA(p.Form->Handle(), WM_KEYDOWN, VK_SPACE, 1);
    }
  };
  watch.SetEnabled(true);
  EXPECT_TRUE(p.Run(60000));
  ASSERT_TRUE(measured) << "only " << p.Form->SlideChanges() << " slide changes";
  EXPECT_LE(gdiBefore - gdiAfter, 2) << "GDI objects leaked over 200 slide changes";
  EXPECT_LT(memAfter - memBefore, 2 * 1024 * 1024) << "memory grew over 200 slide changes";
}

namespace {

// A one-second clip whose first frame (the slide's still picture) is blue
// and whose other frames are yellow.
std::string BlueThenYellowClip() {
  std::string name = GetCurrentDir() + "\\playback-clip.avi";
  WriteTestAvi(
      name, 64, 48, 10, [](int frame, int, int) { return frame == 0 ? clBlue : clYellow; }, false, 32);
  return name;
}

}  // namespace

TEST_F(PlaybackWindow, AVideoSlidePlaysInItsPictureRectangleAndTheShowGoesOnAfterIt) {
  std::string clip = BlueThenYellowClip();
  ColourShow c;
  TSlide* video = c.Add(clBlack, 400);
  video->FFileName = clip;
  video->FPicWidth = static_cast<int16_t>(Screen->Width() / 2);
  video->FPicHeight = static_cast<int16_t>(Screen->Height() / 2);
  c.Add(clRed, 60000);
  Playback centre(&c.Show);
  centre.Probe = Point(Screen->Width() / 2, Screen->Height() / 2);
  centre.PostKey(4500);
  EXPECT_TRUE(centre.Run(8000));
  std::vector<COLORREF> seen = centre.Colours();
  EXPECT_EQ(seen, (std::vector<COLORREF>{clBlue, clYellow, clRed})) << centre.Describe();
  std::vector<Sample> ch = centre.Changes();
  for (size_t i = 1; i < ch.size(); ++i)
    if (ch[i].Colour == COLORREF(clRed)) {
      // The clip's second, then the slide's own 400 ms after its end.
      EXPECT_TRUE(About(ch[i].At - ch[1].At, 1500, 500)) << centre.Describe();
    }
  DeleteFileA(clip.c_str());
}

TEST_F(PlaybackWindow, AVideoThatCannotBePlayedCountsAsEndedAtOnce) {
  std::string broken = GetCurrentDir() + "\\playback-broken.avi";
  FILE* f = fopen(broken.c_str(), "wb");
  fputs("RIFF not a video at all", f);
  fclose(f);
  ColourShow c;
  c.Add(clBlue, 400)->FFileName = broken;
  c.Add(clRed, 60000);
  Playback p(&c.Show);
  p.PostKey(2500);
  EXPECT_TRUE(p.Run(6000));
  std::vector<COLORREF> seen = p.Colours();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), COLORREF(clRed)) << "the show stopped at the broken video\n" << p.Describe();
  DeleteFileA(broken.c_str());
}
