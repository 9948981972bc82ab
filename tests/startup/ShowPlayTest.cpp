// The show's own steps around the playback window: settings, sounds, the
// Enter rule, the cursor and loop flags, slide numbers.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "player/QVLB_Common.h"
#include "player/SlidePrep.h"
#include "player/SlideShow.h"
#include "player/SlideShowPlay.h"
#include "player/Ssetup.h"

using namespace vcl;

namespace {

// Shared between the timer callback and the fixture, because Win32 callbacks here carry no pointer
// to the test. PlayAndWatch clears Shown before each run; afterwards it is only compared with
// null, as the window may be gone by then.
TSlidePrepForm* Shown = nullptr;
std::function<void()> WhileShown;

BOOL CALLBACK FindBlank(HWND w, LPARAM) {
  if (!IsWindowVisible(w)) return TRUE;
  // Visible windows of other classes give null here, so the search goes on; returning FALSE stops
  // it at the first playback window.
  Shown = dynamic_cast<TSlidePrepForm*>(TWinControl::FindControl(w));
  return Shown ? FALSE : TRUE;
}

// Runs from the thread's own message loop while Play is busy. Until a playback window is visible
// it returns and lets the timer fire again; then it stops the timer, so the flags are read and
// Escape is posted once.
void CALLBACK Poll(HWND, UINT, UINT_PTR id, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), FindBlank, 0);
  if (!Shown) return;
  KillTimer(nullptr, id);
  if (WhileShown) WhileShown();
  PostMessageA(Shown->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
}

class ShowPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    Key = ProgramKeyName();
    for (int i = 0; i < 3; ++i) {
      TSlide* s = new TSlide(&Show);
      s->AddToShow(&Show, i);
      s->FForeSound->Play_Sound = true;
      s->FBackSound->Play_Sound = true;
      s->Duration = i == 1 ? sdEnterPressed : sdTimeElapsed;
      s->Additional_Time = 1234;
    }
  }
  // Deletes the program's whole settings key for the current user, not just the two values written
  // by Settings.
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, Key.c_str()); }
  void Settings(bool silent, bool hideCursor) {
    RegWriteBool("Settings", "Silent", silent, Key);
    RegWriteBool("Settings", "HideMouseCursor", hideCursor, Key);
  }
  // Plays and records the window's flags while it is on screen.
  void PlayAndWatch(bool screenSaver, bool noLoop = false) {
    Shown = nullptr;
    WhileShown = [this] {
      HideCursor = Shown->FHideCursor;
      Loop = Shown->FLoop;
      // False only if both sampled sounds are off, one foreground and one background, from the
      // first and last slides.
      SoundsDuring = Show.Slides(0)->FForeSound->Play_Sound || Show.Slides(2)->FBackSound->Play_Sound;
    };
    UINT_PTR t = SetTimer(nullptr, 0, 50, Poll);
    Show.Play(0, noLoop, false, screenSaver, false, nullptr);
    // Needed when Play returned before Poll found a window; otherwise the timer is already gone
    // and this call does nothing.
    KillTimer(nullptr, t);
    WhileShown = nullptr;
    // A failure here leaves only this helper, so the calling test still runs its own checks.
    ASSERT_NE(Shown, nullptr) << "no playback window";
  }
  std::string Key;
  TSlideShow Show{nullptr, nullptr};
  bool HideCursor = false, Loop = false, SoundsDuring = false;
};

TEST_F(ShowPlay, ScreenSaverRunFollowsTheSettings) {
  struct {
    bool silent, hideCursor, showCursorFlag;
    bool soundsKept, cursorHidden;
  } cases[] = {{true, true, false, false, true},
               {false, true, false, true, true},
               {false, false, false, true, false},
               {true, true, true, false, false}};  // the show's flag keeps the cursor
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "silent " << c.silent << " hide " << c.hideCursor << " show flag "
                                    << c.showCursorFlag);
    // The slides are shared by all cases, and a silent run leaves their sounds off: without this
    // reset the second case, which expects sounds, would fail after the first.
    for (int i = 0; i < Show.SlideCount(); ++i) {
      Show.Slides(i)->FForeSound->Play_Sound = true;
      Show.Slides(i)->FBackSound->Play_Sound = true;
    }
    Settings(c.silent, c.hideCursor);
    Show.FShowCursor = c.showCursorFlag;
    PlayAndWatch(true);
    EXPECT_EQ(Silent, c.silent);
    EXPECT_EQ(SoundsDuring, c.soundsKept);
    EXPECT_EQ(HideCursor, c.cursorHidden);
    EXPECT_TRUE(Loop);  // a screen saver always loops
  }
}

TEST_F(ShowPlay, EnterSlidesLastFiveSecondsAndSlidesAreNumbered) {
  Settings(true, true);
  PlayAndWatch(true);
  EXPECT_EQ(Show.Slides(1)->Duration, sdTimeElapsed);
  // Slide 1 began as sdEnterPressed with 1234; the run makes it timed with 5000, while slide 0,
  // already timed, keeps its 1234.
  EXPECT_EQ(Show.Slides(1)->Additional_Time, 5000);
  EXPECT_EQ(Show.Slides(0)->Additional_Time, 1234);
  for (int i = 0; i < Show.SlideCount(); ++i) EXPECT_EQ(Show.Slides(i)->FSlideNumber, i + 1);
}

TEST_F(ShowPlay, OutsideTheScreenSaverSoundIsOnAndEnterStays) {
  Settings(true, true);
  // Starts from the opposite of the expected value, so the check below proves that Play itself
  // cleared it despite the stored silent setting.
  Silent = true;
  Show.FLoop = true;
  PlayAndWatch(false, true);
  EXPECT_FALSE(Silent);
  EXPECT_TRUE(SoundsDuring);
  EXPECT_FALSE(Loop);  // NoLoop wins over the show's flag
  EXPECT_EQ(Show.Slides(1)->Duration, sdEnterPressed);
}

}  // namespace
