// The fuse: the new picture shows through an 8x8 pattern that tiles the area
// and fills up cell pixel by cell pixel in one of 13 orders.
#pragma once
#include <cstdint>

#include "effects/teTimed.h"

// The spiral of styles 8 and 9, from the centre outwards: (x, y) each.
extern const uint8_t SpiralOrder[64][2];

// The sub-step (1 .. the style's step count) at which pattern cell (X, Y)
// turns black in Style (1..13).
int FuseCellStep(int Style, int X, int Y);
// 64 for the styles that set one cell a step, 8 for those that set a line.
int FuseStyleSteps(int Style);

class TFuseTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TFuseTransition)
 public:
  explicit TFuseTransition(vcl::TComponent* AOwner = nullptr);
  ~TFuseTransition() override;

  void Assign(const vcl::TPersistent* Source) override;
  bool RenderOldWhenObscured() const override { return false; }
  std::string GetDescription() const override { return "Fuse"; }
  std::string GetEditorClassName() const override { return "TFuseTransitionEditor"; }
  bool NeedWorkBitmap() const override { return true; }
  // Frames are composed on the old picture itself.
  bool WorkOnOldPicture() const override { return true; }

  // 1..13, or 0 for a style drawn at random per run.
  uint16_t Style() const { return FStyle; }
  // Values above StyleCount are ignored.
  void SetStyle(uint16_t Value);
  // The style of the running pass: the drawn one for Style 0 (drawn on first
  // use), swapped with its pair when the pass runs reversed.
  int GetStyleToUse();
  int GetStyleSteps() { return FuseStyleSteps(GetStyleToUse()); }

  const int StyleCount = 13;
  // The style drawn for a run with Style 0; 0 while none is drawn.
  uint16_t RandomStyle = 0;
  // The pattern of the pass, from Initialize to Finalize.
  vcl::TBitmap* PatternBitmap = nullptr;

 protected:
  // Neither calls the base: the effect keeps no dirty rectangles.
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;
  // Blackens the pattern cells of sub-step K of Style.
  void PaintPatternStep(int Style, int K);
  // Copies the new pixels of the cells of sub-steps FirstK..LastK into the
  // work bitmap; false when the pictures' format does not allow it.
  bool CopyNewCells(TTETransitionData& Data, int Style, int FirstK, int LastK);

 private:
  uint16_t FStyle = 1;
  // Whether the raster operation has run over the whole area in this pass.
  bool FBlitted = false;
};
