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
    : TTimedTransitionEffect(nullptr), Background(new TBitmap), NewCopy(new TBitmap), Moved(new TBitmap) {
  FAllowedDirections = DirectionSet({tedRight, tedLeft, tedDown, tedUp});
  SetDirection(tedLeft);
}

TFloatTransition::~TFloatTransition() {
  DeleteRegions();
  delete Background;
  delete NewCopy;
  delete Moved;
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
  // A copy between two bitmaps of one 24- or 32-bit layout moves the bytes
  // unchanged, so the moved picture can then go straight from NewCopy to the
  // canvas; any other pair keeps the moved picture in a bitmap like the
  // background, as its conversions give.
  const int bits = NewCopy->BitCount();
  DrawsDirect = (bits == 24 || bits == 32) && bits == Background->BitCount();
  if (!DrawsDirect) Moved->SetSize(W, H);
  // The pass's last frame is then the old picture again.
  if (Style == 1)
    BitBlt(Data.NewPicture->Canvas()->Handle(), 0, 0, Data.NewPicture->Width(), Data.NewPicture->Height(),
           Background->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TFloatTransition::Finalize(TTETransitionData& Data) {
  Moved->SetSize(0, 0);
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

  // The frame is the old picture with the shape filled from the new one
  // moved to (OffsetX, OffsetY), white where the new one does not reach. Only
  // where the shape was and where it is now reaches the canvas: the old
  // picture where it has gone, the moved new one where it stands.
  HRGN shown = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(shown, MovingRegion, AreaRegion, RGN_AND);
  HRGN left = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(left, PreviousRegion, shown, RGN_DIFF);
  HDC dc = Data.GetCanvas()->Handle();
  SelectClipRgn(dc, left);
  BitBlt(dc, 0, 0, W, H, Background->Canvas()->Handle(), 0, 0, SRCCOPY);
  HDC moved = DrawsDirect ? dc : Moved->Canvas()->Handle();
  SelectClipRgn(moved, shown);
  const RECT all{0, 0, W, H};
  ExcludeClipRect(moved, OffsetX, OffsetY, OffsetX + NewCopy->Width(), OffsetY + NewCopy->Height());
  FillRect(moved, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectClipRgn(moved, shown);
  BitBlt(moved, OffsetX, OffsetY, NewCopy->Width(), NewCopy->Height(), NewCopy->Canvas()->Handle(), 0, 0, SRCCOPY);
  if (!DrawsDirect) {
    SelectClipRgn(moved, nullptr);
    SelectClipRgn(dc, shown);
    BitBlt(dc, 0, 0, W, H, moved, 0, 0, SRCCOPY);
  }
  SelectClipRgn(dc, AreaRegion);
  DeleteObject(left);
  DeleteObject(shown);

  DeleteObject(PreviousRegion);
  PreviousRegion = CopyRegion(MovingRegion);
}
