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
#include "tests/support/ShowAttach.h"
#include "tests/support/ShowWindowProbe.h"
#include "tests/support/ShowWriter.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/ZipBuilder.h"
#include "vcl/Forms.h"
#include "vcl/Registry.h"

using namespace vcl;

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

  auto* form = new TSlidePrepForm(Application, 0, Point(Screen->Width(), Screen->Height()), &Show, false, false,
                                  nullptr);
  form->FLoop = true;
  std::vector<DWORD> changes;
  std::vector<int> indexes;
  const DWORD start = GetTickCount();
  TTimer probe(nullptr);
  probe.SetInterval(10);
  probe.OnTimer = [&](TObject*) {
    if (form->SlideChanges() > changes.size()) {
      changes.push_back(GetTickCount() - start);
      indexes.push_back(form->FCurrentIndex);
    }
    if (changes.size() >= 3 || GetTickCount() - start > 15000) {
      form->FStopping = true;
      form->ModalResult = mrAbort;
    }
  };
  probe.SetEnabled(true);
  form->ShowModal();
  probe.SetEnabled(false);
  delete form;

  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));
  // The output may start the sound up to its buffer's length late.
  const DWORD first = changes[1] - changes[0];
  EXPECT_GE(first, 800u + 300 - 50);
  EXPECT_LT(first, 800u + 300 + 1500);
  const DWORD second = changes[2] - changes[1];
  EXPECT_GE(second, 2500u - 50);
  EXPECT_LT(second, 2500u + 1500);
  EXPECT_EQ(ForeSound, nullptr);
  EXPECT_EQ(BackSound, nullptr);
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
      program,
      showattach::Attach(showattach::ReadFileBytes(ParamStr(0)), showattach::PlaceholderEngine(),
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
