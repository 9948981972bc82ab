#include "effects/tePush.h"

#include "effects/teRender.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TPushTransition, TTimedTransitionEffect)

namespace {

// How each direction moves the pictures: along which axis, and whether the
// new picture enters at the low edge (left or top) of it.
struct TPushMotion {
  bool Horizontal;
  bool FromLowEdge;
};

TPushMotion MotionOf(TTEEffectDirection D) {
  switch (D) {
    case tedRight: return {true, true};
    case tedLeft: return {true, false};
    case tedUp: return {false, false};
    default: return {false, true};  // tedDown
  }
}

// Copies the span [At, At + Len) of the motion axis (the whole other axis)
// from Source's span starting at From.
void CopySpan(TCanvas* Canvas, const TPushMotion& M, int W, int H, int At, int Len, TBitmap* Source, int From) {
  if (Len <= 0) return;
  HDC src = Source->Canvas()->Handle();
  if (M.Horizontal)
    BitBlt(Canvas->Handle(), At, 0, Len, H, src, From, 0, SRCCOPY);
  else
    BitBlt(Canvas->Handle(), 0, At, W, Len, src, 0, From, SRCCOPY);
}

}  // namespace

TPushTransition::TPushTransition(TComponent* AOwner) : TTimedTransitionEffect(AOwner) {
  FAllowedDirections = DirectionSet({tedRight, tedLeft, tedDown, tedUp});
  SetDirection(tedDown);
}

bool TPushTransition::NeedOldPicture() const {
  Obscured = IsObscured();
  return Obscured;
}

void TPushTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  TTimedTransitionEffect::Initialize(Data, TotalSteps);
  TotalSteps = MotionOf(GetDirectionToUse()).Horizontal ? Data.Width : Data.Height;
  if (Data.WorkBitmap && Data.OldPicture && Data.WorkBitmap != Data.OldPicture)
    BitBlt(Data.WorkBitmap->Canvas()->Handle(), 0, 0, Data.Width, Data.Height, Data.OldPicture->Canvas()->Handle(),
           0, 0, SRCCOPY);
}

void TPushTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  const TPushMotion m = MotionOf(GetDirectionToUse());
  const int W = Data.Width, H = Data.Height, L = m.Horizontal ? W : H;
  const int c = CurrentStep, d = StepDelta;
  TCanvas* canvas = Data.GetCanvas();
  if (Obscured) {
    // The rest moved by c from the old picture, then the band of the new one.
    if (m.FromLowEdge) {
      CopySpan(canvas, m, W, H, c, L - c, Data.OldPicture, 0);
      CopySpan(canvas, m, W, H, 0, c, Data.NewPicture, L - c);
    } else {
      CopySpan(canvas, m, W, H, 0, L - c, Data.OldPicture, c);
      CopySpan(canvas, m, W, H, L - c, c, Data.NewPicture, 0);
    }
    return;
  }
  // What the area shows already moves by d; only the entering strip is new.
  const int shift = m.FromLowEdge ? d : -d;
  RECT all{0, 0, W, H};
  ScrollDC(canvas->Handle(), m.Horizontal ? shift : 0, m.Horizontal ? 0 : shift, &all, &all, nullptr, nullptr);
  if (m.FromLowEdge)
    CopySpan(canvas, m, W, H, 0, d, Data.NewPicture, L - c);
  else
    CopySpan(canvas, m, W, H, L - d, d, Data.NewPicture, c - d);
}
