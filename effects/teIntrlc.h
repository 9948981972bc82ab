// Interlaced: the new picture shows one pixel line at a time, rows or
// columns in one of ten interleaved orders (style 1), or concentric
// rectangle outlines, alternately one from the outside in and one from the
// inside out (style 2).
#pragma once
#include <cstdint>

#include "effects/teMasked.h"

class TInterlacedTransition : public TMaskedTransition {
  VCL_DECLARE_CLASS(TInterlacedTransition)
 public:
  explicit TInterlacedTransition(vcl::TComponent* AOwner = nullptr);

  std::string GetDescription() const override { return "Interlaced"; }
  bool ClearsMaskAfterStep() const override { return GetStyleToUse() == 2; }
  uint16_t GetMaxSubStyle(uint16_t AStyle) const override;
  uint16_t GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const override;

  // The line that member step K of style 1 paints (rows or columns as the
  // sub-style says); it may lie outside 0 .. L - 1, where painting changes
  // nothing. B is BackStart, F FirstPhaseSteps of that sub-style.
  static int LineOfStep(uint16_t ASubStyle, int K, int B, int F);
  static bool PaintsColumns(uint16_t ASubStyle);
  // The inset of the outline that member step K of style 2 paints.
  static int InsetOfStep(int K, int BackStart) { return K % 2 ? K - 1 : BackStart - K + 1; }

  int32_t BackStart = 0;
  int32_t FirstPhaseSteps = 0;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  int CalcTotalSteps(TTETransitionData& Data) override;
  void PaintMask(vcl::TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep,
                 TTETransitionData& Data, bool Draw, bool TrackDirty) override;

 private:
  void PaintLines(vcl::TBitmap* AMask, uint16_t ASubStyle, int P, int C, const TTETransitionData& Data, bool Draw);
  void PaintRectangles(vcl::TBitmap* AMask, int P, int C, const TTETransitionData& Data, bool Draw);
};
