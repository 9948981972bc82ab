#include "effects/teFloat.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TFloatTransition, TTimedTransitionEffect)

namespace {

// One pixel in the direction of travel.
POINT TravelOf(TTEEffectDirection D) {
  switch (D) {
    case tedRight: return {1, 0};
    case tedDown: return {0, 1};
    case tedUp: return {0, -1};
    default: return {-1, 0};  // tedLeft
  }
}

HRGN CopyRegion(HRGN Source) {
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(r, Source, nullptr, RGN_COPY);
  return r;
}

}  // namespace

TFloatTransition::TFloatTransition()
    : TTimedTransitionEffect(nullptr), Background(new TBitmap), NewCopy(new TBitmap) {
  FAllowedDirections = DirectionSet({tedRight, tedLeft, tedDown, tedUp});
  SetDirection(tedLeft);
}

TFloatTransition::~TFloatTransition() {
  DeleteRegions();
  delete Background;
  delete NewCopy;
}

void TFloatTransition::DeleteRegions() {
  for (HRGN* r : {&MovingRegion, &PreviousRegion, &AreaRegion}) {
    if (*r) DeleteObject(*r);
    *r = nullptr;
  }
}

void TFloatTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  const int W = Data.Width, H = Data.Height;
  const RECT R{0, 0, W, H};
  const POINT v = TravelOf(GetDirectionToUse());
  DeleteRegions();  // a pass run again starts afresh

  TotalSteps = 0;
  MovingRegion = FloatRegion ? CopyRegion(FloatRegion) : CreateRectRgnIndirect(&R);
  AreaRegion = CreateRectRgnIndirect(&R);
  // Back along the way in until no pixel of the shape is left in the area.
  while (RectInRegion(MovingRegion, &R)) {
    ++TotalSteps;
    OffsetRgn(MovingRegion, -v.x, -v.y);
  }
  OffsetX = -v.x * TotalSteps;
  OffsetY = -v.y * TotalSteps;
  if (Style == 1) {
    // The whole way through: until the shape has left at the far side.
    TotalSteps = 0;
    HRGN probe = CopyRegion(MovingRegion);
    do {
      ++TotalSteps;
      OffsetRgn(probe, v.x, v.y);
    } while (RectInRegion(probe, &R));
    DeleteObject(probe);
  }
  PreviousRegion = CopyRegion(MovingRegion);

  Background->SetHeight(H);
  Background->SetWidth(W);
  BitBlt(Background->Canvas()->Handle(), 0, 0, W, H, Data.GetCanvas()->Handle(), 0, 0, SRCCOPY);
  NewCopy->Assign(Data.NewPicture);
  // The pass's last frame is then the old picture again.
  if (Style == 1)
    BitBlt(Data.NewPicture->Canvas()->Handle(), 0, 0, Data.NewPicture->Width(), Data.NewPicture->Height(),
           Background->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TFloatTransition::Finalize(TTETransitionData& Data) {
  const RECT R{0, 0, Data.Width, Data.Height};
  HRGN area = CreateRectRgnIndirect(&R);
  SelectClipRgn(Data.Canvas->Handle(), area);
  SelectClipRgn(Data.GetCanvas()->Handle(), area);
  DeleteObject(area);
  TTimedTransitionEffect::Finalize(Data);
}

void TFloatTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                  int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  const int W = Data.Width, H = Data.Height;
  const POINT v = TravelOf(GetDirectionToUse());
  OffsetX += v.x * StepDelta;
  OffsetY += v.y * StepDelta;
  OffsetRgn(MovingRegion, v.x * StepDelta, v.y * StepDelta);

  // The frame: the old picture with the shape filled from the moved new one.
  TBitmap moved;
  moved.SetSize(W, H);
  BitBlt(moved.Canvas()->Handle(), OffsetX, OffsetY, NewCopy->Width(), NewCopy->Height(),
         NewCopy->Canvas()->Handle(), 0, 0, SRCCOPY);
  TBitmap frame;
  frame.Assign(Background);
  HRGN shown = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(shown, MovingRegion, AreaRegion, RGN_AND);
  HDC fdc = frame.Canvas()->Handle();
  SelectClipRgn(fdc, shown);
  BitBlt(fdc, 0, 0, W, H, moved.Canvas()->Handle(), 0, 0, SRCCOPY);
  SelectClipRgn(fdc, nullptr);

  // Only where the shape was and where it is now reaches the canvas.
  HRGN changed = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(changed, PreviousRegion, shown, RGN_OR);
  HDC dc = Data.GetCanvas()->Handle();
  SelectClipRgn(dc, changed);
  BitBlt(dc, 0, 0, W, H, fdc, 0, 0, SRCCOPY);
  SelectClipRgn(dc, AreaRegion);
  DeleteObject(changed);
  DeleteObject(shown);

  DeleteObject(PreviousRegion);
  PreviousRegion = CopyRegion(MovingRegion);
}
