// A borderless form on the test display with an image on it, the usual
// target of a transition.
#pragma once
#include <windows.h>

#include <memory>

#include "tests/support/CodedPictures.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace enginetest {

// Handles every waiting message, so that drawing reaches the display.
inline void Pump() {
  MSG m;
  for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

struct Stage {
  std::unique_ptr<vcl::TForm> Form;
  vcl::TImage* Image;
  // The image shows a coded picture (tag 1) the size of the image.
  explicit Stage(int X = 100, int Y = 100) : Form(std::make_unique<vcl::TForm>(nullptr)) {
    Form->BorderStyle = vcl::bsNone;
    Form->SetBounds(X, Y, 80, 60);
    Form->SetColor(vcl::clBlue);
    Image = new vcl::TImage(Form.get());
    Image->SetParent(Form.get());
    Image->SetBounds(10, 8, 40, 30);
    auto pic = testpics::Coded(40, 30, 1);
    Image->Picture()->SetGraphic(pic.get());
    Form->Show();
    Pump();
  }
  HWND Wnd() { return Form->Handle(); }
};

// Counts the render windows among a window's children.
inline int RenderWindowsOn(HWND Parent) {
  int n = 0;
  for (HWND c = GetWindow(Parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(c, name, 64);
    if (lstrcmpiA(name, "TTERenderWindow") == 0) ++n;
  }
  return n;
}

}  // namespace enginetest
