// The cross-fade: every step blends the old and the new picture afresh at
// the step's level.
#pragma once
#include "effects/teTimed.h"

class TBlendTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TBlendTransition)
 public:
  explicit TBlendTransition(vcl::TComponent* AOwner = nullptr);
  ~TBlendTransition() override;

  // The display's format; 24 bits instead of 32 without MMX.
  vcl::TPixelFormat GetPixelFormat() const override;
  bool RenderOldWhenObscured() const override { return false; }
  std::string GetDescription() const override { return "Alpha blend"; }
  bool NeedWorkBitmap() const override { return true; }
  // Palette displays stipple the new picture over the old one in place.
  bool WorkOnOldPicture() const override;

  // The 8x8 pattern of a pass on a palette display, nil otherwise.
  vcl::TBitmap* Stipple = nullptr;
  // Percentage of 32-bit words equal in the old and the new picture.
  int EqualShare = 0;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;
};
