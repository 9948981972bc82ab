#include "effects/teCircle.h"

#include <cmath>

#include "vcl/System.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TCircleTransition, TMaskedTransition)

namespace {

using TMember = TCircleTransition::TMember;
constexpr TMember CircleMembers[] = {
    // style 1: the middle
    {1, 1, 1, 1, false, false, false},
    {1, 2, 1, 1, true, false, true},
    // style 2: top-left, bottom-right, bottom-left, top-right
    {2, 1, 0, 0, false, false, false},
    {2, 2, 2, 2, false, false, false},
    {2, 3, 0, 2, false, false, false},
    {2, 4, 2, 0, false, false, false},
    {2, 5, 0, 0, true, true, false},
    {2, 6, 2, 2, true, true, false},
    {2, 7, 0, 2, true, true, false},
    {2, 8, 2, 0, true, true, false},
    // style 3: left, right, top, bottom edge
    {3, 1, 0, 1, false, false, false},
    {3, 2, 2, 1, false, false, false},
    {3, 3, 1, 0, false, false, false},
    {3, 4, 1, 2, false, false, false},
    {3, 5, 0, 1, true, true, false},
    {3, 6, 2, 1, true, true, false},
    {3, 7, 1, 0, true, true, false},
    {3, 8, 1, 2, true, true, false},
};

// A coordinate of the centre: 0, Size div 2 or Size.
int CentreAt(int Halves, int Size) { return Halves == 1 ? Size / 2 : Halves == 2 ? Size : 0; }
// How far the area reaches from that coordinate.
int ReachFrom(int Halves, int Size) { return Halves == 1 ? Size / 2 : Size; }

}  // namespace

TCircleTransition::TCircleTransition(TComponent* AOwner) : TMaskedTransition(AOwner) { FStyleCount = 3; }

const TCircleTransition::TMember* TCircleTransition::FindMember(uint16_t AStyle, uint16_t ASubStyle) {
  for (const TMember& m : CircleMembers)
    if (m.Style == AStyle && m.SubStyle == ASubStyle) return &m;
  return nullptr;
}

uint16_t TCircleTransition::GetMaxSubStyle(uint16_t AStyle) const {
  switch (AStyle) {
    case 0: return 0;
    case 1: return 2;
    case 2:
    case 3: return 8;
    default: return 1;
  }
}

// The reverse of a member keeps its centre and closes instead of opening, or
// the other way round.
uint16_t TCircleTransition::GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const {
  const TMember* m = FindMember(AStyle, ASubStyle);
  if (!m) return ASubStyle;
  for (const TMember& r : CircleMembers)
    if (r.Style == m->Style && r.XHalves == m->XHalves && r.YHalves == m->YHalves && r.Closes != m->Closes)
      return r.SubStyle;
  return ASubStyle;
}

bool TCircleTransition::InvertsMask() const {
  const TMember* m = MemberToUse();
  return m && m->Closes;
}

int TCircleTransition::StepCount(const TMember& M, int W, int H) {
  const int64_t dx = ReachFrom(M.XHalves, W), dy = ReachFrom(M.YHalves, H);
  return static_cast<int>(Round(std::sqrt(static_cast<long double>(dx * dx + dy * dy)))) + 1;
}

TRect TCircleTransition::CircleBounds(const TMember& M, int W, int H, int R, bool Inscribed) {
  const int x0 = CentreAt(M.XHalves, W), y0 = CentreAt(M.YHalves, H);
  if (!Inscribed) return Rect(x0 - R, y0 - R, x0 + R, y0 + R);
  const int s = static_cast<int>(Round(std::sqrt(static_cast<long double>((int64_t(R) * R) / 2))));
  return Rect(x0 - s + 1, y0 - s + 1, x0 + s - 1, y0 + s - 1);
}

int TCircleTransition::CalcTotalSteps(TTETransitionData& Data) {
  const TMember* m = MemberToUse();
  return m ? StepCount(*m, Data.Width, Data.Height) : 0;
}

// Cumulative shapes: every step draws the whole circle of its radius, and the
// base works out the ring that is new. The box of the larger of the step's
// two circles bounds the change, the inner square of the smaller holds none.
void TCircleTransition::PaintMask(TBitmap* AMask, int CurrentStep, int StepDelta, int, int,
                                  TTETransitionData& Data, bool Draw, bool) {
  const TMember* m = MemberToUse();
  if (!m) return;
  const int W = Data.Width, H = Data.Height, C = CurrentStep, D = StepDelta, T = MaskSteps;
  TCanvas* canvas = AMask->Canvas();
  if (!m->Closes) {
    UpdateRect = CircleBounds(*m, W, H, C, false);
    if (Draw) canvas->Ellipse(UpdateRect);
    UnUpdateRect = CircleBounds(*m, W, H, C - D, true);
    return;
  }
  UnUpdateRect = CircleBounds(*m, W, H, T - C, true);
  UpdateRect = CircleBounds(*m, W, H, T - (C - D), false);
  if (m->GrowsBox)
    UpdateRect = Rect(UpdateRect.Left - D, UpdateRect.Top - D, UpdateRect.Right + D, UpdateRect.Bottom + D);
  if (!Draw) return;
  const bool clip = m->ClipsInner && IsSmooth() && !UnUpdateRect.IsEmpty();
  HDC dc = canvas->Handle();
  if (clip)
    ExcludeClipRect(dc, UnUpdateRect.Left + 1, UnUpdateRect.Top + 1, UnUpdateRect.Right - 1, UnUpdateRect.Bottom - 1);
  canvas->Ellipse(CircleBounds(*m, W, H, T - C, false));
  if (clip) SelectClipRgn(dc, nullptr);
}
