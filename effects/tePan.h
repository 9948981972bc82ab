// The pan: a picture wider or taller than the area moves in from one edge
// and keeps moving until its far end has arrived, sliding in over what the
// screen shows (Style 0) or pushing it out ahead (Style 1).
#pragma once
#include "effects/teTimed.h"

class TPanTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TPanTransition)
 public:
  // The picture stays the caller's; it has to outlive every run.
  TPanTransition(vcl::TBitmap* PanBitmap, vcl::TComponent* AOwner);
  ~TPanTransition() override;

  bool RenderOldWhenObscured() const override { return false; }
  std::string GetDescription() const override { return "Pan"; }
  bool SupportsTwoPasses() const override { return false; }
  bool NeedOldPicture() const override { return false; }

  vcl::TBitmap* PanBitmap() const { return FPanBitmap; }
  // 0 slides in, 1 pushes out; any other value draws nothing.
  uint8_t Style = 0;
  // With a right edge other than 0, every step draws only inside it.
  vcl::TRect ClipRect{0, 0, 0, 0};

 protected:
  // Skips the base: the pass has no dirty rectangles.
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;
  // The frames path ends on the picture the caller put into the control,
  // not on a composed frame of the pass's new picture.
  bool ComposesFinalFrame() const override { return false; }

  void RevealStep(TTETransitionData& Data, int StepDelta);
  void ScrollStep(TTETransitionData& Data, int StepDelta);

  vcl::TBitmap* StripBitmap = nullptr;
  vcl::TRect DestRect;
  vcl::TRect SourceRect;  // only its top-left corner is used
  int ScrollPos = 0;

 private:
  vcl::TBitmap* FPanBitmap;
};
