// The slide effect: the new picture slides or is stretched in, or the old
// one slides or is squeezed out, in one of 46 modes.
#pragma once
#include "effects/teTimed.h"

class TSlideTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TSlideTransition)
 public:
  explicit TSlideTransition(vcl::TComponent* AOwner = nullptr);

  void Assign(const vcl::TPersistent* Source) override;
  vcl::TPixelFormat GetPixelFormat() const override;
  std::string GetDescription() const override { return "Slide"; }
  std::string GetEditorClassName() const override { return "TSlideTransitionEditor"; }
  bool NeedOldPicture() const override { return true; }

  bool GetSlideOutToUse() const { return SlideOut != IsReversed(); }
  bool GetElasticSrcToUse() const { return IsReversed() ? ElasticDst : ElasticSrc; }
  bool GetElasticDstToUse() const { return IsReversed() ? ElasticSrc : ElasticDst; }
  // The mode 1..46 the current settings and reversal give.
  int GetSlideMode() const;

  bool ElasticSrc = false;
  bool ElasticDst = false;
  bool SlideOut = false;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep) override;

  int OldStretchMode = 0;
  int SlideMode = 0;
  vcl::TRect AreaRect;
  vcl::TRect MovingRect;
  int SourceX = 0, SourceY = 0;
  bool Obscured = false;
};
