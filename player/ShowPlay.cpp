#include "ShowPlay.h"

#include <windows.h>
#include <windowsx.h>

#include <cstdlib>

#include "Sound.h"
#include "Ssetup.h"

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

void PlayOrPreviewShow(const std::string& ShowFile, TImageList* Thumbnails, bool Preview, bool ScreenSaver,
                       TZipMaster* Archive) {
  // Until the show model lands the show file is not read: the stand-in
  // window plays.
  if (ScreenSaver) LoadSettingsTolerant();
  TBlankShowForm* form = new TBlankShowForm(Application);
  form->FLoop = true;
  form->FHideCursor = HideMouseCursor;
  if (form->FHideCursor) form->SetCursor(crNone);
  try {
    form->ShowModal();
  } catch (...) {
    Screen->SetCursor(crDefault);
    delete form;
    ShutdownSound();
    throw;
  }
  Screen->SetCursor(crDefault);
  delete form;
  ShutdownSound();
}
