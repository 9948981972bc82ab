// The float: a shape carrying its part of the new picture floats across the
// area over the old picture, stopping at its home position (Style 0) or
// passing through and out at the far side (Style 1, which ends on the old
// picture).
#pragma once
#include <windows.h>

#include "effects/teTimed.h"

class TFloatTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TFloatTransition)
 public:
  TFloatTransition();
  // Leaves FloatRegion alone: it is the caller's.
  ~TFloatTransition() override;

  bool RenderOldWhenObscured() const override { return false; }
  std::string GetDescription() const override { return "Float"; }
  bool SupportsTwoPasses() const override { return false; }
  bool NeedOldPicture() const override { return false; }

  uint8_t Style = 0;
  // The shape at its home position in the area's coordinates; null stands
  // for the whole area. Only copied when a pass begins.
  HRGN FloatRegion = nullptr;

 protected:
  // Skips the base: the pass has no dirty rectangles.
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;

  HRGN MovingRegion = nullptr;
  HRGN PreviousRegion = nullptr;
  HRGN AreaRegion = nullptr;
  int OffsetX = 0, OffsetY = 0;
  vcl::TBitmap* Background;  // the area as the pass found it
  vcl::TBitmap* NewCopy;
  // The new picture moved into place, kept for the pass and filled again
  // each step; unused when it goes straight to the canvas.
  vcl::TBitmap* Moved;
  bool DrawsDirect = false;

 private:
  void DeleteRegions();
};
