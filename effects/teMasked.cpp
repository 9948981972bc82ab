/*
 * Reveals a new picture through a mask that the derived class paints step by step, hard-edged with
 * a 1-bit mask or softly with an 8-bit grey one. Initialize builds the masks and the step count,
 * RenderStep extends the mask and updates the work bitmap, and Finalize frees the masks. Both
 * modes go through ApplyMaskStep, which has PaintMask draw and leaves the changed area in
 * UpdateRect, less the hole UnUpdateRect. The pixel loops work on bitmap memory directly, so
 * pending GDI drawing is flushed before them.
 */
#include "effects/teMasked.h"

#include <algorithm>
#include <utility>

#include "effects/teRects.h"
#include "effects/teRender.h"
#include "vcl/System.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TMaskedTransition, TTimedTransitionEffect)

namespace {

// Grey decrement per step, by smoothing level 1..6.
constexpr uint8_t SmoothLevelSteps[6] = {31, 16, 8, 4, 3, 2};

// The high byte 2 makes GDI match the colour against the bitmap's palette; level 19 gives
// 0x02131313.
TColor PaletteGrey(int Level) {
  auto v = static_cast<BYTE>(Level);
  return static_cast<TColor>(0x02000000 | RGB(v, v, v));
}

}  // namespace

TMaskedTransition::TMaskedTransition(TComponent* AOwner) : TTimedTransitionEffect(AOwner) {}

TMaskedTransition::~TMaskedTransition() {
  FreeMasks();
}

void TMaskedTransition::Assign(const TPersistent* Source) {
  TTimedTransitionEffect::Assign(Source);
  if (auto* src = dynamic_cast<const TMaskedTransition*>(Source)) {
    // Style goes first: SetStyle resets the sub-style, and SetSubStyle checks its value against
    // the style already set.
    SetStyle(src->FStyle);
    SetSubStyle(src->FSubStyle);
    SetSmoothingLevel(src->FSmoothingLevel);
  }
}

void TMaskedTransition::SetStyle(uint16_t Value) {
  if (Value == FStyle || Value > FStyleCount) return;
  FStyle = Value;
  SetSubStyle(Value > 0 ? 1 : 0);
}

void TMaskedTransition::SetSubStyle(uint16_t Value) {
  if (Value == FSubStyle || Value > GetMaxSubStyle(FStyle)) return;
  FSubStyle = Value;
}

void TMaskedTransition::SetSmoothingLevel(uint16_t Value) {
  if (Value <= 6) FSmoothingLevel = Value;
}

bool TMaskedTransition::IsSmooth() const {
  return FSmoothingLevel != 0 && MachineAllowsSmoothing();
}

int TMaskedTransition::GetBitmapsWidth(int Width) const {
  int align = IsSmooth() ? 8 : 32;
  // Whole 4-byte rows in either depth: width 100 becomes 104 at 8 bits a pixel and 128 at 1 bit.
  return ((Width - 1) / align + 1) * align;
}

TPixelFormat TMaskedTransition::GetPixelFormat() const { return IsSmooth() ? pf32bit : DevicePixelFormat(); }

uint16_t TMaskedTransition::GetStyleToUse() const {
  if (FStyle != 0) return FStyle;
  if (RandomStyle == 0) RandomStyle = static_cast<uint16_t>(Random(FStyleCount) + 1);
  return RandomStyle;
}

uint16_t TMaskedTransition::GetSubStyleToUse() const {
  uint16_t s = FSubStyle;
  if (s == 0) {
    if (RandomSubStyle == 0) RandomSubStyle = static_cast<uint16_t>(Random(GetMaxSubStyle(GetStyleToUse())) + 1);
    s = RandomSubStyle;
  }
  // Only the local value is reversed; RandomSubStyle keeps the number as drawn, so a second pass
  // can start from it again.
  if (IsReversed()) s = GetReversedSubStyle(GetStyleToUse(), s);
  return s;
}

// Spreads Levels greys evenly and roughly centred between 0 and 255, which stay free for finished
// and untouched pixels. Smoothing level 1: step 31, 255 / 31 = 8 levels, span 217, so MaxLevel is
// 236 and MinLevel 19.
TMaskedTransition::TSmoothLevels TMaskedTransition::SmoothLevelsFor(int SmoothingLevel) {
  TSmoothLevels l{};
  l.LevelStep = SmoothLevelSteps[std::clamp(SmoothingLevel, 1, 6) - 1];
  l.Levels = 255 / l.LevelStep;
  int span = l.LevelStep * (l.Levels - 1);
  l.MaxLevel = 254 - (254 - span) / 2;
  l.MinLevel = l.MaxLevel - span;
  return l;
}

void TMaskedTransition::FreeMasks() {
  delete Mask;
  Mask = nullptr;
  delete PrevMask;
  PrevMask = nullptr;
  delete GreyMask;
  GreyMask = nullptr;
  delete PrevGreyMask;
  PrevGreyMask = nullptr;
}

void TMaskedTransition::FillMaskWhite(TBitmap* AMask, const TRect& R) {
  if (!AMask || R.IsEmpty()) return;
  PatBlt(AMask->Canvas()->Handle(), R.Left, R.Top, R.Width(), R.Height(), WHITENESS);
}

void TMaskedTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  TTimedTransitionEffect::Initialize(Data, TotalSteps);
  MaskSteps = CalcTotalSteps(Data);
  TotalSteps = MaskSteps;
  int width = GetBitmapsWidth(Data.Width);
  TRect area = Rect(0, 0, Data.Width, Data.Height);
  FreeMasks();
  if (IsSmooth()) {
    TSmoothLevels l = SmoothLevelsFor(FSmoothingLevel);
    LevelStep = l.LevelStep;
    Levels = l.Levels;
    MaxLevel = l.MaxLevel;
    MinLevel = l.MinLevel;
    // The last mask step is painted at MaxLevel and needs Levels - 1 more frames to fade to
    // MinLevel: 100 mask steps with 8 levels take 107.
    TotalSteps += Levels - 1;
    auto makeGrey = [&] {
      auto* b = new TBitmap;
      SetupBitmap(b, CreateGrayPalette(), width, Data.Height, pf8bit);
      b->Canvas()->Pen.Color = PaletteGrey(255);
      b->Canvas()->Brush.Color = PaletteGrey(255);
      FillMaskWhite(b, area);
      return b;
    };
    GreyMask = makeGrey();
    if (UsesTwoSmoothMasks()) PrevGreyMask = makeGrey();
    SmoothBlendProc = CreateSmoothBlendProc();
  } else {
    auto makeMono = [&] {
      auto* b = new TBitmap;
      SetupBitmap(b, nullptr, width, Data.Height, pf1bit);
      b->Canvas()->Pen.Color = clBlack;
      b->Canvas()->Brush.Color = clBlack;
      FillMaskWhite(b, area);
      return b;
    };
    Mask = makeMono();
    if (KeepsPreviousMask()) PrevMask = makeMono();
  }
  if (Data.WorkBitmap && Data.OldPicture && Data.WorkBitmap != Data.OldPicture)
    BitBlt(Data.WorkBitmap->Canvas()->Handle(), 0, 0, Data.Width, Data.Height, Data.OldPicture->Canvas()->Handle(), 0,
           0, SRCCOPY);
  // With a single grey mask the next frame first fades the rectangles of this one, so they must
  // survive until RenderSmoothStep clears them itself.
  if (IsSmooth() && !UsesTwoSmoothMasks()) DirtyRects->AutoClear = false;
}

void TMaskedTransition::Finalize(TTETransitionData& Data) {
  SmoothBlendProc.reset();
  FreeMasks();
  // Both passes of a two-pass run look alike.
  bool firstOfTwo = GetPasses() == 2 && SupportsTwoPasses() && !FSecondPass;
  if (!firstOfTwo) RandomStyle = RandomSubStyle = 0;
  TTimedTransitionEffect::Finalize(Data);
}

void TMaskedTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                   int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  // The mask that Initialize made decides the mode, not the current smoothing setting.
  if (GreyMask)
    RenderSmoothStep(Data, CurrentStep, StepDelta, PreviousStep);
  else
    ApplyMaskStep(Data, CurrentStep, StepDelta, PreviousStep, TotalSteps, Mask, PrevMask, false, true, true);
}

// Two or more dirty rectangles are visited one by one without a hole; otherwise f gets the
// bounding area U with its untouched inner part N.
template <class F>
void TMaskedTransition::ForEachArea(const TRect& U, const TRect& N, F&& f) {
  if (DirtyRects && DirtyRects->Count() >= 2) {
    for (int i = 0; i < DirtyRects->Count(); ++i) f(DirtyRects->GetRect(i), TRect());
  } else {
    f(U, N);
  }
}

// MaskOnly stops before the work bitmap is touched. Draw false asks PaintMask just for the area of
// the steps, which RenderSmoothStep uses after painting its greys.
void TMaskedTransition::ApplyMaskStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int PreviousStep,
                                      int TotalSteps, TBitmap* AMask, TBitmap* APrevMask, bool MaskOnly, bool Draw,
                                      bool TrackDirty) {
  if (!AMask) return;
  if (!BufferedPaint) {
    SelectRenderPalette();
    PaintMask(AMask, CurrentStep, StepDelta, TotalSteps, PreviousStep, Data, Draw, TrackDirty);
  } else {
    TRect area = Rect(0, 0, Data.Width, Data.Height);
    // The whole area without a hole is the default for a PaintMask that does not narrow it.
    UpdateRect = area;
    UnUpdateRect = TRect();
    PaintMask(AMask, CurrentStep, StepDelta, TotalSteps, PreviousStep, Data, Draw, TrackDirty);
    // PaintMask may report lines outside the picture, and the loops below address raw memory.
    // Interlaced sub-style 1 on 5 rows, for instance, gives row -1 at step 5.
    UpdateRect = ClippedRect(UpdateRect, area);
    UnUpdateRect = ClippedRect(UnUpdateRect, UpdateRect);
    if (MaskOnly) return;
    GdiFlush();
    uint8_t* mask = PixelsEnd(AMask);
    int maskRow = RowBytesOf(AMask);
    // The count is in 4-byte words, negative because the pointer is the end of the pixels.
    if (InvertsMask()) InvertMask(mask, -(maskRow * AMask->Height() / 4));
    if (KeepsPreviousMask() && APrevMask)
      ForEachArea(UpdateRect, UnUpdateRect,
                  [&](const TRect& U, const TRect& N) { CombineMasks(AMask, APrevMask, maskRow, U, N); });
    TBitmap* work = Data.WorkBitmap;
    TBitmap* pic = Data.NewPicture;
    // One row size serves both bitmaps in the copy, so they must agree in it and both hold the
    // full height.
    if (work && pic && RowBytesOf(work) == RowBytesOf(pic) && work->Height() >= Data.Height &&
        pic->Height() >= Data.Height) {
      uint8_t* w = PixelsEnd(work);
      const uint8_t* n = PixelsEnd(pic);
      int picRow = RowBytesOf(work);
      int height = std::min(Data.Height, AMask->Height());
      ForEachArea(UpdateRect, UnUpdateRect, [&](const TRect& U, const TRect& N) {
        CopyThroughMask(w, n, mask, AMask->Width(), picRow, maskRow, height, Data.PixelFormat, U, N);
      });
    }
  }
  // The next step then starts on a white mask, while the work bitmap keeps what earlier steps
  // revealed.
  if (!MaskOnly && ClearsMaskAfterStep()) FillMaskWhite(AMask, UpdateRect);
}

void TMaskedTransition::PaintGreyStep(TTETransitionData& Data, int Level, int Step, int Delta) {
  // Callers rely on this check: Last + 1 runs past the end once the last mask step is reached.
  if (Step < 1 || Step > MaskSteps) return;
  TCanvas* c = GreyMask->Canvas();
  c->Pen.Color = PaletteGrey(Level);
  c->Brush.Color = PaletteGrey(Level);
  ApplyMaskStep(Data, Step, Delta, Step - Delta, MaskSteps, GreyMask, nullptr, true, true, false);
}

// Each mask step enters at MaxLevel and darkens by LevelStep per frame. With step 31 and MaxLevel
// 236, going from frame 2 to 5 darkens the existing greys by 93 and paints steps 3, 4 and 5 at
// 174, 205 and 236.
void TMaskedTransition::RenderSmoothStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int PreviousStep) {
  const int C = CurrentStep, D = StepDelta, P = PreviousStep;
  const bool two = UsesTwoSmoothMasks() && PrevGreyMask;
  const bool inverts = InvertsMask();
  // GreyMask becomes the one to paint on; PrevGreyMask now holds the last frame's greys.
  if (two) std::swap(GreyMask, PrevGreyMask);

  int X = P > 0 ? std::min(D * LevelStep, MaxLevel) : 0;
  // Past the last mask step no newer one exists, so the lightest grey drops too: two frames past,
  // 236 becomes 174.
  int Hi = MaxLevel - std::max(C - MaskSteps, 0) * LevelStep;
  int Lo = Hi - (D - 1) * LevelStep;
  int Skip = 0;
  if (Lo < MinLevel) {
    Lo = MinLevel;
    // Steps jumped over so far that they are already fully faded. With D = 10, greys 19 to 236
    // cover the newest 8 steps and Skip is 2.
    Skip = D - ((Hi - MinLevel) / LevelStep + 1);
  }
  int Last = std::min(C, MaskSteps);
  // Steps up to P - Levels had passed MinLevel by the previous frame and change no more.
  int First = std::max(P - Levels, 0);

  int greyRow = RowBytesOf(GreyMask);
  int gw = GreyMask->Width(), gh = GreyMask->Height();
  // Fading in place must precede painting, or the new greys would be darkened as well.
  if (!two && X > 0) {
    GdiFlush();
    uint8_t* g = PixelsEnd(GreyMask);
    ForEachArea(PrevUpdateRect, PrevUnUpdateRect,
                [&](const TRect& U, const TRect& N) { FadeGreyMask(g, greyRow, gw, gh, X, U, N); });
  }
  DirtyRects->Clear();

  if (P < MaskSteps) {
    auto levelsUp = [&] {
      for (int L = Lo; L <= Hi; L += LevelStep) PaintGreyStep(Data, L, C - (MaxLevel - L) / LevelStep, 1);
    };
    if (!two) {
      // Blackens the previous area as a whole in place of painting the skipped steps; the greys
      // and the 255 of the step after Last then go on top.
      if (inverts && Skip > 0) {
        GdiFlush();
        TRect r = ClippedRect(PrevUpdateRect, Rect(0, 0, gw, gh));
        if (!r.IsEmpty()) PatBlt(GreyMask->Canvas()->Handle(), r.Left, r.Top, r.Width(), r.Height(), BLACKNESS);
      }
      levelsUp();
      if (inverts) PaintGreyStep(Data, 255, Last + 1, 1);
    } else {
      if (inverts) PaintGreyStep(Data, 255, Last + 1, 1);
      // Newest first, so where shapes overlap the darker, older step wins; levelsUp runs the other
      // way and lets the newer one win.
      for (int L = Hi; L >= Lo; L -= LevelStep) PaintGreyStep(Data, L, C - (MaxLevel - L) / LevelStep, 1);
    }
  }
  if (Skip > 0 && !inverts) PaintGreyStep(Data, 0, P + Skip, Skip);

  // The area of the steps still fading.
  ApplyMaskStep(Data, Last, Last - First, First, MaskSteps, GreyMask, nullptr, true, false, true);

  GdiFlush();
  uint8_t* g = PixelsEnd(GreyMask);
  // With two masks the fade comes after painting, since it reads the old greys from the other
  // mask.
  if (two && X > 0) {
    const uint8_t* prev = PixelsEnd(PrevGreyMask);
    ForEachArea(UpdateRect, UnUpdateRect,
                [&](const TRect& U, const TRect& N) { FadeFromPrevGreyMask(g, prev, greyRow, gw, gh, X, U, N); });
  }
  TBitmap* work = Data.WorkBitmap;
  if (!work || !Data.OldPicture || !Data.NewPicture || !SmoothBlendProc) return;
  int picRow = RowBytesOf(work);
  if (RowBytesOf(Data.OldPicture) != picRow || RowBytesOf(Data.NewPicture) != picRow) return;
  uint8_t* w = PixelsEnd(work);
  const uint8_t* n = PixelsEnd(Data.NewPicture);
  const uint8_t* o = PixelsEnd(Data.OldPicture);
  // Rows are addressed back from each bitmap's end, so the smallest height keeps all four in
  // bounds.
  int height = std::min({gh, work->Height(), Data.OldPicture->Height(), Data.NewPicture->Height()});
  ForEachArea(UpdateRect, UnUpdateRect, [&](const TRect& U, const TRect& N) {
    SmoothBlendRect(*SmoothBlendProc, w, n, o, g, picRow, greyRow, gw, height, U, N);
  });
}
