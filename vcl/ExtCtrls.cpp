/*
 * Drives a periodic event from a hidden window's WM_TIMER messages and draws a picture inside a
 * control. Both timer setters go through one restart routine, and a change inside the picture
 * marks the image for repainting, which then draws it at the place DestRect works out.
 */
#include "ExtCtrls.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TTimer, TComponent)
VCL_IMPLEMENT_CLASS(TImage, TGraphicControl)

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  FWindow = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      // KillTimer doesn't take back a WM_TIMER already queued, so a tick can still arrive after
      // the timer is disabled.
      if (FEnabled && OnTimer) OnTimer(this);
    } else {
      DefaultWndHandler(FWindow, m);
    }
  });
  UpdateTimer();
}

TTimer::~TTimer() {
  KillTimer(FWindow, 1);
  DeallocateHWnd(FWindow);
}

void TTimer::UpdateTimer() {
  KillTimer(FWindow, 1);
  if (FEnabled && FInterval > 0 && !SetTimer(FWindow, 1, FInterval, nullptr))
    throw EOutOfResources("Not enough timers available");
}

void TTimer::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned v) {
  if (v == FInterval) return;
  FInterval = v;
  UpdateTimer();
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(new TPicture) {
  ControlStyle |= csOpaque;
  FWidth = 105;
  FHeight = 105;
  FPicture->OnChange = [this](TObject*) { Invalidate(); };
}

TImage::~TImage() { delete FPicture; }

TCanvas* TImage::Canvas() {
  if (!FPicture->Graphic()) FPicture->Bitmap()->SetSize(FWidth, FHeight);
  auto* b = dynamic_cast<TBitmap*>(FPicture->Graphic());
  if (!b) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
  Invalidate();
  return b->Canvas();
}

HPALETTE TImage::GetPalette() { return FPicture->Graphic() ? FPicture->Graphic()->Palette() : nullptr; }

TRect TImage::DestRect() const {
  int w = FPicture->Width(), h = FPicture->Height();
  if (Stretch) return Rect(0, 0, FWidth, FHeight);
  if (Center) {
    // A picture larger than the control gets a negative origin: 205 wide in 105 gives x = -50, so
    // it overhangs both sides equally.
    int x = (FWidth - w) / 2, y = (FHeight - h) / 2;
    return Rect(x, y, x + w, y + h);
  }
  return Rect(0, 0, w, h);
}

void TImage::Paint() {
  TGraphic* g = FPicture->Graphic();
  if (g && !g->Empty()) TGraphicControl::Canvas()->StretchDraw(DestRect(), g);
}

}  // namespace vcl
