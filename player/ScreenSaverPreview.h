// The preview mode's window: a borderless child of the display settings'
// monitor picture that cycles the show's thumbnails once a second. It lives
// until the system destroys its parent, which ends its modal run.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "player/SlideShow.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

class TScreenSaverPreviewForm : public vcl::TForm {
  VCL_DECLARE_CLASS(TScreenSaverPreviewForm)
 public:
  // The parent comes from the second command-line argument; one that is not
  // an integer raises a conversion error.
  explicit TScreenSaverPreviewForm(vcl::TComponent* AOwner);
  // The same with the parent given (0: an ordinary window).
  TScreenSaverPreviewForm(vcl::TComponent* AOwner, HWND ParentWnd);

  vcl::TTimer* Timer1;
  HWND FParentWnd = nullptr;
  vcl::TRect FPreviewRect;
  int32_t FSlideIndex = 0;
  TSlideShow* FSlideShow = nullptr;

  void FormCreate(vcl::TObject* Sender);
  void FormShow(vcl::TObject* Sender);
  void Timer1Timer(vcl::TObject* Sender);

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void Dispatch(vcl::TMessage& Message) override;

 private:
  void Build();
  // The frame on screen, painted again when the system asks for a repaint
  // (the window is visible from its creation, so its first paint message
  // comes after the first frame).
  std::unique_ptr<vcl::TBitmap> FFrame;
  // The parent handle names no window: the preview ends as soon as it is
  // shown.
  bool FParentMissing = false;
};
