// Sounds in a playing show: the playback window with our fmod.dll, whose
// slides wait for a sound's end and for a sync point, and the extraction
// window, which loads no sound library when the settings ask for silence.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "player/PlayFreestanding.h"
#include "player/QVLB_Common.h"
#include "player/SlidePrep.h"
#include "player/SlideShow.h"
#include "player/Sound.h"
#include "tests/sound/OurSoundLibrary.h"
#include "tests/support/AviWriter.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/ShowWindowProbe.h"
#include "tests/support/ShowWriter.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TimeBounds.h"
#include "tests/support/ZipBuilder.h"
#include "vcl/Forms.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"

using namespace vcl;
using timebounds::LateMs;

namespace {

class SoundShow : public OurSoundLibraryTest {
 protected:
  void SetUp() override {
    PasswordVerified = false;
    SetCursorPos(200, 200);
    OurSoundLibraryTest::SetUp();
  }

  TSlide* Add(TColor Colour, TSlideDurationType Rule, int32_t Ms) {
    auto* s = new TSlide(&Show);
    s->FBackground->Color = Colour;
    s->Duration = Rule;
    s->Additional_Time = Ms;
    s->AddToShow(&Show, Show.SlideCount());
    return s;
  }

  struct TChange {
    DWORD At;  // ms since the window was shown
    int Index;
  };
  // Plays the show full screen until Count slide changes happened or
  // LimitMs passed; answers each change with the slide it presented.
  std::vector<TChange> PlayChanges(size_t Count, DWORD LimitMs) {
    auto* form =
        new TSlidePrepForm(Application, 0, Point(Screen->Width(), Screen->Height()), &Show, false, false, nullptr);
    form->FLoop = true;
    std::vector<TChange> changes;
    const DWORD start = GetTickCount();
    TTimer probe(nullptr);
    probe.SetInterval(10);
    probe.OnTimer = [&](TObject*) {
      if (form->SlideChanges() > changes.size()) changes.push_back({GetTickCount() - start, form->CurrentIndex()});
      if (changes.size() >= Count || GetTickCount() - start > LimitMs) {
        form->StopForTest();
      }
    };
    probe.SetEnabled(true);
    form->ShowModal();
    probe.SetEnabled(false);
    delete form;
    return changes;
  }
  static std::string Describe(const std::vector<TChange>& Changes) {
    std::string out;
    for (const TChange& c : Changes) out += Format("%lu ms: slide %d\n", c.At, c.Index);
    return out;
  }

  TSlideShow Show{nullptr, nullptr};
};

TEST_F(SoundShow, SlidesMoveOnAtTheSoundsEndAndAtTheSyncPoint) {
  // Without their sounds these slides would last 1 ms and 1500 ms.
  TSlide* ended = Add(clRed, sdForeSoundEnded, 300);
  ended->FForeSound->Play_Sound = true;
  ended->FForeSound->FFileName = Tone("fore.wav", 800);
  TSlide* sync = Add(clLime, sdBackSoundSync, 2500);
  sync->FBackSound->Play_Sound = true;
  sync->FBackSound->FFileName = Tone("back.wav", 5000);
  Add(clBlue, sdTimeElapsed, 1000);

  std::vector<TChange> changes = PlayChanges(3, 15000);
  ASSERT_EQ(changes.size(), 3u);
  std::vector<int> indexes;
  for (const TChange& c : changes) indexes.push_back(c.Index);
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));
  // The output may start the sound up to its buffer's length late, and a
  // loaded machine later still.
  const DWORD first = changes[1].At - changes[0].At;
  EXPECT_GE(first, 800u + 300 - 50);
  EXPECT_LT(first, 800u + 300 + 1500 + LateMs);
  const DWORD second = changes[2].At - changes[1].At;
  EXPECT_GE(second, 2500u - 50);
  EXPECT_LT(second, 2500u + 1500 + LateMs);
  EXPECT_EQ(ForeSound, nullptr);
  EXPECT_EQ(BackSound, nullptr);
}

// A back sound looping from the first slide goes on into the second, which
// has none of its own and waits for the back sound's end: switching the
// loop off there lets the sound end and the slide with it.
TEST_F(SoundShow, ACarriedOverLoopingBackSoundEndsTheSlideThatWaitsForIt) {
  // Long enough for the sound to have gone round more than once.
  TSlide* first = Add(clRed, sdTimeElapsed, 2000);
  first->FBackSound->Play_Sound = true;
  first->FBackSound->Loop = true;
  first->FBackSound->FFileName = Tone("loop.wav", 600);
  Add(clLime, sdBackSoundEnded, 300);
  Add(clBlue, sdTimeElapsed, 1000);

  std::vector<TChange> changes = PlayChanges(3, 10000);
  ASSERT_EQ(changes.size(), 3u) << "the slide waiting for the carried-over sound never ended\n" << Describe(changes);
  EXPECT_EQ(changes[2].Index, 2);
  // The rest of the sound's round, then 300 ms.
  const DWORD waited = changes[2].At - changes[1].At;
  EXPECT_GE(waited, 300u) << Describe(changes);
  EXPECT_LT(waited, 600u + 300 + 1500 + LateMs) << Describe(changes);
}

// A video slide whose rule waits for a sync point of a sound shorter than
// the video: the sound's end does not cut the video, which ends the slide.
TEST_F(SoundShow, AVideoSlideIsNotCutShortByItsSoundsEnd) {
  const std::string clip = Folder + "\\long.avi";
  ASSERT_TRUE(WriteTestAvi(
      clip, 64, 48, 40, [](int, int, int) { return clYellow; }, false, 32));  // 4 s
  Add(clRed, sdTimeElapsed, 500);
  TSlide* video = Add(clBlack, sdForeSoundSync, 200);
  video->FFileName = clip;
  video->FPicWidth = static_cast<int16_t>(Screen->Width() / 2);
  video->FPicHeight = static_cast<int16_t>(Screen->Height() / 2);
  video->FForeSound->Play_Sound = true;
  video->FForeSound->FFileName = Tone("short.wav", 300);
  Add(clBlue, sdTimeElapsed, 60000);

  std::vector<TChange> changes = PlayChanges(3, 14000);
  ASSERT_EQ(changes.size(), 3u) << Describe(changes);
  EXPECT_EQ(changes[1].Index, 1);
  // The sound ended after 300 ms; the slide lasts at least its video.
  EXPECT_GE(changes[2].At - changes[1].At, 4000u) << Describe(changes);
  DeleteFileA(clip.c_str());
}

// The extraction window in this process -------------------------------------------------

TEST(SilentShow, NoSoundLibraryIsLoadedWhenSilent) {
  UnloadSoundLibrary();
  const std::string key = ProgramKeyName();
  const std::string dir = GetTempFolder() + "sound_silent\\";
  ASSERT_TRUE(ForceDirectories(ExcludeTrailingBackslash(dir)));
  // The show carries its own copy of the library, as shows may.
  showwriter::WShow show;
  show.Slides.resize(1);
  show.Slides[0].Duration = 1;  // the time rule
  const std::string program = dir + "show.scr";
  showattach::WriteFileBytes(
      program, showattach::Attach(showattach::ReadFileBytes(ParamStr(0)), showattach::PlaceholderEngine(),
                                  zipbuilder::MakeZip({{"QVLBFSS.bld", showwriter::WriteShow(show)},
                                                       {"fmod.dll", showattach::ReadFileBytes(testsupport::BinaryDir() +
                                                                                              "\\bin\\fmod.dll")}})));
  for (bool silent : {true, false}) {
    RegWriteBool("Settings", "Silent", silent, key);
    bool shown = false, loaded = true, mapped = true;
    {
      ShowWindowProbe probe(
          [&] {
            shown = true;
            loaded = SoundLibraryLoaded();
            mapped = GetModuleHandleA("fmod.dll") != nullptr;
          },
          VK_ESCAPE);
      auto* form = new TPlayFreeStandingForm(Application);
      form->DoCreate();
      form->FScreenSaver = true;
      form->ExtractAndPlay(program);
      delete form;
    }
    EXPECT_TRUE(shown) << silent;
    EXPECT_EQ(loaded, !silent) << silent;
    EXPECT_EQ(mapped, !silent) << silent;
    // The extraction's clean-up lets the library go.
    EXPECT_FALSE(SoundLibraryLoaded()) << silent;
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  DeleteFolder(dir, true);
}

}  // namespace
