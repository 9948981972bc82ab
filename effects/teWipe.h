// The wipe effect: the new picture replaces the old one behind an edge that
// moves across the area, softened in the straight directions by a band of
// noise.
#pragma once
#include "effects/teTimed.h"

class TWipeTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TWipeTransition)
 public:
  explicit TWipeTransition(vcl::TComponent* AOwner = nullptr);
  ~TWipeTransition() override;

  void Assign(const vcl::TPersistent* Source) override;
  bool RenderOldWhenObscured() const override { return false; }
  std::string GetDescription() const override { return "Wipe"; }
  std::string GetEditorClassName() const override { return "TWipeTransitionEditor"; }
  // Frames are composed in a work bitmap only when there is a band to mix.
  bool NeedOldPicture() const override { return GetBandWidth() > 0; }
  bool NeedWorkBitmap() const override { return GetBandWidth() > 0; }

  // The stored width in the straight directions; 0 in the others.
  int GetBandWidth() const;
  int BandWidth() const { return GetBandWidth(); }
  void SetBandWidth(int Value) { FBandWidth = Value; }

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep) override;
  // Builds the noise band for a pass of Width x Height in the direction in
  // use, always from the same seed.
  void CreateBandBitmap(int Width, int Height);
  // The band a pass of Width x Height uses: the stored width, at most the
  // longer side.
  int PassBandWidth(int Width, int Height) const;

  int FBandWidth = 50;
  TTEEffectDirection BandDirection = tedRight;
  vcl::TBitmap* BandBitmap = nullptr;
  vcl::TBitmap* BandOldBitmap = nullptr;
  vcl::TBitmap* BandNewBitmap = nullptr;
  vcl::TRect WipeRect;
  vcl::TRect BandRect;
  int BandOffsetX = 0, BandOffsetY = 0;
  int FPassBand = 0;  // the band of the pass in progress
};
