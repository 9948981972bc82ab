/*
 * Wipes the area with parallel one-pixel lines numbered 1 to Width + Height - 1, one per mask
 * step. PaintMask looks up the member for the style and turns the step into ranges of line
 * numbers; every painter ends in PaintOneFront, which draws a range, widens UpdateRect and lists
 * dirty tiles. The backward and middle-out variants only mirror the step number.
 */
#include "effects/teDiagon.h"

#include <algorithm>

#include "effects/teRects.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TDiagonalTransition, TMaskedTransition)

namespace {

enum TDiagonalPainter : uint8_t { dpOneFront, dpBack, dpTwoFronts, dpFromMiddle };

struct TDiagonalMember {
  uint8_t Style, SubStyle;
  bool Slash;
  TDiagonalPainter Painter;
};
constexpr TDiagonalMember DiagonalMembers[] = {
    {1, 1, true, dpOneFront},  {1, 2, true, dpBack},       {1, 3, false, dpOneFront},  {1, 4, false, dpBack},
    {2, 1, true, dpTwoFronts}, {2, 2, false, dpTwoFronts}, {2, 3, true, dpFromMiddle}, {2, 4, false, dpFromMiddle},
};

TRect BoundsOf(const TDiagonalTransition::TLine& L) {
  return Rect(std::min(L.X1, L.X2), std::min(L.Y1, L.Y2), std::max(L.X1, L.X2) + 1, std::max(L.Y1, L.Y2) + 1);
}

}  // namespace

TDiagonalTransition::TDiagonalTransition(TComponent* AOwner) : TMaskedTransition(AOwner) { FStyleCount = 2; }

uint16_t TDiagonalTransition::GetMaxSubStyle(uint16_t AStyle) const {
  if (AStyle == 0) return 0;
  return AStyle <= 2 ? 4 : 1;
}

uint16_t TDiagonalTransition::GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const {
  if (ASubStyle < 1 || ASubStyle > 4) return ASubStyle;
  if (AStyle == 1) return static_cast<uint16_t>(ASubStyle % 2 ? ASubStyle + 1 : ASubStyle - 1);
  if (AStyle == 2) return static_cast<uint16_t>(ASubStyle <= 2 ? ASubStyle + 2 : ASubStyle - 2);
  return ASubStyle;
}

bool TDiagonalTransition::IsSmooth() const { return GetStyleToUse() == 1 && TMaskedTransition::IsSmooth(); }

TDiagonalTransition::TLine TDiagonalTransition::SlashLine(int k, int W, int H) {
  TLine l;
  if (k <= H) l.X1 = 0, l.Y1 = k - 1;
  else l.X1 = k - H, l.Y1 = H - 1;
  if (k <= W) l.X2 = k - 1, l.Y2 = 0;
  else l.X2 = W - 1, l.Y2 = k - W;
  return l;
}

TDiagonalTransition::TLine TDiagonalTransition::BackslashLine(int k, int W, int H) {
  TLine l;
  if (k <= H) l.X1 = 0, l.Y1 = H - k;
  else l.X1 = k - H, l.Y1 = 0;
  if (k <= W) l.X2 = k - 1, l.Y2 = H - 1;
  else l.X2 = W - 1, l.Y2 = H + W - k - 1;
  return l;
}

void TDiagonalTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  TMaskedTransition::Initialize(Data, TotalSteps);
  // Tiles from PaintOneFront can start outside the area: a band of four lines whose newest touches
  // the left edge begins at X = -3.
  DirtyRects->ClipToBounds = true;
}

int TDiagonalTransition::CalcTotalSteps(TTETransitionData& Data) { return Data.Width + Data.Height - 1; }

void TDiagonalTransition::PaintMask(TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep,
                                    TTETransitionData& Data, bool Draw, bool TrackDirty) {
  // PaintOneFront unites into this rectangle and may run twice in a step, so it has to start
  // empty.
  UpdateRect = TRect();
  const int style = GetStyleToUse(), sub = GetSubStyleToUse();
  // A style and sub-style missing from the table fall back to its first row.
  const TDiagonalMember* m = &DiagonalMembers[0];
  for (const TDiagonalMember& r : DiagonalMembers)
    if (r.Style == style && r.SubStyle == sub) m = &r;
  const int lines = Data.Width + Data.Height;
  switch (m->Painter) {
    case dpOneFront: PaintOneFront(AMask, m->Slash, CurrentStep, StepDelta, Data, Draw, TrackDirty); break;
    case dpBack: PaintBack(AMask, m->Slash, CurrentStep, StepDelta, Data, Draw, TrackDirty); break;
    case dpTwoFronts: PaintTwoFronts(AMask, m->Slash, CurrentStep, StepDelta, Data, Draw, TrackDirty); break;
    case dpFromMiddle:
      PaintTwoFronts(AMask, m->Slash, lines + StepDelta - CurrentStep - 1, StepDelta, Data, Draw, TrackDirty);
      break;
  }
}

void TDiagonalTransition::PaintBack(TBitmap* AMask, bool Slash, int C, int D, const TTETransitionData& Data,
                                    bool Draw, bool TrackDirty) {
  PaintOneFront(AMask, Slash, Data.Width + Data.Height + D - C - 1, D, Data, Draw, TrackDirty);
}

// Odd steps advance the front from the first corner, even ones the front
// from the opposite corner.
void TDiagonalTransition::PaintTwoFronts(TBitmap* AMask, bool Slash, int C, int D, const TTETransitionData& Data,
                                         bool Draw, bool TrackDirty) {
  const int P = C - D;
  if ((P + 1) % 2) {
    PaintOneFront(AMask, Slash, (C + 1) / 2, D - D / 2, Data, Draw, TrackDirty);
    if (D > 1) PaintBack(AMask, Slash, C / 2, D / 2, Data, Draw, TrackDirty);
  } else {
    PaintBack(AMask, Slash, C / 2, D - D / 2, Data, Draw, TrackDirty);
    if (D > 1) PaintOneFront(AMask, Slash, (C + 1) / 2, D / 2, Data, Draw, TrackDirty);
  }
}

void TDiagonalTransition::PaintOneFront(TBitmap* AMask, bool Slash, int C, int D, const TTETransitionData& Data,
                                        bool Draw, bool TrackDirty) {
  const int W = Data.Width, H = Data.Height, last = W + H - 1;
  const int first = C - D + 1;
  if (D < 1 || first > last || C < 1) return;
  auto line = [&](int k) { return Slash ? SlashLine(k, W, H) : BackslashLine(k, W, H); };
  const int lo = std::max(first, 1), hi = std::min(C, last);
  if (Draw) {
    TCanvas* c = AMask->Canvas();
    for (int k = lo; k <= hi; ++k) {
      TLine l = line(k);
      // One pixel past the far end, which the pen leaves out.
      c->MoveTo(l.X1, l.Y1);
      c->LineTo(l.X2 + 1, Slash ? l.Y2 - 1 : l.Y2 + 1);
    }
  }
  const TLine oldest = line(lo), newest = line(hi);
  // As k grows each end moves one way only, so the boxes of the oldest and newest line enclose
  // those between.
  UpdateRect = UnionOfRects(UpdateRect, UnionOfRects(BoundsOf(oldest), BoundsOf(newest)));
  if (!TrackDirty) return;
  const int n = hi - lo + 1;
  if (Slash) {
    // Tiles along the band, from its lower-left end up to the right.
    int left = newest.X1 - n + 1, bottom = newest.Y1 + 1;
    do {
      // Over 16 rows the band shifts 15 pixels sideways, so n lines need n + 15 columns: 19 for
      // four lines.
      DirtyRects->AddRect(Rect(left, bottom - 16, left + n + 15, bottom));
      left += 16;
      bottom -= 16;
    } while (left <= newest.X2 && bottom > oldest.Y2);
  } else {
    // From the band's lower-right end up to the left; one pixel more each way
    // for a single line.
    int size = n == 1 ? 17 : 16, right = oldest.X2 + n, bottom = oldest.Y2 + 1;
    do {
      DirtyRects->AddRect(Rect(right - (n == 1 ? 17 : n + 15), bottom - size, right, bottom));
      right -= 16;
      bottom -= 16;
    } while (right > oldest.X1 && bottom > newest.Y1);
  }
}
