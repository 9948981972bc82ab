// Bitmap mask: an 8-bit mask stretched over the area; each level is the
// moment its pixels turn new, the highest first. With SmoothingLevel above
// 0 a pixel fades in while the step passes a band of levels above it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "effects/teMskWk.h"
#include "effects/teTimed.h"

class TBmpMaskTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TBmpMaskTransition)
 public:
  explicit TBmpMaskTransition(vcl::TComponent* AOwner = nullptr);
  ~TBmpMaskTransition() override;

  void Assign(const vcl::TPersistent* Source) override;

  vcl::TBitmap* Mask() const { return FMask.get(); }
  // Takes a copy; an 8-bit bitmap or an empty one (nil empties the mask).
  void SetMask(const vcl::TBitmap* Value);
  uint16_t SmoothingLevel() const { return FSmoothingLevel; }
  void SetSmoothingLevel(uint16_t Value);
  // Whether a pass fades: the level asks for it and the machine allows it.
  bool UsesSmoothing() const;

  int GetBitmapsWidth(int Width) const override;
  vcl::TPixelFormat GetPixelFormat() const override;
  bool RenderOldWhenObscured() const override { return false; }
  std::string GetDescription() const override { return "Bitmap mask"; }
  std::string GetEditorClassName() const override { return "TBmpMaskTransitionEditor"; }
  bool NeedWorkBitmap() const override { return true; }
  // A hard pass accumulates on the old picture; a soft one recomputes every
  // frame from both pictures.
  bool WorkOnOldPicture() const override { return !UsesSmoothing(); }

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;

  void RenderHardStep(TTETransitionData& Data, int CurrentStep, int PreviousStep);
  void RenderSmoothStep(TTETransitionData& Data, int CurrentStep);

  std::optional<TBlendProc> BandProc;
  std::optional<TBlendProc> LateBandProc;
  std::unique_ptr<vcl::TBitmap> StretchedMask;

 private:
  void ReleaseRun();

  std::unique_ptr<vcl::TBitmap> FMask;
  uint16_t FSmoothingLevel = 0;
};
