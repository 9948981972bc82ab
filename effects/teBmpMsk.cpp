/*
 * Reveals the new picture in the order set by the levels of an 8-bit mask. Initialize stretches
 * the mask over the area and, for a soft pass, makes two blend routines; RenderStep then lowers a
 * threshold through the levels, and Finalize drops what the run made. A hard step copies just the
 * newly reached levels onto the work bitmap, so it builds on the steps before it, while a soft
 * step blends both pictures anew.
 */
#include "effects/teBmpMsk.h"

#include <algorithm>

#include "effects/teRender.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TBmpMaskTransition, TTimedTransitionEffect)

namespace {

// Levels of the soft band by SmoothingLevel (the first is never used).
constexpr int32_t BandWidths[6] = {256, 8, 16, 32, 64, 128};

const char* const NotEightBit = "Transition mask should have 8 bits per pixel";

}  // namespace

TBmpMaskTransition::TBmpMaskTransition(TComponent* AOwner)
    : TTimedTransitionEffect(AOwner), FMask(std::make_unique<TBitmap>()) {}

TBmpMaskTransition::~TBmpMaskTransition() { ReleaseRun(); }

void TBmpMaskTransition::Assign(const TPersistent* Source) {
  TTimedTransitionEffect::Assign(Source);
  if (auto* src = dynamic_cast<const TBmpMaskTransition*>(Source)) {
    SetMask(src->FMask.get());
    SetSmoothingLevel(src->FSmoothingLevel);
  }
}

void TBmpMaskTransition::SetMask(const TBitmap* Value) {
  // The check comes first, so a rejected bitmap leaves the present mask in place. An empty bitmap
  // passes whatever its format.
  if (Value && !Value->Empty() && Value->PixelFormat() != pf8bit) throw ETransitionEffectError(NotEightBit);
  if (Value == FMask.get()) return;
  // FMask is replaced, never nulled: a null Value leaves a fresh empty bitmap, so Initialize can
  // still call Empty() on it.
  auto copy = std::make_unique<TBitmap>();
  if (Value) copy->Assign(Value);
  FMask = std::move(copy);
}

void TBmpMaskTransition::SetSmoothingLevel(uint16_t Value) {
  // Values above 5 are ignored, since the level indexes the six entries of BandWidths.
  if (Value <= 5) FSmoothingLevel = Value;
}

bool TBmpMaskTransition::UsesSmoothing() const {
  return FSmoothingLevel != 0 && MachineAllowsSmoothing();
}

TPixelFormat TBmpMaskTransition::GetPixelFormat() const {
  return UsesSmoothing() ? pf32bit : DevicePixelFormat();
}

// Pictures and stretched mask equally wide in pixels, so one index reaches a
// pixel and its level; eight at a time for the blend and for half-byte pixels.
int TBmpMaskTransition::GetBitmapsWidth(int Width) const {
  // A width of 97 becomes 104 with align 8 and 100 with align 4. At 4 bits a pixel, 100 pixels
  // fill 50 bytes but a DIB row pads to 52, which would fail the row check in RenderHardStep; 104
  // pixels fill 52 exactly.
  const int align = UsesSmoothing() || GetPixelFormat() == pf4bit ? 8 : 4;
  return ((Width - 1) / align + 1) * align;
}

void TBmpMaskTransition::ReleaseRun() {
  BandProc.reset();
  LateBandProc.reset();
  StretchedMask.reset();
}

void TBmpMaskTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  TTimedTransitionEffect::Initialize(Data, TotalSteps);
  const char* error = FMask->Empty() ? "Transition mask is empty" : FMask->PixelFormat() != pf8bit ? NotEightBit : nullptr;
  if (error) {
    // The pass ends here without Finalize: give back what the base made.
    TTimedTransitionEffect::Finalize(Data);
    throw ETransitionEffectError(error);
  }
  // RenderStep picks the soft path by BandProc alone, so a routine left from an earlier run would
  // turn a hard pass soft.
  ReleaseRun();
  TotalSteps = 256;
  if (UsesSmoothing()) {
    const int band = BandWidths[FSmoothingLevel];
    // Level 0 is reached last and needs further steps to finish its fade: a band of 8 gives 263
    // steps, with a final threshold of 255 - 263 = -8.
    TotalSteps = 256 + band - 1;
    BandProc = CreateBandBlendProc(band, false);
    LateBandProc = CreateBandBlendProc(band, true);
  }
  StretchedMask = std::make_unique<TBitmap>();
  SetupBitmap(StretchedMask.get(), CopyPalette(FMask->Palette()), GetBitmapsWidth(Data.Width), Data.Height, pf8bit);
  TCanvas* c = StretchedMask->Canvas();
  // Inverted, every level v becomes 255 - v: the darkest parts change first.
  if (IsReversed()) c->CopyMode = NOTSRCCOPY;
  c->StretchDraw(Rect(0, 0, Data.Width, Data.Height), FMask.get());
  c->CopyMode = SRCCOPY;
  // GDI may still hold the stretch in its batch, while the steps read the mask's bits directly.
  GdiFlush();
}

void TBmpMaskTransition::Finalize(TTETransitionData& Data) {
  ReleaseRun();
  TTimedTransitionEffect::Finalize(Data);
}

void TBmpMaskTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                    int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  if (BandProc)
    RenderSmoothStep(Data, CurrentStep);
  else
    RenderHardStep(Data, CurrentStep, PreviousStep);
}

void TBmpMaskTransition::RenderHardStep(TTETransitionData& Data, int CurrentStep, int PreviousStep) {
  UpdateRect = Rect(0, 0, Data.Width, Data.Height);
  UnUpdateRect = TRect();
  TBitmap* work = Data.WorkBitmap;
  TBitmap* pic = Data.NewPicture;
  TBitmap* mask = StretchedMask.get();
  if (!work || !pic || !mask) return;
  // The copy runs over whole rows, padding included, so every bitmap must
  // have the mask's rows in its own pixel size.
  const int pixels = mask->Width();
  const int bits = PixelFormatBits(Data.PixelFormat);
  const int rowBytes = RowBytesOf(work);
  if (RowBytesOf(mask) != pixels || RowBytesOf(pic) != rowBytes || rowBytes * 8 != pixels * bits) return;
  if (work->Height() < Data.Height || pic->Height() < Data.Height || mask->Height() < Data.Height) return;
  GdiFlush();
  // These bounds take in the levels reached since the previous step: going from step 7 to 10
  // covers 246 to 248. Step 256 brings the lower bound to 0.
  CopyThroughLevelMask(PixelsEnd(work), PixelsEnd(pic), PixelsEnd(mask), pixels * Data.Height, 256 - CurrentStep,
                       255 - PreviousStep, Data.PixelFormat);
}

void TBmpMaskTransition::RenderSmoothStep(TTETransitionData& Data, int CurrentStep) {
  UpdateRect = Rect(0, 0, Data.Width, Data.Height);
  UnUpdateRect = TRect();
  TBitmap* work = Data.WorkBitmap;
  TBitmap* mask = StretchedMask.get();
  if (!work || !Data.OldPicture || !Data.NewPicture || !mask || !BandProc || !LateBandProc) return;
  const int picRow = RowBytesOf(work);
  if (RowBytesOf(Data.OldPicture) != picRow || RowBytesOf(Data.NewPicture) != picRow) return;
  const int height = std::min({Data.Height, work->Height(), Data.OldPicture->Height(), Data.NewPicture->Height()});
  GdiFlush();
  // Past step 255 the threshold goes below 0: the late routine adds it.
  BandBlendRect(*BandProc, *LateBandProc, PixelsEnd(work), PixelsEnd(Data.NewPicture), PixelsEnd(Data.OldPicture),
                PixelsEnd(mask), picRow, RowBytesOf(mask), mask->Width(), height, 255 - CurrentStep, UpdateRect,
                UnUpdateRect);
}
