// Diagonal: one-pixel lines parallel to a diagonal of the area, one line per
// mask step, from a corner (style 1, smooth when asked) or from two opposite
// corners towards the middle and back out (style 2).
#pragma once
#include "effects/teMasked.h"

class TDiagonalTransition : public TMaskedTransition {
  VCL_DECLARE_CLASS(TDiagonalTransition)
 public:
  explicit TDiagonalTransition(vcl::TComponent* AOwner = nullptr);

  std::string GetDescription() const override { return "Diagonal"; }
  uint16_t GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const override;
  bool ClearsMaskAfterStep() const override { return SmoothingLevel() == 0; }
  bool IsSmooth() const override;
  uint16_t GetMaxSubStyle(uint16_t AStyle) const override;

  // The two ends of line k (1 .. W + H - 1) of an area W x H: slash lines
  // rise to the right (lower-left end first), backslash lines fall to the
  // right (upper-left end first).
  struct TLine {
    int X1, Y1, X2, Y2;
  };
  static TLine SlashLine(int k, int W, int H);
  static TLine BackslashLine(int k, int W, int H);

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  int CalcTotalSteps(TTETransitionData& Data) override;
  void PaintMask(vcl::TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep,
                 TTETransitionData& Data, bool Draw, bool TrackDirty) override;

 private:
  void PaintOneFront(vcl::TBitmap* AMask, bool Slash, int C, int D, const TTETransitionData& Data, bool Draw,
                     bool TrackDirty);
  void PaintBack(vcl::TBitmap* AMask, bool Slash, int C, int D, const TTETransitionData& Data, bool Draw,
                 bool TrackDirty);
  void PaintTwoFronts(vcl::TBitmap* AMask, bool Slash, int C, int D, const TTETransitionData& Data, bool Draw,
                      bool TrackDirty);
};
