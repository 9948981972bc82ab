// Timers and images.
#pragma once
#include "Controls.h"

namespace vcl {

// A real SetTimer on a hidden window of the thread that made it; OnTimer
// runs from that thread's message loop.
class TTimer : public TComponent {
  VCL_DECLARE_CLASS(TTimer)
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  // Milliseconds; 0 stops the timer. Setting it while enabled starts the
  // wait anew.
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned v);
  TNotifyEvent OnTimer;

 private:
  void UpdateTimer();
  HWND FWindow;
  bool FEnabled = true;
  unsigned FInterval = 1000;
};

// A picture painted by its parent, on screen or into whatever DC the parent
// paints.
class TImage : public TGraphicControl {
  VCL_DECLARE_CLASS(TImage)
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* Picture() { return FPicture; }
  // The picture's bitmap canvas (a bitmap of the image's size is made for an
  // empty picture). Asking for it marks the image for repainting, since the
  // caller is about to draw on it.
  TCanvas* Canvas();
  bool Stretch = false;
  bool Center = false;
  HPALETTE GetPalette() override;
  // Where the picture lands in the image.
  TRect DestRect() const;

 protected:
  void Paint() override;

 private:
  TPicture* FPicture;
};

}  // namespace vcl
