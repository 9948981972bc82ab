/*
 * Loads a show into a temporary object and runs it in a modal window, as playback or preview.
 * Playback settles looping, sound output and slide changes first, since ShowModal blocks until the
 * window closes. Window and sound are then torn down, also when ShowModal raises.
 */
#include "SlideShowPlay.h"

#include <windows.h>

#include <memory>

#include "ScreenSaverPreview.h"
#include "SlidePrep.h"
#include "SlideShow.h"
#include "Sound.h"
#include "Ssetup.h"
#include "vcl/SysUtils.h"

using namespace vcl;

void TSlideShow::Play(int StartIndex, bool NoLoop, bool Windowed, bool ScreenSaver, bool Reserved,
                      TZipMaster* Archive) {
  NumberSlides();
  auto form =
      std::make_unique<TSlidePrepForm>(Application, StartIndex, FDesignSize, this, Windowed, ScreenSaver, Archive);
  // A screen saver loops even when NoLoop is true or the show's own FLoop is false.
  form->FLoop = (NoLoop ? false : FLoop) || ScreenSaver;
  if (ScreenSaver)
    LoadSettingsTolerant();
  else
    Silent = false;
  if (!Silent) {
    // The show's folder is tried only when the program's folder yields no library; passing true
    // suppresses the failure box.
    if (LoadSoundLibrary(ExtractFilePath(ParamStr(0)) + "fmod.dll", true) ||
        LoadSoundLibrary(FilePathPart() + "fmod.dll", true))
      InitSound(800);
  }
  if (ScreenSaver) {
    for (int i = 0; i < SlideCount(); ++i) {
      TSlide* s = Slides(i);
      if (Silent) {
        // With Play_Sound cleared, ManageSoundChannel creates no TSound for the slide.
        s->FForeSound->Play_Sound = false;
        s->FBackSound->Play_Sound = false;
      }
      // Nobody presses Enter at a screen saver.
      if (s->Duration == sdEnterPressed) {
        s->Duration = sdTimeElapsed;
        // Replaces any extra time the slide had, so it advances after 5000 ms.
        s->Additional_Time = 5000;
      }
    }
  }
  form->FHideCursor = HideMouseCursor && !FShowCursor;
  // The window goes before the sound output it may still be using.
  auto after = [&] {
    Screen->SetCursor(crDefault);
    form.reset();
    ShutdownSound();
  };
  try {
    form->ShowModal();
  } catch (...) {
    after();
    throw;
  }
  after();
}

void TSlideShow::Preview() {
  std::unique_ptr<TScreenSaverPreviewForm> form(new TScreenSaverPreviewForm(Application));
  form->FSlideShow = this;
  form->ShowModal();
}

void PlayOrPreviewShow(const std::string& ShowFile, TImageList* Thumbnails, bool Preview, bool ScreenSaver,
                       TZipMaster* Archive, std::function<bool()> LoadAbortQuery) {
  // Declared before the show, which holds a raw pointer to it, so it is destroyed after the show.
  auto slides = std::make_unique<TStringList>();
  auto show = std::make_unique<TSlideShow>(slides.get(), Thumbnails);
  show->OnLoadAbortQuery = std::move(LoadAbortQuery);
  show->FScreenSaver = ScreenSaver;
  // A show file that does not load plays the slides read so far.
  show->LoadFromFile(ShowFile);
  if (Preview)
    show->Preview();
  else
    show->Play(0, false, false, ScreenSaver, false, Archive);
}
