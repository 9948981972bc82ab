/*
 * Runs the cross-fade as a timed pass: Initialize chooses the step count and copies the old
 * picture into the work bitmap, RenderStep blends at the current step, and Finalize drops the
 * pattern. The step number itself serves as the blend level or, on palette displays, as the number
 * of pattern pixels. A non-null Stipple is what sends BlendPictures down the pattern path.
 */
#include "effects/teBlend.h"

#include <algorithm>
#include <cstdint>

#include "effects/teBlndWk.h"
#include "effects/teRender.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TBlendTransition, TTimedTransitionEffect)

TBlendTransition::TBlendTransition(TComponent* AOwner) : TTimedTransitionEffect(AOwner) {}

TBlendTransition::~TBlendTransition() { delete Stipple; }

TPixelFormat TBlendTransition::GetPixelFormat() const {
  TPixelFormat pf = DevicePixelFormat();
  return pf == pf32bit && !HasMMX ? pf24bit : pf;
}

bool TBlendTransition::WorkOnOldPicture() const { return !IsHighColorDevice(); }

static int PictureBytes(TBitmap* B) { return B ? DibRowBytes(B->Width(), B->BitCount()) * B->Height() : 0; }

void TBlendTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  TTimedTransitionEffect::Initialize(Data, TotalSteps);
  EqualShare = 0;
  if (Data.HighColor) {
    const bool sixteen = Data.PixelFormat == pf15bit || Data.PixelFormat == pf16bit;
    TotalSteps = sixteen ? 32 : 255;
    if (sixteen || !HasMMX) {
      int size = BytesPerScanline(Data.WorkBitmap, Data.PixelFormat, 32) * Data.Height;
      // The comparison reads both pictures, so it stops at the smallest of the three sizes. A
      // missing picture counts as 0 bytes, which makes n 0 and leaves EqualShare at 0.
      size = std::min({size, PictureBytes(Data.NewPicture), PictureBytes(Data.OldPicture)});
      const int n = size / 4;
      if (n > 0)
        EqualShare = static_cast<int>(
            static_cast<int64_t>(CountEqualDWords(PictureBits(Data.NewPicture), PictureBits(Data.OldPicture), n)) *
            100 / n);
    }
  } else {
    // The pattern gathers black pixels from step to step, so a new pass needs a new one.
    delete Stipple;
    Stipple = new TBitmap;
    SetupBitmap(Stipple, nullptr, 8, 8, pf1bit);
    TotalSteps = 64;
  }
  // The starting frame, and what every word the integer blend skips holds.
  if (Data.WorkBitmap != Data.OldPicture)
    BitBlt(Data.WorkBitmap->Canvas()->Handle(), 0, 0, Data.Width, Data.Height, Data.OldPicture->Canvas()->Handle(),
           0, 0, SRCCOPY);
}

void TBlendTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                  int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  BlendPictures(Data.WorkBitmap, Data.NewPicture, Data.OldPicture, Stipple, Data.PixelFormat, CurrentStep,
                EqualShare);
  UpdateRect = Rect(0, 0, Data.Width, Data.Height);
}

void TBlendTransition::Finalize(TTETransitionData& Data) {
  delete Stipple;
  Stipple = nullptr;
  TTimedTransitionEffect::Finalize(Data);
}
