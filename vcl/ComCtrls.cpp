/*
 * Wraps the native progress bar. Range and position live in the object's fields and are sent to
 * the window when it is created and when they change, so they can be set before a window exists
 * and survive its recreation.
 */
#include "ComCtrls.h"

#include <commctrl.h>

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TProgressBar, TWinControl)

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  ControlStyle &= ~csAcceptsControls;
  FWidth = 150;
  FHeight = 16;
}

void TProgressBar::CreateParams(TCreateParams& Params) {
  static bool initialised = false;
  if (!initialised) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    initialised = true;
  }
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, PROGRESS_CLASSA);
}

void TProgressBar::CreateWndDone() {
  SendMessageA(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
  SendMessageA(FHandle, PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}

void TProgressBar::SetRange(int lo, int hi) {
  FMin = lo;
  FMax = hi;
  // A range of 10 to 5 is clamped as 10 to 10, since std::clamp is undefined when its low bound
  // exceeds the high one.
  FPosition = std::clamp(FPosition, FMin, std::max(FMin, FMax));
  if (HandleAllocated()) CreateWndDone();
}

void TProgressBar::SetPosition(int v) {
  FPosition = std::clamp(v, FMin, std::max(FMin, FMax));
  if (HandleAllocated()) SendMessageA(FHandle, PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}

}  // namespace vcl
