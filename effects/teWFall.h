// Waterfall: every row (horizontal directions) or column (vertical ones) is
// a line growing from the starting edge, each at its own random pace.
#pragma once
#include <cstdint>
#include <vector>

#include "effects/teMasked.h"

class TWaterfallTransition : public TMaskedTransition {
  VCL_DECLARE_CLASS(TWaterfallTransition)
 public:
  explicit TWaterfallTransition(vcl::TComponent* AOwner = nullptr);

  std::string GetDescription() const override { return "Waterfall"; }
  std::string GetEditorClassName() const override { return "TTransitionEffectEditor"; }

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  int CalcTotalSteps(TTETransitionData& Data) override;
  void PaintMask(vcl::TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep,
                 TTETransitionData& Data, bool Draw, bool TrackDirty) override;

  // Pixels revealed of each line; not capped at the line length.
  std::vector<int16_t> LineProgress;

 private:
  bool Horizontal() const;
  int LineLength(const TTETransitionData& Data) const;
};
