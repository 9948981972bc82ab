#include "ShowPlay.h"

#include <windows.h>
#include <windowsx.h>

#include <cstdlib>
#include <memory>

#include "SlideShow.h"
#include "Sound.h"
#include "Ssetup.h"
#include "vcl/SysUtils.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TBlankShowForm, TForm, WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN,
                    WM_MBUTTONDOWN, WM_MOUSEMOVE)

TBlankShowForm::TBlankShowForm(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsNone;
  SetColor(clBlack);
  SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void TBlankShowForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      ModalResult = mrOk;
      return;
    case WM_MOUSEMOVE: {
      POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      if (!FHaveMousePos) {
        FHaveMousePos = true;
        FMousePos = p;
      } else if (std::abs(p.x - FMousePos.x) > 4 || std::abs(p.y - FMousePos.y) > 4) {
        ModalResult = mrOk;
      }
      return;
    }
  }
  TForm::Dispatch(Message);
}

void TSlideShow::Play(int StartIndex, bool NoLoop, bool Windowed, bool ScreenSaver, bool Reserved,
                      TZipMaster* Archive) {
  NumberSlides();
  // The stand-in for the playback window until that exists.
  auto* form = new TBlankShowForm(Application);
  form->BorderStyle = Windowed ? bsSizeable : bsNone;
  form->FLoop = (NoLoop ? false : FLoop) || ScreenSaver;
  if (ScreenSaver)
    LoadSettingsTolerant();
  else
    Silent = false;
  if (!Silent) {
    if (LoadSoundLibrary(ExtractFilePath(ParamStr(0)) + "fmod.dll", true) ||
        LoadSoundLibrary(FilePathPart() + "fmod.dll", true))
      InitSound(800);
  }
  if (ScreenSaver) {
    for (int i = 0; i < SlideCount(); ++i) {
      TSlide* s = Slides(i);
      if (Silent) {
        s->FForeSound->Play_Sound = false;
        s->FBackSound->Play_Sound = false;
      }
      // Nobody presses Enter at a screen saver.
      if (s->Duration == sdEnterPressed) {
        s->Duration = sdTimeElapsed;
        s->Additional_Time = 5000;
      }
    }
  }
  form->FHideCursor = HideMouseCursor && !FShowCursor;
  if (form->FHideCursor) form->SetCursor(crNone);
  auto after = [&] {
    Screen->SetCursor(crDefault);
    delete form;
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
  // The stand-in for the preview window until that exists.
  std::unique_ptr<TBlankShowForm> form(new TBlankShowForm(Application));
  form->ShowModal();
}

void PlayOrPreviewShow(const std::string& ShowFile, TImageList* Thumbnails, bool Preview, bool ScreenSaver,
                       TZipMaster* Archive) {
  // Locals are destroyed in reverse order, so this list outlives the show that was given its raw
  // pointer.
  auto slides = std::make_unique<TStringList>();
  auto show = std::make_unique<TSlideShow>(slides.get(), Thumbnails);
  // A show file that does not load plays the slides read so far.
  show->LoadFromFile(ShowFile);
  if (Preview)
    show->Preview();
  else
    show->Play(0, false, false, ScreenSaver, false, Archive);
}
