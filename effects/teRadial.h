// Radial: one, two or four straight hands turn about a pivot (the centre, the
// middle of an edge or a corner) like the hands of a clock; each step paints
// the wedge the hands swept since the previous step into the mask.
#pragma once
#include "effects/teMasked.h"

// Adds a point to a bounding rectangle; an empty rectangle becomes the
// point's one-pixel cell.
void ExtendRectByPoint(const vcl::TPoint& P, vcl::TRect& R);

class TRadialTransition : public TMaskedTransition {
  VCL_DECLARE_CLASS(TRadialTransition)
 public:
  explicit TRadialTransition(vcl::TComponent* AOwner = nullptr);

  std::string GetDescription() const override { return "Radial"; }
  bool ClearsMaskAfterStep() const override { return !IsSmooth(); }
  bool UsesTwoSmoothMasks() const override { return true; }
  uint16_t GetMaxSubStyle(uint16_t AStyle) const override;
  uint16_t GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const override;

  // The ring one pixel outside the odd-sized area, numbered 1 .. P clockwise
  // from the top-left corner (P + 1 is that corner again).
  vcl::TPoint PerimeterPoint(int Index) const;

 protected:
  enum { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  int CalcTotalSteps(TTETransitionData& Data) override;
  void PaintMask(vcl::TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep,
                 TTETransitionData& Data, bool Draw, bool TrackDirty) override;

  // The wedge from Pivot over the Count ring points that end at EndIndex
  // (a line when Count is 1), with the enabled corners in between.
  void PaintWedge(const vcl::TPoint& Pivot, vcl::TBitmap* AMask, TTETransitionData& Data, int EndIndex, int Count,
                  bool Draw, bool TrackDirty);

  vcl::TPoint Center;
  bool CornerEnabled[4] = {true, true, true, true};
  int SideStart[4] = {};  // top, right, bottom, left
  vcl::TPoint Corners[4];
  int PerimeterLength = 0;
};
