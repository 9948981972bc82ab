// Circle: the new picture shows inside a circle that grows from a point until
// it covers the area (opening), or the old picture shrinks into a circle that
// closes onto a point (closing). The centre is the middle of the area
// (style 1), a corner (style 2) or the middle of an edge (style 3).
#pragma once
#include <cstdint>

#include "effects/teMasked.h"

class TCircleTransition : public TMaskedTransition {
  VCL_DECLARE_CLASS(TCircleTransition)
 public:
  explicit TCircleTransition(vcl::TComponent* AOwner = nullptr);

  std::string GetDescription() const override { return "Circle"; }
  bool KeepsPreviousMask() const override { return true; }
  bool InvertsMask() const override;
  bool UsesTwoSmoothMasks() const override { return !InvertsMask(); }
  uint16_t GetMaxSubStyle(uint16_t AStyle) const override;
  uint16_t GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const override;

  // One member: its centre as halves of the area (0 = left or top edge,
  // 1 = middle, 2 = right or bottom edge) and whether it closes.
  struct TMember {
    uint8_t Style, SubStyle;
    uint8_t XHalves, YHalves;
    bool Closes;
    // A closing member reports the previous circle's box grown by the step.
    bool GrowsBox;
    // A closing member keeps its smooth ellipse off the inner square, which
    // already holds that grey.
    bool ClipsInner;
  };
  // The member of a style and sub-style; nil when there is none.
  static const TMember* FindMember(uint16_t AStyle, uint16_t ASubStyle);
  // The member's step count on an area W x H.
  static int StepCount(const TMember& M, int W, int H);
  // The circle box of radius R about the member's centre; with Inscribed the
  // square inside that circle instead (empty or inverted for R up to 2).
  static vcl::TRect CircleBounds(const TMember& M, int W, int H, int R, bool Inscribed);

 protected:
  int CalcTotalSteps(TTETransitionData& Data) override;
  void PaintMask(vcl::TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep,
                 TTETransitionData& Data, bool Draw, bool TrackDirty) override;

 private:
  const TMember* MemberToUse() const { return FindMember(GetStyleToUse(), GetSubStyleToUse()); }
};
