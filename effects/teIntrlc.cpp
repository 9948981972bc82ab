#include "effects/teIntrlc.h"

#include <algorithm>

#include "effects/teRects.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TInterlacedTransition, TMaskedTransition)

namespace {

// The line of a phase's j-th step (j from 0): the phase starts at
// FromB * BackStart + FromF * FirstPhaseSteps + From and moves two lines a
// step in the direction of Sign.
struct TPhase {
  int8_t FromB, FromF, From, Sign;
  int LineAt(int j, int B, int F) const { return FromB * B + FromF * F + From + Sign * 2 * j; }
};

// A line order of style 1. Alternating orders take their odd steps from
// First and their even steps from Second; the others run First for the
// FirstPhaseSteps steps and then Second.
struct TLineOrder {
  uint8_t SubStyle;
  bool Columns, Alternating;
  TPhase First, Second;
  uint8_t Reversed;
};

constexpr TPhase FromStart{0, 0, 0, 1};  // even lines from the top or left
constexpr TPhase FromBack{1, 0, 0, -1};  // odd lines from the bottom or right
constexpr TLineOrder LineOrders[] = {
    {1, false, true, FromBack, FromStart, 1},
    {2, true, true, FromBack, FromStart, 2},
    {3, false, false, FromStart, FromBack, 4},
    {4, false, false, FromBack, FromStart, 3},
    {5, true, false, FromStart, FromBack, 6},
    {6, true, false, FromBack, FromStart, 5},
    {7, false, false, FromStart, {-1, 2, -2, 1}, 8},
    {8, false, false, FromBack, {1, 0, 1, -1}, 7},
    {9, true, false, FromStart, {-1, 2, -2, 1}, 10},
    {10, true, false, FromBack, {1, 0, 1, -1}, 9},
};

const TLineOrder* FindOrder(uint16_t SubStyle) {
  return SubStyle >= 1 && SubStyle <= 10 ? &LineOrders[SubStyle - 1] : nullptr;
}

// Two lines (or outlines) per mask step in smooth mode.
bool DoublesInSmooth(uint16_t Style, uint16_t SubStyle) { return Style == 2 || (Style == 1 && SubStyle <= 2); }

}  // namespace

TInterlacedTransition::TInterlacedTransition(TComponent* AOwner) : TMaskedTransition(AOwner) { FStyleCount = 2; }

uint16_t TInterlacedTransition::GetMaxSubStyle(uint16_t AStyle) const {
  if (AStyle == 0) return 0;
  return AStyle == 1 ? 10 : 1;
}

uint16_t TInterlacedTransition::GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const {
  if (AStyle == 2) return 1;
  const TLineOrder* o = AStyle == 1 ? FindOrder(ASubStyle) : nullptr;
  return o ? o->Reversed : ASubStyle;
}

bool TInterlacedTransition::PaintsColumns(uint16_t ASubStyle) {
  const TLineOrder* o = FindOrder(ASubStyle);
  return o && o->Columns;
}

int TInterlacedTransition::LineOfStep(uint16_t ASubStyle, int K, int B, int F) {
  const TLineOrder* o = FindOrder(ASubStyle);
  if (!o) return -1;
  if (o->Alternating) return K % 2 ? o->First.LineAt((K - 1) / 2, B, F) : o->Second.LineAt(K / 2 - 1, B, F);
  return K <= F ? o->First.LineAt(K - 1, B, F) : o->Second.LineAt(K - F - 1, B, F);
}

int TInterlacedTransition::CalcTotalSteps(TTETransitionData& Data) {
  const uint16_t style = GetStyleToUse(), sub = GetSubStyleToUse();
  const bool halves = IsSmooth() && DoublesInSmooth(style, sub);
  if (style == 2) {
    const int m = std::min(Data.Width, Data.Height);
    return halves ? (m + 3) / 4 : (m + 1) / 2;
  }
  if (style != 1 || !FindOrder(sub)) return 0;
  const int L = PaintsColumns(sub) ? Data.Width : Data.Height;
  return halves ? L / 2 : L;
}

void TInterlacedTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  TMaskedTransition::Initialize(Data, TotalSteps);
  const uint16_t style = GetStyleToUse(), sub = GetSubStyleToUse();
  if (style == 2) {
    BackStart = ((std::min(Data.Width, Data.Height) - 1) / 4) * 2 + 2;
  } else if (style == 1 && FindOrder(sub)) {
    const int L = PaintsColumns(sub) ? Data.Width : Data.Height;
    BackStart = (L - 1) % 2 ? L - 1 : L - 2;
    FirstPhaseSteps = (L + 1) / 2;
  }
}

void TInterlacedTransition::PaintMask(TBitmap* AMask, int CurrentStep, int, int, int PreviousStep,
                                      TTETransitionData& Data, bool Draw, bool) {
  UpdateRect = Rect(0, 0, 0, 0);
  const uint16_t style = GetStyleToUse(), sub = GetSubStyleToUse();
  int C = CurrentStep, P = PreviousStep;
  if (IsSmooth() && DoublesInSmooth(style, sub)) {
    C *= 2;
    P *= 2;
  }
  if (style == 2)
    PaintRectangles(AMask, P, C, Data, Draw);
  else if (style == 1 && FindOrder(sub))
    PaintLines(AMask, sub, P, C, Data, Draw);
}

void TInterlacedTransition::PaintLines(TBitmap* AMask, uint16_t ASubStyle, int P, int C,
                                       const TTETransitionData& Data, bool Draw) {
  const int W = Data.Width, H = Data.Height;
  const TRect area = Rect(0, 0, W, H);
  const bool columns = PaintsColumns(ASubStyle), alternating = FindOrder(ASubStyle)->Alternating;
  // The untouched bands: between the two fronts while they approach (B), and
  // between them once they have crossed (A).
  TRect bandA = area, bandB = area;
  TCanvas* canvas = AMask->Canvas();
  for (int k = P + 1; k <= C; ++k) {
    const int n = LineOfStep(ASubStyle, k, BackStart, FirstPhaseSteps);
    const TRect before = columns ? Rect(0, 0, n - 1, H) : Rect(0, 0, W, n - 1);
    const TRect after = columns ? Rect(n + 1, 0, W, H) : Rect(0, n + 1, W, H);
    UniteInto(UpdateRect, columns ? Rect(n, 0, n + 1, H) : Rect(0, n, W, n + 1));
    if (Draw) {
      canvas->MoveTo(columns ? n : 0, columns ? 0 : n);
      canvas->LineTo(columns ? n : W, columns ? H : n);
    }
    if (k % 2 == 0) {
      bandA = Intersection(bandA, before);
      bandB = Intersection(bandB, after);
    } else {
      bandA = Intersection(bandA, after);
      bandB = Intersection(bandB, before);
    }
  }
  if (!alternating) return;
  // Compared by height for columns too, where only B can win.
  const bool aTaller = bandA.Bottom - bandA.Top > bandB.Bottom - bandB.Top;
  UnUpdateRect = Intersection(area, aTaller ? bandA : bandB);
}

void TInterlacedTransition::PaintRectangles(TBitmap* AMask, int P, int C, const TTETransitionData& Data, bool Draw) {
  const int W = Data.Width, H = Data.Height;
  UnUpdateRect = Rect(0, 0, W, H);
  TCanvas* canvas = AMask->Canvas();
  for (int k = P + 1; k <= C; ++k) {
    const int d = InsetOfStep(k, BackStart), r = W - 1 - d, b = H - 1 - d;
    if (r < d || b < d) continue;
    UniteInto(UpdateRect, Rect(d, d, W - d, H - d));
    UnUpdateRect = Intersection(UnUpdateRect, Rect(d + 1, d + 1, r, b));
    if (Draw) {
      const TPoint outline[] = {{d, d}, {r, d}, {r, b}, {d, b}, {d, d}};
      canvas->Polyline(outline);
    }
  }
}
