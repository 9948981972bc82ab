// The drip: the new picture is uncovered, standing still, from one edge, and
// its line at the edge of the uncovered part is smeared over everything not
// yet uncovered.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/teTimed.h"

class TDripTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TDripTransition)
 public:
  explicit TDripTransition(vcl::TComponent* AOwner = nullptr);

  std::string GetDescription() const override { return "Drip"; }
  bool SupportsTwoPasses() const override { return false; }
  bool NeedOldPicture() const override { return false; }
  // Rows are smeared in memory; columns are stretched straight onto the
  // drawing canvas.
  bool NeedWorkBitmap() const override;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;

  // Rows 0 .. Height - 1 of the work bitmap and of the new picture (vertical
  // directions only).
  std::vector<uint8_t*> WorkRows, NewRows;
  int OldStretchMode = 0;
  vcl::TRect BandRect;  // the strip uncovered by the latest step
  vcl::TRect RestRect;  // the part not yet uncovered
  // Where a column is smeared when the canvas is a window's: the window
  // cannot be read back where other windows cover it.
  std::unique_ptr<vcl::TBitmap> SmearBitmap;

 private:
  void SmearColumn(TTETransitionData& Data, HDC Dc, const vcl::TRect& Band, const vcl::TRect& Rest);
};
