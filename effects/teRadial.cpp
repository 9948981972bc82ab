/*
 * Paints the masks of clock-like wipes, in which one to four hands turn about the centre, an
 * edge's middle or a corner. The hands end on a ring of points one pixel outside the area,
 * numbered clockwise from 1 at the top left corner to PerimeterLength. Initialize lays out the
 * ring, which CalcTotalSteps and PaintMask then read, and a table gives each style and substyle
 * its hands. PaintMask turns the steps of a call into a stretch of ring points per hand;
 * PaintWedge fills the space between the pivot and that stretch and records its bounds.
 */
#include "effects/teRadial.h"

#include <algorithm>
#include <span>

#include "effects/teRects.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TRadialTransition, TMaskedTransition)

namespace {

// The twelve walks a hand can follow: four full turns about the centre
// from the hour marks, a half turn about each edge's middle and a quarter
// turn about each corner.
enum TSweep : uint8_t { None, C12, C3, C6, C9, EL, ER, ET, EB, KTL, KTR, KBL, KBR };

// A hand's first step, in terms of the member's step count T and h = T div 2.
enum TFirst : uint8_t { F1, F2, FT, FTm1, FT1, F2T, F2T1, FP, Fh, Fh1, Fh2 };

enum TTurn : uint8_t { cw, ccw };

// Entry k of a hand is step First + k - 1 of its sweep when it turns cw, and First - k + 1 when it
// turns ccw. None marks an unused slot, which PaintMask skips.
struct THand {
  TSweep Sweep = None;
  TFirst First = F1;
  TTurn Turn = cw;
};

// Hands: every member step is an entry of each hand (smooth mode for the
// two-hand styles). Odd, Even: the two-hand styles in hard mode, where odd
// member steps move one hand and even steps the other.
struct TRadialMember {
  uint8_t Style, SubStyle;
  THand Hands[4];
  THand Odd, Even;
};

// clang-format off
constexpr TRadialMember RadialMembers[] = {
    {1, 1, {{C12, F1, cw}}},
    {1, 2, {{C12, F1, ccw}}},
    {1, 3, {{C3, F1, cw}}},
    {1, 4, {{C3, F1, ccw}}},
    {1, 5, {{C6, F1, cw}}},
    {1, 6, {{C6, F1, ccw}}},
    {1, 7, {{C9, F1, cw}}},
    {1, 8, {{C9, F1, ccw}}},

    {2, 1, {{C12, F1, cw}, {C6, F1, cw}},   {C12, F1, cw},  {C6, F1, cw}},
    {2, 2, {{C12, F1, ccw}, {C6, F1, ccw}}, {C12, F1, ccw}, {C6, F1, ccw}},
    {2, 3, {{C3, F1, cw}, {C9, F1, cw}},    {C3, F1, cw},   {C9, F1, cw}},
    {2, 4, {{C3, F1, ccw}, {C9, F1, ccw}},  {C3, F1, ccw},  {C9, F1, ccw}},
    {2, 5, {{C12, F1, cw}, {C12, FP, ccw}}, {C12, F1, cw},  {C12, FP, ccw}},
    {2, 6, {{C6, F1, cw}, {C6, FP, ccw}},   {C6, FP, cw},   {C6, F1, ccw}},
    {2, 7, {{C3, F1, cw}, {C3, FP, ccw}},   {C3, F1, cw},   {C3, FP, ccw}},
    {2, 8, {{C9, F1, cw}, {C9, FP, ccw}},   {C9, FP, cw},   {C9, F1, ccw}},

    {3, 1, {{C12, F1, cw}, {C3, F1, cw}, {C6, F1, cw}, {C9, F1, cw}}},
    {3, 2, {{C12, F1, ccw}, {C3, F1, ccw}, {C6, F1, ccw}, {C9, F1, ccw}}},
    {3, 3, {{C12, F1, cw}, {C12, FP, ccw}, {C6, F1, cw}, {C6, FP, ccw}}},
    {3, 4, {{C3, F1, cw}, {C3, FP, ccw}, {C9, F1, cw}, {C9, FP, ccw}}},
    {3, 5, {{C12, F1, cw}, {C6, F1, ccw}, {C9, F1, cw}, {C9, F1, ccw}}},
    {3, 6, {{C12, F1, ccw}, {C3, F1, cw}, {C3, F1, ccw}, {C6, F1, cw}}},
    {3, 7, {{C12, F1, cw}, {C12, F1, ccw}, {C3, F1, cw}, {C9, F1, ccw}}},
    {3, 8, {{C9, F1, cw}, {C3, F1, ccw}, {C6, F1, cw}, {C6, F1, ccw}}},

    {4, 1, {{EL, F1, cw}}},
    {4, 2, {{EL, FT, ccw}}},
    {4, 3, {{ER, FT, ccw}}},
    {4, 4, {{ER, F1, cw}}},
    {4, 5, {{ET, FT, ccw}}},
    {4, 6, {{ET, F1, cw}}},
    {4, 7, {{EB, F1, cw}}},
    {4, 8, {{EB, FT, ccw}}},

    {5, 1,  {{EL, F1, cw}, {EL, FT1, cw}},    {EL, F1, cw},   {EL, Fh1, cw}},
    {5, 2,  {{EL, FT1, ccw}, {EL, F2T, ccw}}, {EL, Fh1, ccw}, {EL, FTm1, ccw}},
    {5, 3,  {{EL, F1, cw}, {EL, F2T, ccw}},   {EL, F1, cw},   {EL, FT, ccw}},
    {5, 4,  {{EL, FT, ccw}, {EL, FT1, cw}},   {EL, Fh1, ccw}, {EL, Fh2, cw}},
    {5, 5,  {{ER, F2T, ccw}, {ER, FT1, ccw}}, {ER, FT, ccw},  {ER, Fh1, ccw}},
    {5, 6,  {{ER, FT1, cw}, {ER, F2, cw}},    {ER, Fh1, cw},  {ER, F2, cw}},
    {5, 7,  {{ER, F1, cw}, {ER, F2T, ccw}},   {ER, FT, ccw},  {ER, F1, cw}},
    {5, 8,  {{ER, FT, ccw}, {ER, FT1, cw}},   {ER, Fh1, cw},  {ER, Fh, ccw}},
    {5, 9,  {{ET, FT1, ccw}, {ET, F2T, ccw}}, {ET, FT, ccw},  {ET, Fh1, ccw}},
    {5, 10, {{ET, F1, cw}, {ET, FT1, cw}},    {ET, Fh1, cw},  {ET, F2, cw}},
    {5, 11, {{ET, F1, cw}, {ET, F2T, ccw}},   {ET, FT, ccw},  {ET, F1, cw}},
    {5, 12, {{ET, FT, ccw}, {ET, FT1, cw}},   {ET, Fh1, cw},  {ET, Fh, ccw}},
    {5, 13, {{EB, F1, cw}, {EB, FT1, cw}},    {EB, F1, cw},   {EB, Fh1, cw}},
    {5, 14, {{EB, FT1, ccw}, {EB, F2T1, ccw}}, {EB, FT, ccw}, {EB, Fh1, ccw}},
    {5, 15, {{EB, F1, cw}, {EB, F2T, ccw}},   {EB, F1, cw},   {EB, FT, ccw}},
    {5, 16, {{EB, FT, ccw}, {EB, FT1, cw}},   {EB, Fh1, ccw}, {EB, Fh2, cw}},

    {6, 1, {{KTL, F1, cw}}},
    {6, 2, {{KTL, FT, ccw}}},
    {6, 3, {{KTR, FT, ccw}}},
    {6, 4, {{KTR, F1, cw}}},
    {6, 5, {{KBL, F1, cw}}},
    {6, 6, {{KBL, FT, ccw}}},
    {6, 7, {{KBR, F1, cw}}},
    {6, 8, {{KBR, FT, ccw}}},

    {7, 1,  {{KTL, F1, cw}, {KTL, FT1, cw}},    {KTL, F1, cw},  {KTL, Fh1, cw}},
    {7, 2,  {{KTL, FT, ccw}, {KTL, F2T, ccw}},  {KTL, FT, ccw}, {KTL, Fh, ccw}},
    {7, 3,  {{KTL, F1, cw}, {KTL, F2T, ccw}},   {KTL, F1, cw},  {KTL, FT, ccw}},
    {7, 4,  {{KTL, FT, ccw}, {KTL, FT1, cw}},   {KTL, Fh1, cw}, {KTL, Fh, ccw}},
    {7, 5,  {{KTR, FT, ccw}, {KTR, F2T, ccw}},  {KTR, FT, ccw}, {KTR, Fh, ccw}},
    {7, 6,  {{KTR, F1, cw}, {KTR, FT1, cw}},    {KTR, F1, cw},  {KTR, Fh1, cw}},
    {7, 7,  {{KTR, F1, cw}, {KTR, F2T, ccw}},   {KTR, FT, ccw}, {KTR, F1, cw}},
    {7, 8,  {{KTR, FT, ccw}, {KTR, FT1, cw}},   {KTR, Fh, ccw}, {KTR, Fh1, cw}},
    {7, 9,  {{KBL, F1, cw}, {KBL, FT1, cw}},    {KBL, F1, cw},  {KBL, Fh1, cw}},
    {7, 10, {{KBL, FT, ccw}, {KBL, F2T, ccw}},  {KBL, FT, ccw}, {KBL, Fh, ccw}},
    {7, 11, {{KBL, F1, cw}, {KBL, F2T, ccw}},   {KBL, F1, cw},  {KBL, FT, ccw}},
    {7, 12, {{KBL, FT, ccw}, {KBL, FT1, cw}},   {KBL, Fh1, cw}, {KBL, Fh, ccw}},
    {7, 13, {{KBR, F1, cw}, {KBR, FT1, cw}},    {KBR, F1, cw},  {KBR, Fh1, cw}},
    {7, 14, {{KBR, FT, ccw}, {KBR, F2T, ccw}},  {KBR, FT, ccw}, {KBR, Fh, ccw}},
    {7, 15, {{KBR, F1, cw}, {KBR, F2T, ccw}},   {KBR, F1, cw},  {KBR, FT, ccw}},
    {7, 16, {{KBR, FT, ccw}, {KBR, FT1, cw}},   {KBR, Fh1, cw}, {KBR, Fh, ccw}},
};
// clang-format on

const TRadialMember* FindMember(int Style, int SubStyle) {
  for (const TRadialMember& m : RadialMembers)
    if (m.Style == Style && m.SubStyle == SubStyle) return &m;
  return nullptr;
}

// Relies on the four centre sweeps standing next to each other in TSweep.
bool IsCentreSweep(TSweep S) { return S >= C12 && S <= C9; }

// With T = 17, h is 8 and Fh1 gives 9: in hard mode the second hand of style 5, substyle 1 starts
// there, halfway along the sweep.
int FirstStep(TFirst F, int T, int P) {
  const int h = T / 2;
  switch (F) {
    case F1: return 1;
    case F2: return 2;
    case FT: return T;
    case FTm1: return T - 1;
    case FT1: return T + 1;
    case F2T: return 2 * T;
    case F2T1: return 2 * T + 1;
    case FP: return P;
    case Fh: return h;
    case Fh1: return h + 1;
    case Fh2: return h + 2;
  }
  return 1;
}

}  // namespace

// Right and bottom are exclusive, so a point takes up one pixel. An empty rectangle is replaced,
// not extended, or its own position would count as a point. (-1, -1) followed by (3, 1) gives -1,
// -1, 4, 2.
void ExtendRectByPoint(const TPoint& P, TRect& R) {
  if (R.Right <= R.Left || R.Bottom <= R.Top) {
    R = Rect(P.X, P.Y, P.X + 1, P.Y + 1);
    return;
  }
  if (P.X < R.Left) R.Left = P.X;
  if (P.X >= R.Right) R.Right = P.X + 1;
  if (P.Y < R.Top) R.Top = P.Y;
  if (P.Y >= R.Bottom) R.Bottom = P.Y + 1;
}

TRadialTransition::TRadialTransition(TComponent* AOwner) : TMaskedTransition(AOwner) { FStyleCount = 7; }

uint16_t TRadialTransition::GetMaxSubStyle(uint16_t AStyle) const {
  switch (AStyle) {
    case 0: return 0;
    case 1: case 2: case 3: case 4: case 6: return 8;
    case 5: case 7: return 16;
    default: return 1;
  }
}

// Relies on the table listing each movement next to its reverse, as 1 and 2 or 5 and 6. Values out
// of range come back unchanged.
uint16_t TRadialTransition::GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const {
  if (AStyle < 1 || AStyle > 7 || ASubStyle < 1 || ASubStyle > GetMaxSubStyle(AStyle)) return ASubStyle;
  return static_cast<uint16_t>(ASubStyle % 2 ? ASubStyle + 1 : ASubStyle - 1);
}

// Walks the top side rightwards, the right side down, the bottom leftwards and the left side up,
// each starting with its corner. Index must lie in 1..PerimeterLength; indexOf and PaintWedge wrap
// it beforehand.
TPoint TRadialTransition::PerimeterPoint(int Index) const {
  const int W = Corners[kTopRight].X, H = Corners[kBottomRight].Y;
  if (Index < SideStart[1]) return Point(Index - 2, -1);
  if (Index < SideStart[2]) return Point(W, Index - W - 3);
  if (Index < SideStart[3]) return Point(2 * W + H + 3 - Index, H);
  return Point(-1, PerimeterLength - Index);
}

void TRadialTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  // Odd sizes give the area a middle column and row; the extra column and
  // row of an even size lie outside and their share of a wedge is clipped.
  const int W = Data.Width | 1, H = Data.Height | 1;
  Center = Point(W / 2, H / 2);
  Corners[kTopLeft] = Point(-1, -1);
  Corners[kTopRight] = Point(W, -1);
  Corners[kBottomRight] = Point(W, H);
  Corners[kBottomLeft] = Point(-1, H);
  // Ring index of each corner, clockwise from the top left. For W = 5 and H = 3 these are 1, 7, 11
  // and 17 in a ring of 20 points. CalcTotalSteps, PerimeterPoint and PaintMask rest on the same
  // numbering.
  SideStart[0] = 1;
  SideStart[1] = W + 2;
  SideStart[2] = W + H + 3;
  SideStart[3] = 2 * W + H + 4;
  PerimeterLength = 2 * (W + H + 2);

  for (bool& c : CornerEnabled) c = true;
  if (const TRadialMember* m = FindMember(GetStyleToUse(), GetSubStyleToUse())) {
    // Only the corners across from an edge or corner pivot can be reached.
    auto only = [&](int A, int B) {
      for (int i = 0; i < 4; ++i) CornerEnabled[i] = i == A || i == B;
    };
    // The first hand is enough to decide this, because both hands of an edge or corner member
    // share one pivot. Naming a corner twice enables that one alone.
    switch (m->Hands[0].Sweep) {
      case EL: only(kTopRight, kBottomRight); break;
      case ER: only(kTopLeft, kBottomLeft); break;
      case ET: only(kBottomRight, kBottomLeft); break;
      case EB: only(kTopLeft, kTopRight); break;
      case KTL: only(kBottomRight, kBottomRight); break;
      case KTR: only(kBottomLeft, kBottomLeft); break;
      case KBL: only(kTopRight, kTopRight); break;
      case KBR: only(kTopLeft, kTopLeft); break;
      default: break;
    }
  }

  TMaskedTransition::Initialize(Data, TotalSteps);
  // Wedges reach one pixel outside the area, as the ring does.
  DirtyRects->ClipToBounds = true;
}

int TRadialTransition::CalcTotalSteps(TTETransitionData& Data) {
  const int W = Corners[kTopRight].X, H = Corners[kBottomRight].Y;
  // W and H are odd, so P is a multiple of 4 and the halves and quarters below are exact.
  const int P = 2 * (W + 1) + 2 * (H + 1);
  PerimeterLength = P;
  const int sub = GetSubStyleToUse();
  const bool smooth = IsSmooth();
  if (sub < 1 || sub > GetMaxSubStyle(GetStyleToUse())) return 0;
  switch (GetStyleToUse()) {
    case 1: return P;
    // In smooth mode both hands move in every step; in hard mode they take turns, which needs
    // twice as many steps.
    case 2: return smooth ? P / 2 : P;
    // In substyles 5 to 8 two hands close in on an hour mark, and after P / 4 entries both stand
    // one point short of it. The extra smooth step reaches the mark.
    case 3: return smooth && sub >= 5 ? P / 4 + 1 : P / 4;
    // The whole ring without the points between the two corners on the pivot's own side.
    case 4: return sub <= 4 ? P - H : P - W;
    case 5: {
      // This count is odd, so halving it loses a step. The loss falls on a corner in line with the
      // pivot, whose ray runs outside the area.
      const int t = sub <= 8 ? P - H : P - W;
      return smooth ? t / 2 : t;
    }
    case 6: return P / 2;
    case 7: return smooth ? P / 4 : P / 2;
    default: return 0;
  }
}

void TRadialTransition::PaintMask(TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps,
                                  int PreviousStep, TTETransitionData& Data, bool Draw, bool TrackDirty) {
  UpdateRect = TRect();
  const TRadialMember* m = FindMember(GetStyleToUse(), GetSubStyleToUse());
  if (!m) return;
  const int P = PerimeterLength, W = Corners[kTopRight].X, H = Corners[kBottomRight].Y;
  const int T = MaskSteps, h = T / 2;
  // The member steps covered by this call, both ends included.
  const int a = CurrentStep - StepDelta + 1, b = CurrentStep;

  auto pivotOf = [&](TSweep S) {
    switch (S) {
      case EL: return Point(-1, Center.Y);
      case ER: return Point(W, Center.Y);
      case ET: return Point(Center.X, -1);
      case EB: return Point(Center.X, H);
      case KTL: return Corners[kTopLeft];
      case KTR: return Corners[kTopRight];
      case KBL: return Corners[kBottomLeft];
      case KBR: return Corners[kBottomRight];
      default: return Center;
    }
  };
  // The ring index of step 1 of a sweep, less one.
  auto baseOf = [&](TSweep S) {
    // Ring index of the point straight above the centre. Quarter turns from it meet the edge
    // middles: for W = 5 and H = 3 it is 4, and 3 o'clock is 9, the point (5, 1).
    const int i12 = Center.X + 2;
    switch (S) {
      case C12: return i12 - 1;
      case C3: return i12 + P / 4 - 1;
      case C6: return i12 + P / 2 - 1;
      case C9: return i12 + 3 * P / 4 - 1;
      case EL: case KBL: return 0;
      case ER: case KTR: return W + H + 2;
      case ET: case KTL: return W + 1;
      default: return 2 * W + H + 3;  // EB, KBR
    }
  };
  auto indexOf = [&](TSweep S, int Step) {
    int i = baseOf(S) + Step;
    // A ccw hand starting at step 1 counts down past 0, and % keeps the sign in C++, so P is added
    // before the second remainder. Edge and corner sweeps pass the end of the ring at most once,
    // and a single subtraction is enough.
    if (IsCentreSweep(S)) return ((i - 1) % P + P) % P + 1;
    if (i > P) i -= P;
    return i;
  };
  // Entries Lo .. Hi of a hand with Entries entries; one wedge at most.
  auto paintHand = [&](const THand& Hand, int Lo, int Hi, int Entries) {
    Lo = std::max(Lo, 1);
    Hi = std::min(Hi, Entries);
    // A hand may have no entry in a call: the single step 5 gives the even hand the range 3 to 2.
    if (Hand.Sweep == None || Lo > Hi) return;
    const int f = FirstStep(Hand.First, T, P);
    // PaintWedge wants the clockwise end of the stretch, which is the last entry of a cw hand but
    // the first of a ccw hand. Entries 4 to 6 from first step 10 turning ccw are steps 7, 6 and 5,
    // so the end is 7.
    const int lastClockwise = Hand.Turn == cw ? f + Hi - 1 : f - Lo + 1;
    PaintWedge(pivotOf(Hand.Sweep), AMask, Data, indexOf(Hand.Sweep, lastClockwise), Hi - Lo + 1, Draw,
               TrackDirty);
  };

  if (m->Odd.Sweep != None && !IsSmooth()) {
    // Odd step s is entry (s + 1) / 2 of its hand and even step s is entry s / 2 of the other.
    // Steps 4 to 7 thus give entries 3 to 4 of Odd and 2 to 3 of Even.
    paintHand(m->Odd, (a + 2) / 2, (b + 1) / 2, T - h);
    paintHand(m->Even, (a + 1) / 2, b / 2, h);
  } else {
    for (const THand& hand : m->Hands) paintHand(hand, a, b, T);
  }
}

void TRadialTransition::PaintWedge(const TPoint& Pivot, TBitmap* AMask, TTETransitionData& /*Data*/, int EndIndex,
                                   int Count, bool Draw, bool TrackDirty) {
  const int P = PerimeterLength, e = EndIndex;
  // Room for the largest wedge: the pivot, both ends and four corners.
  TPoint pts[7];
  int n = 0;
  pts[n++] = Pivot;
  // A single ray has no area, so it is drawn as a line. LineTo leaves out its last pixel, but that
  // one is on the ring, outside the area.
  if (Count == 1) {
    pts[n++] = PerimeterPoint(e);
    if (Draw) {
      TCanvas* c = AMask->Canvas();
      c->MoveTo(Pivot.X, Pivot.Y);
      c->LineTo(pts[1].X, pts[1].Y);
    }
  } else {
    int s = e - Count + 1;
    if (s < 1) s += P;
    else if (s > P) s -= P;
    pts[n++] = PerimeterPoint(s);
    // The ends are excluded, so a corner that is itself an end is not added twice. When s is
    // greater than e the stretch runs over the wrap.
    auto inside = [&](int c) { return s <= e ? s < c && c < e : c > s || c < e; };
    // Corners in clockwise order from s: those after s first, then those
    // past the wrap at P.
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < 4; ++k) {
        // The polygon needs its corners in walking order. With corners at 1, 7, 11 and 17, a
        // stretch from 9 round to 3 takes 11 and 17 in the first pass and 1 in the second.
        const int c = SideStart[k];
        if ((pass == 0) != (c > s)) continue;
        if (CornerEnabled[k] && inside(c)) pts[n++] = Corners[k];
      }
    pts[n++] = PerimeterPoint(e);
    if (Draw) AMask->Canvas()->Polygon(std::span<const TPoint>(pts, static_cast<size_t>(n)));
  }
  TRect r;
  // The sides are straight, so the box around the vertices holds the whole wedge. It is recorded
  // even when Draw is off.
  for (int i = 0; i < n; ++i) ExtendRectByPoint(pts[i], r);
  UniteInto(UpdateRect, r);
  if (TrackDirty) DirtyRects->AddRect(r);
}
