// Common controls: the progress bar.
#pragma once
#include "Controls.h"

namespace vcl {

class TProgressBar : public TWinControl {
  VCL_DECLARE_CLASS(TProgressBar)
 public:
  explicit TProgressBar(TComponent* AOwner);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  // Goes through SetRange so that the position is clamped again: at position 80, SetMax(50) with a
  // minimum of 0 moves it to 50.
  void SetMin(int v) { SetRange(v, FMax); }
  void SetMax(int v) { SetRange(FMin, v); }
  void SetPosition(int v);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWndDone() override;

 private:
  void SetRange(int lo, int hi);
  // CreateWndDone sends these to each new window.
  int FMin = 0, FMax = 100, FPosition = 0;
};

}  // namespace vcl
