// "Go To Slide..." in a playing show: the show waits while the dialog is
// open and goes on at the slide chosen, or at the one that was next.
#include <gtest/gtest.h>
#include <windows.h>

#include "player/GoToSlide.h"
#include "player/SlidePrep.h"
#include "player/Sound.h"
#include "tests/goto/GoToTestUtil.h"
#include "tests/sound/OurSoundLibrary.h"

using namespace vcl;

namespace {

// Reads the composed screen, not the form's own canvas, so it tells what a viewer would see there.
COLORREF ScreenPixel() {
  HDC dc = GetDC(nullptr);
  // Above the dialog, which opens in the middle of the screen.
  COLORREF c = GetPixel(dc, Screen->Width() / 4, Screen->Height() / 4);
  ReleaseDC(nullptr, dc);
  return c;
}

// Finds the dialog by its window title. The result is null when the control found is not a
// TGoToSlideForm, so callers test it before use.
TGoToSlideForm* OpenDialog() {
  return dynamic_cast<TGoToSlideForm*>(TWinControl::FindControl(FindWindowA(nullptr, "Go To Slide...")));
}

// The keys are posted, not sent: the dialog's own loop handles them once the script step that
// posted them has returned. GetFocus sees just the calling thread's windows, so this has to run on
// the GUI thread.
void Key(WPARAM Vk) {
  PostMessageA(GetFocus(), WM_KEYDOWN, Vk, 1);
  PostMessageA(GetFocus(), WM_KEYUP, Vk, 0xC0000001);
}

// A show of solid-colour slides of Ms each, played full screen.
struct TColourPlay {
  TColourPlay(std::initializer_list<TColor> Colours, int32_t Ms, bool ScreenSaver = true) {
    for (TColor c : Colours) {
      auto* s = new TSlide(&Show);
      s->FBackground->Color = c;
      s->Duration = sdTimeElapsed;
      s->Additional_Time = Ms;
      // Adding at SlideCount() appends, so the slides play in the order of Colours. The show frees
      // them.
      s->AddToShow(&Show, Show.SlideCount());
    }
    Form = std::make_unique<TSlidePrepForm>(Application, 0, Point(Screen->Width(), Screen->Height()), &Show,
                                            false, ScreenSaver, nullptr);
    Form->FLoop = true;
  }
  // Opens the dialog from the menu at 700 ms; the show ends at EndMs.
  void Run(DWORD EndMs) {
    // All steps must be queued before ShowModal, which does not return until the show ends.
    Script.At(700, [this] { Form->GoToSlide1Click(Form->GoToSlide1); });
    Script.At(EndMs, [this] {
      Form->StopForTest();
      // A dialog still open at the end runs a modal loop inside the show's, and ShowModal could
      // not return before it. Setting ModalResult ends that loop, and the flag makes the test fail
      // instead of hang.
      if (TGoToSlideForm* d = OpenDialog()) {
        DialogLeftOpen = true;
        d->ModalResult = mrCancel;
      }
    });
    Form->ShowModal();
    EXPECT_FALSE(DialogLeftOpen);
  }
  // Members are destroyed in reverse order: the script first, then the form, then the show the
  // form points to.
  TSlideShow Show{nullptr, nullptr};
  std::unique_ptr<TSlidePrepForm> Form;
  TModalScript Script;
  bool DialogLeftOpen = false;
};

}  // namespace

TEST(GoToSlideShow, TheShowGoesOnAtTheSlideChosenOrTheOneThatWasNext) {
  struct Case {
    const char* name;
    std::vector<WPARAM> keys;
    COLORREF after;
  } cases[] = {
      {"Enter takes the preselected next slide", {VK_RETURN}, clLime},
      {"a slide further on", {VK_RIGHT, VK_RIGHT, VK_RETURN}, clYellow},
      {"a slide before the one on screen", {VK_HOME, VK_RETURN}, clRed},
      {"Cancel", {VK_RIGHT, VK_ESCAPE}, clLime},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // With 60 s a slide, a change within the test can come only from the dialog. It opens over red
    // (index 0) with lime (1) preselected: two Rights reach yellow (3), while Escape drops the
    // move to blue and the show goes on with lime.
    TColourPlay p({clRed, clLime, clBlue, clYellow}, 60000);
    int preselected = -1;
    COLORREF before = 0, after = 0;
    p.Script.At(1200, [&] {
      before = ScreenPixel();
      if (TGoToSlideForm* d = OpenDialog()) preselected = d->ImageListBox->ItemIndex();
      for (WPARAM key : k.keys) Key(key);
    });
    p.Script.At(2200, [&] { after = ScreenPixel(); });
    p.Run(2400);
    EXPECT_EQ(before, COLORREF(clRed));
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(after, k.after);
  }
}

TEST(GoToSlideShow, NoSlideChangesWhileTheDialogIsOpen) {
  // Slides of 1 s: without the dialog the show would have moved on twice.
  TColourPlay p({clRed, clLime, clBlue}, 1000);
  std::vector<COLORREF> seen;
  for (DWORD at = 800; at <= 3000; at += 200) p.Script.At(at, [&] { seen.push_back(ScreenPixel()); });
  bool timerOff = false;
  p.Script.At(1000, [&] { timerOff = !p.Form->SlideTimer->Enabled(); });
  // Lime comes up soon after this key and lasts 1 s, so the look at 3600 ms falls inside its time.
  p.Script.At(3100, [] { Key(VK_ESCAPE); });
  COLORREF after = 0;
  p.Script.At(3600, [&] { after = ScreenPixel(); });
  p.Run(3800);
  EXPECT_TRUE(timerOff);
  EXPECT_EQ(seen, std::vector<COLORREF>(seen.size(), clRed));
  EXPECT_EQ(after, COLORREF(clLime));
}

// The timer runs in a stand-alone show but not in screen-saver mode, so being restored means on in
// the first case and still off in the second.
TEST(GoToSlideShow, TheKeepAwakeTimerIsStoppedMeanwhileAndRestored) {
  for (bool screenSaver : {false, true}) {
    SCOPED_TRACE(screenSaver ? "screen-saver mode" : "stand-alone show");
    TColourPlay p({clRed, clLime}, 60000, screenSaver);
    bool during = true, after = !screenSaver;
    p.Script.At(1000, [&] {
      during = p.Form->ScreenSaverTimer->Enabled();
      Key(VK_ESCAPE);
    });
    p.Script.At(1500, [&] { after = p.Form->ScreenSaverTimer->Enabled(); });
    p.Run(1700);
    EXPECT_FALSE(during);
    EXPECT_EQ(after, !screenSaver);
  }
}

// With sounds --------------------------------------------------------------------

namespace {

class GoToSlideSound : public OurSoundLibraryTest {};

}  // namespace

TEST_F(GoToSlideSound, ASoundEndingOrSyncingWhileTheDialogIsOpenChangesNoSlide) {
  struct Case {
    const char* name;
    TSlideDurationType rule;
    bool fore;
    int32_t soundMs, additional;
  } cases[] = {
      // Without the dialog these slides end at about 1100 ms and 1000 ms.
      {"the fore sound ends", sdForeSoundEnded, true, 800, 300},
      {"the back sound reaches its sync point", sdBackSoundSync, false, 4000, 1000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TColourPlay p({clRed, clLime}, 60000);
    // Only the first slide gets the rule under test. The second keeps its 60 s, so the change
    // after the dialog closes is the last one and the count stops at 2.
    TSlide* s = p.Show.Slides(0);
    s->Duration = k.rule;
    s->Additional_Time = k.additional;
    TSlideSound* sound = k.fore ? s->FForeSound.get() : s->FBackSound.get();
    sound->Play_Sound = true;
    sound->FFileName = Tone("sound.wav", k.soundMs);
    bool playing = false;
    unsigned changesOpen = 0;
    std::vector<COLORREF> seen;
    // The 800 ms tone should be over by now, yet its sound object is expected to be still there.
    p.Script.At(1500, [&] { playing = (k.fore ? ForeSound : BackSound) != nullptr; });
    for (DWORD at = 800; at <= 2400; at += 200) p.Script.At(at, [&] { seen.push_back(ScreenPixel()); });
    p.Script.At(2500, [&] {
      changesOpen = p.Form->SlideChanges();
      Key(VK_ESCAPE);
    });
    unsigned changesAfter = 0;
    COLORREF after = 0;
    p.Script.At(3300, [&] {
      changesAfter = p.Form->SlideChanges();
      after = ScreenPixel();
    });
    p.Run(3400);
    EXPECT_TRUE(playing) << "the sound was stopped";
    EXPECT_EQ(changesOpen, 1u);
    EXPECT_EQ(seen, std::vector<COLORREF>(seen.size(), clRed));
    EXPECT_EQ(changesAfter, 2u);
    EXPECT_EQ(after, COLORREF(clLime));
  }
}
