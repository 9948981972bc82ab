// The push: the new picture enters from one edge and pushes the old one out
// at the opposite edge, both moving together.
#pragma once
#include "effects/teTimed.h"

class TPushTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TPushTransition)
 public:
  explicit TPushTransition(vcl::TComponent* AOwner = nullptr);

  std::string GetDescription() const override { return "Push"; }
  // Only a covered area needs the old picture: otherwise the screen already
  // shows it and is scrolled.
  bool NeedOldPicture() const override;

  // The area was covered when last asked; frames are then drawn from the
  // pictures instead of scrolling the screen.
  mutable bool Obscured = false;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;
};
