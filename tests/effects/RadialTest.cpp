// Radial: the ring and its step counts, wedges against the same GDI calls on
// a scratch mask, every member's hands frame by frame against a model of the
// ring walk, whole runs in hard and smooth mode, and the factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "effects/teRadial.h"
#include "tests/support/MaskedRun.h"

using namespace vcl;
using maskedtest::MaskedPass;

namespace {

// Opens the effect's geometry and paint methods to the tests. MaskSteps and the ring exist only
// after CallInitialize, so that call comes first in every test using them.
class Radial : public maskedtest::Observed<TRadialTransition> {
 public:
  using Observed::Observed;
  using TRadialTransition::Center;
  using TRadialTransition::CornerEnabled;
  using TRadialTransition::Corners;
  using TRadialTransition::PerimeterLength;
  using TRadialTransition::SideStart;
  // Paints member steps C - D + 1 to C, the previous step being C - D. With C 5 and D 3 these are
  // steps 3, 4 and 5.
  void CallPaintMask(TBitmap* M, int C, int D, TTETransitionData& Data, bool Draw, bool Track) {
    PaintMask(M, C, D, MaskSteps, C - D, Data, Draw, Track);
  }
  // E is the last ring index of the wedge and N the number of entries, so the wedge starts at E -
  // N + 1, which may be below 1.
  void CallPaintWedge(TPoint Pivot, TBitmap* M, TTETransitionData& Data, int E, int N, bool Track) {
    PaintWedge(Pivot, M, Data, E, N, true, Track);
  }
};

// Pictures without content: enough for the geometry and step counts.
struct PlainPass {
  // Data gets plain pointers to both bitmaps. It is declared after them and therefore destroyed
  // before them.
  std::unique_ptr<TBitmap> Old, New;
  std::unique_ptr<TTETransitionData> Data;
  PlainPass(const TMaskedTransition& E, int W, int H) {
    Old = std::make_unique<TBitmap>();
    New = std::make_unique<TBitmap>();
    SetupBitmap(Old.get(), nullptr, E.GetBitmapsWidth(W), H, pf32bit);
    SetupBitmap(New.get(), nullptr, E.GetBitmapsWidth(W), H, pf32bit);
    Data = std::make_unique<TTETransitionData>(W, H, Old.get(), New.get(), Old.get(), Old->Canvas(), pf32bit, false,
                                               0, TTEFrameEvent(), nullptr);
  }
};

// A white 1-bit mask with black pen and brush, as the base makes them.
std::unique_ptr<TBitmap> BlankMask(int W, int H) {
  auto b = std::make_unique<TBitmap>();
  // Rounds the width up to whole 32-bit mask words: 11 gives 32, and 33 gives 64.
  SetupBitmap(b.get(), nullptr, ((W - 1) / 32 + 1) * 32, H, pf1bit);
  b->Canvas()->Pen.Color = clBlack;
  b->Canvas()->Brush.Color = clBlack;
  // Clears the padding columns too. WHITENESS ignores the brush, so the black one set above does
  // no harm.
  PatBlt(b->Canvas()->Handle(), 0, 0, b->Width(), H, WHITENESS);
  return b;
}

// Compares only the W x H area, so the padding bits on the right don't count.
std::string FirstDifferentBit(TBitmap* Got, TBitmap* Want, int W, int H) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (maskedtest::MaskBlack(Got, x, y) != maskedtest::MaskBlack(Want, x, y))
        return std::to_string(x) + "," + std::to_string(y) + (maskedtest::MaskBlack(Want, x, y) ? " should be black"
                                                                                                 : " should be white");
  return {};
}

std::string Str(const TRect& R) {
  return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom) + ")";
}

// The ring of points one pixel outside the odd-sized area, walked clockwise
// from the top-left corner, point by point.
struct Ring {
  // Cx and Cy are computed from the members W and H, so those must stay declared before them.
  int W, H, Cx, Cy, P;
  std::vector<TPoint> Pts;
  // An even size grows by one, which gives the area a middle row and column: 640 x 480 is walked
  // as 641 x 481, with its centre at 320,240.
  Ring(int Width, int Height) : W(Width | 1), H(Height | 1), Cx(W / 2), Cy(H / 2) {
    // Each side starts at its own corner and stops short of the next, so no corner is listed
    // twice. 11 x 7 gives 12 + 8 + 12 + 8 = 40 points. Positions count from 0 here, while the
    // effect's ring indices count from 1.
    for (int x = -1; x < W; ++x) Pts.push_back(Point(x, -1));
    for (int y = -1; y < H; ++y) Pts.push_back(Point(W, y));
    for (int x = W; x > -1; --x) Pts.push_back(Point(x, H));
    for (int y = H; y > -1; --y) Pts.push_back(Point(-1, y));
    P = static_cast<int>(Pts.size());
  }
  int PosOf(TPoint Pt) const {
    for (int i = 0; i < P; ++i)
      if (Pts[i].X == Pt.X && Pts[i].Y == Pt.Y) return i;
    ADD_FAILURE() << "not on the ring";
    return 0;
  }
  // The second modulo handles positions before the start, which counterclockwise hands reach: with
  // P 40, position -1 becomes 39, the point just below the top-left corner.
  TPoint At(int Pos) const { return Pts[static_cast<size_t>(((Pos % P) + P) % P)]; }
  bool IsCorner(TPoint Pt) const { return (Pt.X == -1 || Pt.X == W) && (Pt.Y == -1 || Pt.Y == H); }
};

// A hand in the written form "EL (h+1)+": a sweep, its first step and the
// way it turns.
struct Hand {
  // Steps are numbered clockwise from the sweep's step 1. A clockwise hand counts up from First, a
  // counterclockwise one down from it.
  std::string Sweep;
  int First;
  bool Clockwise;
};

// Reads an optional factor, an optional letter and an optional signed number. With T 20, "(2T+1)"
// gives 2 * 20 + 1 = 41, "h" gives 10 and "(T-1)" gives 19.
int Evaluate(std::string E, int T, int P) {
  E.erase(std::remove_if(E.begin(), E.end(), [](char c) { return c == '(' || c == ')'; }), E.end());
  size_t i = 0;
  int coef = 0;
  bool digits = false;
  while (i < E.size() && std::isdigit(static_cast<unsigned char>(E[i]))) coef = coef * 10 + (E[i++] - '0'), digits = true;
  int value = coef;
  if (i < E.size() && std::isalpha(static_cast<unsigned char>(E[i]))) {
    int v = E[i] == 'T' ? T : E[i] == 'h' ? T / 2 : E[i] == 'P' ? P : -100000;
    // A letter without digits counts once. Without the flag, "T" would come out as 0 times T.
    value = (digits ? coef : 1) * v;
    ++i;
  }
  if (i < E.size()) value += (E[i] == '+' ? 1 : -1) * std::stoi(E.substr(i + 1));
  return value;
}

// Comma and semicolon part hands alike; what the order means is up to the caller. With T 20, "EL
// 1+; EL (h+1)+" gives two clockwise hands on EL that start at steps 1 and 11.
std::vector<Hand> ParseHands(const std::string& Text, int T, int P) {
  std::vector<Hand> hands;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find_first_of(",;", start);
    // Without this the step past npos below would wrap round to 0 and the loop would start over.
    if (end == std::string::npos) end = Text.size();
    std::string h = Text.substr(start, end - start);
    h.erase(0, h.find_first_not_of(' '));
    size_t space = h.find(' ');
    std::string first = h.substr(space + 1);
    bool cw = first.back() == '+';
    // The trailing sign is the way of turning and must go before Evaluate, which would take it for
    // an addition with no number behind it.
    first.pop_back();
    hands.push_back({h.substr(0, space), Evaluate(first, T, P), cw});
    start = end + 1;
  }
  return hands;
}

// Where each sweep turns about and the ring point of its step 1.
struct SweepPlace {
  // Step1 lies on the ring for each sweep. The pivot is the centre for C sweeps, and on the ring
  // itself for E and K sweeps.
  TPoint Pivot, Step1;
};
SweepPlace PlaceOf(const std::string& S, const Ring& R) {
  const TPoint tl(-1, -1), tr(R.W, -1), br(R.W, R.H), bl(-1, R.H), c(R.Cx, R.Cy);
  if (S == "C12") return {c, Point(R.Cx, -1)};
  if (S == "C3") return {c, Point(R.W, R.Cy)};
  if (S == "C6") return {c, Point(R.Cx, R.H)};
  if (S == "C9") return {c, Point(-1, R.Cy)};
  // An edge sweep starts at the corner that follows its pivot clockwise and so crosses the three
  // other sides: EL goes from the top-left corner over the top, right and bottom.
  if (S == "EL") return {Point(-1, R.Cy), tl};
  if (S == "ER") return {Point(R.W, R.Cy), br};
  if (S == "ET") return {Point(R.Cx, -1), tr};
  if (S == "EB") return {Point(R.Cx, R.H), bl};
  // A corner sweep starts at the next corner clockwise and crosses the two sides that don't touch
  // its pivot.
  if (S == "KTL") return {tl, tr};
  if (S == "KTR") return {tr, br};
  if (S == "KBL") return {bl, tl};
  if (S == "KBR") return {br, bl};
  ADD_FAILURE() << "unknown sweep " << S;
  return {c, c};
}

struct MemberText {
  int Style, SubStyle;
  const char* Hands;      // every member step moves every hand
  const char* HardHands;  // two-hand styles in hard mode: odd steps; even steps
};
// HardHands is filled for styles 2, 5 and 7 only; the others use Hands in both modes. T and h
// stand for the step count of the mode at hand, so the same member has other numbers in hard and
// in smooth mode.
constexpr MemberText Members[] = {
    {1, 1, "C12 1+", ""},
    {1, 2, "C12 1-", ""},
    {1, 3, "C3 1+", ""},
    {1, 4, "C3 1-", ""},
    {1, 5, "C6 1+", ""},
    {1, 6, "C6 1-", ""},
    {1, 7, "C9 1+", ""},
    {1, 8, "C9 1-", ""},
    {2, 1, "C12 1+, C6 1+", "C12 1+; C6 1+"},
    {2, 2, "C12 1-, C6 1-", "C12 1-; C6 1-"},
    {2, 3, "C3 1+, C9 1+", "C3 1+; C9 1+"},
    {2, 4, "C3 1-, C9 1-", "C3 1-; C9 1-"},
    {2, 5, "C12 1+, C12 P-", "C12 1+; C12 P-"},
    {2, 6, "C6 1+, C6 P-", "C6 P+; C6 1-"},
    {2, 7, "C3 1+, C3 P-", "C3 1+; C3 P-"},
    {2, 8, "C9 1+, C9 P-", "C9 P+; C9 1-"},
    {3, 1, "C12 1+, C3 1+, C6 1+, C9 1+", ""},
    {3, 2, "C12 1-, C3 1-, C6 1-, C9 1-", ""},
    {3, 3, "C12 1+, C12 P-, C6 1+, C6 P-", ""},
    {3, 4, "C3 1+, C3 P-, C9 1+, C9 P-", ""},
    {3, 5, "C12 1+, C6 1-, C9 1+, C9 1-", ""},
    {3, 6, "C12 1-, C3 1+, C3 1-, C6 1+", ""},
    {3, 7, "C12 1+, C12 1-, C3 1+, C9 1-", ""},
    {3, 8, "C9 1+, C3 1-, C6 1+, C6 1-", ""},
    {4, 1, "EL 1+", ""},
    {4, 2, "EL T-", ""},
    {4, 3, "ER T-", ""},
    {4, 4, "ER 1+", ""},
    {4, 5, "ET T-", ""},
    {4, 6, "ET 1+", ""},
    {4, 7, "EB 1+", ""},
    {4, 8, "EB T-", ""},
    {5, 1, "EL 1+, EL (T+1)+", "EL 1+; EL (h+1)+"},
    {5, 2, "EL (T+1)-, EL 2T-", "EL (h+1)-; EL (T-1)-"},
    {5, 3, "EL 1+, EL 2T-", "EL 1+; EL T-"},
    {5, 4, "EL T-, EL (T+1)+", "EL (h+1)-; EL (h+2)+"},
    {5, 5, "ER 2T-, ER (T+1)-", "ER T-; ER (h+1)-"},
    {5, 6, "ER (T+1)+, ER 2+", "ER (h+1)+; ER 2+"},
    {5, 7, "ER 1+, ER 2T-", "ER T-; ER 1+"},
    {5, 8, "ER T-, ER (T+1)+", "ER (h+1)+; ER h-"},
    {5, 9, "ET (T+1)-, ET 2T-", "ET T-; ET (h+1)-"},
    {5, 10, "ET 1+, ET (T+1)+", "ET (h+1)+; ET 2+"},
    {5, 11, "ET 1+, ET 2T-", "ET T-; ET 1+"},
    {5, 12, "ET T-, ET (T+1)+", "ET (h+1)+; ET h-"},
    {5, 13, "EB 1+, EB (T+1)+", "EB 1+; EB (h+1)+"},
    {5, 14, "EB (T+1)-, EB (2T+1)-", "EB T-; EB (h+1)-"},
    {5, 15, "EB 1+, EB 2T-", "EB 1+; EB T-"},
    {5, 16, "EB T-, EB (T+1)+", "EB (h+1)-; EB (h+2)+"},
    {6, 1, "KTL 1+", ""},
    {6, 2, "KTL T-", ""},
    {6, 3, "KTR T-", ""},
    {6, 4, "KTR 1+", ""},
    {6, 5, "KBL 1+", ""},
    {6, 6, "KBL T-", ""},
    {6, 7, "KBR 1+", ""},
    {6, 8, "KBR T-", ""},
    {7, 1, "KTL 1+, KTL (T+1)+", "KTL 1+; KTL (h+1)+"},
    {7, 2, "KTL T-, KTL 2T-", "KTL T-; KTL h-"},
    {7, 3, "KTL 1+, KTL 2T-", "KTL 1+; KTL T-"},
    {7, 4, "KTL T-, KTL (T+1)+", "KTL (h+1)+; KTL h-"},
    {7, 5, "KTR T-, KTR 2T-", "KTR T-; KTR h-"},
    {7, 6, "KTR 1+, KTR (T+1)+", "KTR 1+; KTR (h+1)+"},
    {7, 7, "KTR 1+, KTR 2T-", "KTR T-; KTR 1+"},
    {7, 8, "KTR T-, KTR (T+1)+", "KTR h-; KTR (h+1)+"},
    {7, 9, "KBL 1+, KBL (T+1)+", "KBL 1+; KBL (h+1)+"},
    {7, 10, "KBL T-, KBL 2T-", "KBL T-; KBL h-"},
    {7, 11, "KBL 1+, KBL 2T-", "KBL 1+; KBL T-"},
    {7, 12, "KBL T-, KBL (T+1)+", "KBL (h+1)+; KBL h-"},
    {7, 13, "KBR 1+, KBR (T+1)+", "KBR 1+; KBR (h+1)+"},
    {7, 14, "KBR T-, KBR 2T-", "KBR T-; KBR h-"},
    {7, 15, "KBR 1+, KBR 2T-", "KBR 1+; KBR T-"},
    {7, 16, "KBR T-, KBR (T+1)+", "KBR (h+1)+; KBR h-"},
};

// Draws what member M paints for member steps A .. B on Mask with the plain
// GDI calls, from the ring walk; answers the wedges' bounding rectangle.
TRect DrawModel(const MemberText& M, bool Alternating, const Ring& R, int T, int A, int B, TBitmap* Mask) {
  // T has to be the step count of the mode that Alternating stands for, as the hands' first steps
  // are computed from it.
  std::vector<Hand> hands = ParseHands(Alternating ? M.HardHands : M.Hands, T, R.P);
  TRect bounds;
  int lowX = INT_MAX, lowY = INT_MAX, highX = INT_MIN, highY = INT_MIN;
  for (size_t j = 0; j < hands.size(); ++j) {
    const Hand& hand = hands[j];
    // Odd steps belong to the first hand, so it gets the extra one when T is odd: T 11 splits into
    // 6 and 5.
    int entries = !Alternating ? T : j == 0 ? T - T / 2 : T / 2;
    int lo = INT_MAX, hi = INT_MIN;
    for (int k = A; k <= B; ++k) {
      int entry = k;
      // Turns a member step into this hand's own count, or 0 when the other hand moves. Steps 1 to
      // 4 become entries 1 and 2 for each hand.
      if (Alternating) entry = (k % 2 == 1) == (j == 0) ? (k + 1) / 2 : 0;
      if (entry >= 1 && entry <= entries) lo = std::min(lo, entry), hi = std::max(hi, entry);
    }
    // A hand that doesn't move in these steps draws nothing and adds nothing to the bounds, as
    // happens to one of two alternating hands in a single step.
    if (lo > hi) continue;
    SweepPlace place = PlaceOf(hand.Sweep, R);
    // Takes the lowest step of the run, so that wedges are built clockwise whichever way the hand
    // turns. A hand "T-" with T 10 and entries 2 to 4 covers steps 7 to 9 and starts at 7.
    int firstStep = hand.Clockwise ? hand.First + lo - 1 : hand.First - hi + 1;
    // Step 1 is the point Step1 itself, hence the - 1. The result may lie outside 0 to P - 1,
    // which At wraps.
    int pos = R.PosOf(place.Step1) + firstStep - 1, n = hi - lo + 1;
    std::vector<TPoint> v{place.Pivot, R.At(pos)};
    // Leaves out both ends of the run: they are vertices anyway, corner or not.
    for (int i = 1; i < n - 1; ++i) {
      TPoint p = R.At(pos + i);
      // Only corners off the pivot's own sides bend a wedge.
      if (R.IsCorner(p) && p.X != place.Pivot.X && p.Y != place.Pivot.Y) v.push_back(p);
    }
    if (n > 1) v.push_back(R.At(pos + n - 1));
    // A single entry leaves just two vertices, so the hand is a line. LineTo omits its end point,
    // which is on the ring and outside the area.
    if (n == 1) {
      Mask->Canvas()->MoveTo(v[0].X, v[0].Y);
      Mask->Canvas()->LineTo(v[1].X, v[1].Y);
    } else {
      // Polygon draws its outline with the pen as well as filling, so the pixels along both hands
      // are black too.
      Mask->Canvas()->Polygon(std::span<const TPoint>(v.data(), v.size()));
    }
    for (TPoint p : v)
      lowX = std::min(lowX, int(p.X)), lowY = std::min(lowY, int(p.Y)), highX = std::max(highX, int(p.X)),
      highY = std::max(highY, int(p.Y));
  }
  // Right and bottom are exclusive, hence the + 1: the line from 5,3 to 5,-1 gives (5,-1,6,4). If
  // no hand moved, the rectangle stays as constructed.
  if (lowX <= highX) bounds = Rect(lowX, lowY, highX + 1, highY + 1);
  return bounds;
}

// A pair missing from the table yields the first member, so callers must name existing ones.
const MemberText& MemberOf(int Style, int Sub) {
  for (const MemberText& m : Members)
    if (m.Style == Style && m.SubStyle == Sub) return m;
  return Members[0];
}

// In hard mode these styles move one hand per step, in turn; in smooth mode both move in each
// step.
bool TwoHandStyle(int Style) { return Style == 2 || Style == 5 || Style == 7; }

}  // namespace

TEST(Radial, RingOfAnOddArea) {
  Radial e;
  PlainPass pass(e, 11, 7);
  int total = 0;
  e.CallInitialize(*pass.Data, total);
  EXPECT_EQ(e.PerimeterLength, 40);
  EXPECT_EQ(e.Center.X, 5);
  EXPECT_EQ(e.Center.Y, 3);
  struct {
    // Index 1 is the top-left corner, and index 41 is one past the 40 points and must come round
    // to it again.
    int Index, X, Y;
  } points[] = {{1, -1, -1}, {13, 11, -1}, {21, 11, 7}, {33, -1, 7}, {40, -1, 0}, {41, -1, -1},
                {7, 5, -1},  {17, 11, 3},  {27, 5, 7},  {37, -1, 3}, {2, 0, -1},  {32, 0, 7}};
  for (auto p : points) {
    TPoint got = e.PerimeterPoint(p.Index);
    EXPECT_EQ(got.X, p.X) << "index " << p.Index;
    EXPECT_EQ(got.Y, p.Y) << "index " << p.Index;
  }
  e.CallFinalize(*pass.Data);
}

TEST(Radial, StepCountsOfEverySizeAndMode) {
  // 640 x 480 rings as 641 x 481: P 2248.
  struct Want {
    // With two hands, hard mode needs a step for each move of either hand, while smooth mode moves
    // both at once: 2.8 takes 2248 steps or 1124. An odd count is rounded down, as 1767 to 883 for
    // 5.8. In style 3 four hands share the ring: 2248 / 4 = 562.
    int Style, SubStyle, Hard, Smooth;
  } wants[] = {{1, 1, 2248, 2248}, {2, 8, 2248, 1124}, {3, 4, 562, 562},   {3, 5, 562, 563},   {4, 4, 1767, 1767},
               {4, 5, 1607, 1607}, {5, 8, 1767, 883},  {5, 9, 1607, 803},  {6, 1, 1124, 1124}, {7, 16, 1124, 562}};
  // 640 x 480 and 641 x 481 must give the same figures, as an even size is rounded up to odd.
  for (int size : {0, 1})
    for (const Want& w : wants)
      for (int smoothing : {0, 3}) {
        Radial e;
        e.SetStyle(static_cast<uint16_t>(w.Style));
        e.SetSubStyle(static_cast<uint16_t>(w.SubStyle));
        e.SetSmoothingLevel(static_cast<uint16_t>(smoothing));
        if (smoothing && !e.IsSmooth()) continue;
        PlainPass pass(e, 640 + size, 480 + size);
        int total = 0;
        e.CallInitialize(*pass.Data, total);
        EXPECT_EQ(e.MaskSteps, smoothing ? w.Smooth : w.Hard)
            << "member " << w.Style << "." << w.SubStyle << (smoothing ? " smooth" : " hard") << " size +" << size;
        EXPECT_EQ(e.PerimeterLength, 2248);
        EXPECT_EQ(e.Center.X, 320);
        EXPECT_EQ(e.Center.Y, 240);
        // Ring indices of the four corners, clockwise from the top left: 1, 1 + 642 = 643, 643 +
        // 482 = 1125 and 1125 + 642 = 1767.
        EXPECT_EQ(e.SideStart[0], 1);
        EXPECT_EQ(e.SideStart[1], 643);
        EXPECT_EQ(e.SideStart[2], 1125);
        EXPECT_EQ(e.SideStart[3], 1767);
        e.CallFinalize(*pass.Data);
      }
}

TEST(Radial, SubStylesAndTheirReversal) {
  TRadialTransition e;
  EXPECT_EQ(e.StyleCount(), 7);
  EXPECT_EQ(e.GetDescription(), "Radial");
  int maxSub[] = {0, 8, 8, 8, 8, 16, 8, 16, 1};
  for (int s = 0; s <= 8; ++s) EXPECT_EQ(e.GetMaxSubStyle(static_cast<uint16_t>(s)), maxSub[s]) << "style " << s;
  // Reversal swaps neighbours: an odd sub-style goes up by one and an even one down. Pairs outside
  // the ranges, such as 6.9, 8.1 and 3.0, come back unchanged.
  EXPECT_EQ(e.GetReversedSubStyle(1, 1), 2);
  EXPECT_EQ(e.GetReversedSubStyle(4, 8), 7);
  EXPECT_EQ(e.GetReversedSubStyle(5, 15), 16);
  EXPECT_EQ(e.GetReversedSubStyle(7, 10), 9);
  EXPECT_EQ(e.GetReversedSubStyle(6, 9), 9) << "style 6 has 8 sub-styles";
  EXPECT_EQ(e.GetReversedSubStyle(8, 1), 1);
  EXPECT_EQ(e.GetReversedSubStyle(3, 0), 0);
  EXPECT_TRUE(e.UsesTwoSmoothMasks());
  EXPECT_FALSE(e.KeepsPreviousMask());
  EXPECT_FALSE(e.InvertsMask());
  EXPECT_EQ(e.ClearsMaskAfterStep(), !e.IsSmooth());

  // A reversed member keeps its pivot: 5.8 plays 5.7 with the right edge's
  // far corners, 7.8 plays 7.7 with the bottom-left corner.
  struct {
    // Corners are listed clockwise from the top left. 6.1 reversed plays 6.2 about the top-left
    // corner, so only the bottom-right one, at position 2, is enabled.
    int Style, Sub, Plays;
    bool Corners[4];
  } cases[] = {{5, 8, 7, {true, false, false, true}}, {7, 8, 7, {false, false, false, true}},
               {6, 1, 2, {false, false, true, false}}, {2, 3, 4, {true, true, true, true}}};
  for (auto c : cases) {
    Radial r;
    r.SetStyle(static_cast<uint16_t>(c.Style));
    r.SetSubStyle(static_cast<uint16_t>(c.Sub));
    // Has to be set before CallInitialize, whose results below are those of the reversed
    // sub-style.
    r.Reversed = true;
    PlainPass pass(r, 11, 7);
    int total = 0;
    r.CallInitialize(*pass.Data, total);
    EXPECT_EQ(r.GetSubStyleToUse(), c.Plays);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.CornerEnabled[k], c.Corners[k]) << c.Style << "." << c.Sub << " corner " << k;
    r.CallFinalize(*pass.Data);
  }
}

TEST(Radial, WedgesAreTheGdiPolygonThroughPivotRingPointsAndEnabledCorners) {
  // 11 x 7: ring index 7 is 12 o'clock (5,-1), 13 the top-right corner,
  // 17 is 3 o'clock, 21 the bottom-right corner, 33 the bottom-left one.
  struct Case {
    const char* Name;
    int Style, Sub;  // picks the pivot's enabled corners
    TPoint Pivot;
    // The wedge covers ring indices End - Count + 1 to End. End 17 with Count 11 is 7 to 17; End 3
    // with Count 6 is -2 to 3, where -2 stands for 38, the point -1,2.
    int End, Count;
    std::vector<TPoint> Vertices;
  } cases[] = {
      {"one entry is the hand's line", 1, 1, {5, 3}, 7, 1, {{5, 3}, {5, -1}}},
      {"12 to 3 o'clock bends at the top-right corner", 1, 1, {5, 3}, 17, 11, {{5, 3}, {5, -1}, {11, -1}, {11, 3}}},
      {"a run over index P wraps past the top-left corner", 1, 1, {5, 3}, 3, 6, {{5, 3}, {-1, 2}, {-1, -1}, {1, -1}}},
      {"a full turn passes all four corners",
       1, 1, {5, 3}, 6, 40, {{5, 3}, {5, -1}, {11, -1}, {11, 7}, {-1, 7}, {-1, -1}, {4, -1}}},
      {"the top-left pivot bends only at the bottom-right corner",
       6, 1, {-1, -1}, 33, 21, {{-1, -1}, {11, -1}, {11, 7}, {-1, 7}}},
      {"a disabled corner is passed straight", 6, 1, {-1, -1}, 15, 5, {{-1, -1}, {9, -1}, {11, 1}}},
      {"the left edge pivot bends at both right corners",
       4, 1, {-1, 3}, 32, 31, {{-1, 3}, {0, -1}, {11, -1}, {11, 7}, {0, 7}}},
  };
  for (const Case& c : cases) {
    Radial e;
    e.SetStyle(static_cast<uint16_t>(c.Style));
    e.SetSubStyle(static_cast<uint16_t>(c.Sub));
    MaskedPass pass(e, 11, 7, pf32bit);
    int total = 0;
    e.CallInitialize(*pass.Data, total);
    auto got = BlankMask(11, 7), want = BlankMask(11, 7);
    // Both records are emptied so that they show this one wedge and nothing from before.
    e.UpdateRect = TRect();
    e.DirtyRects->Clear();
    e.CallPaintWedge(c.Pivot, got.get(), *pass.Data, c.End, c.Count, true);
    if (c.Vertices.size() == 2) {
      want->Canvas()->MoveTo(c.Vertices[0].X, c.Vertices[0].Y);
      want->Canvas()->LineTo(c.Vertices[1].X, c.Vertices[1].Y);
    } else {
      want->Canvas()->Polygon(std::span<const TPoint>(c.Vertices.data(), c.Vertices.size()));
    }
    // GDI may hold drawing calls back in a batch; they have to be carried out before the mask bits
    // are read.
    GdiFlush();
    EXPECT_EQ(FirstDifferentBit(got.get(), want.get(), 11, 7), "") << c.Name;
    TRect bounds;
    for (TPoint p : c.Vertices) ExtendRectByPoint(p, bounds);
    EXPECT_EQ(Str(e.UpdateRect), Str(bounds)) << c.Name;
    // The dirty rectangle is cut to the area.
    ASSERT_EQ(e.DirtyRects->Count(), 1) << c.Name;
    // UpdateRect keeps the ring points outside the area, the dirty rectangle doesn't: the single
    // hand's (5,-1,6,4) becomes (5,0,6,4).
    RECT clipped, area = {0, 0, 11, 7}, b = bounds;
    IntersectRect(&clipped, &b, &area);
    EXPECT_EQ(Str(e.DirtyRects->GetRect(0)), Str(TRect(clipped))) << c.Name;
    e.CallFinalize(*pass.Data);
  }
  TRect r;
  // The first point makes an empty rectangle one pixel large; later ones stretch it, with right
  // and bottom exclusive.
  ExtendRectByPoint(Point(3, 4), r);
  EXPECT_EQ(Str(r), "(3,4,4,5)");
  ExtendRectByPoint(Point(-1, 6), r);
  EXPECT_EQ(Str(r), "(-1,4,4,7)");
}

TEST(Radial, EveryMemberPaintsItsHandsInBothModes) {
  const int W = 11, H = 7;
  const Ring ring(W, H);
  bool smoothAvailable = false;
  for (const MemberText& m : Members)
    for (int smoothing : {0, 2}) {
      Radial e;
      e.SetStyle(static_cast<uint16_t>(m.Style));
      e.SetSubStyle(static_cast<uint16_t>(m.SubStyle));
      e.SetSmoothingLevel(static_cast<uint16_t>(smoothing));
      if (smoothing && !e.IsSmooth()) continue;
      smoothAvailable |= smoothing != 0;
      PlainPass pass(e, W, H);
      int total = 0;
      e.CallInitialize(*pass.Data, total);
      const int T = e.MaskSteps;
      // With fewer than three steps some of the ranges below would be empty or start before step
      // 1.
      ASSERT_GT(T, 2);
      const bool alternating = !smoothing && TwoHandStyle(m.Style);
      // First and last step and their neighbours, the whole sweep, its middle third and all but
      // the ends. With T 40 the middle third is 14 to 26.
      struct {
        int A, B;
      } frames[] = {{1, 1}, {2, 2}, {T - 1, T - 1}, {T, T}, {1, T}, {T / 3 + 1, 2 * T / 3}, {2, T - 1}};
      for (auto f : frames) {
        auto got = BlankMask(W, H), want = BlankMask(W, H);
        e.CallPaintMask(got.get(), f.B, f.B - f.A + 1, *pass.Data, true, false);
        TRect bounds = DrawModel(m, alternating, ring, T, f.A, f.B, want.get());
        GdiFlush();
        std::string where = "member " + std::to_string(m.Style) + "." + std::to_string(m.SubStyle) +
                            (smoothing ? " smooth" : " hard") + ", steps " + std::to_string(f.A) + ".." +
                            std::to_string(f.B);
        EXPECT_EQ(FirstDifferentBit(got.get(), want.get(), W, H), "") << where;
        // One effect paints all the frames without a reset between them, so each PaintMask call
        // must set UpdateRect afresh and not add to it.
        EXPECT_EQ(Str(e.UpdateRect), Str(bounds)) << where;
      }
      // Draw false paints nothing but reports the same area.
      auto untouched = BlankMask(W, H), blank = BlankMask(W, H);
      e.CallPaintMask(untouched.get(), T, T, *pass.Data, false, false);
      GdiFlush();
      EXPECT_EQ(FirstDifferentBit(untouched.get(), blank.get(), W, H), "") << m.Style << "." << m.SubStyle;
      EXPECT_FALSE(e.UpdateRect.IsEmpty());
      e.CallFinalize(*pass.Data);
    }
  // Comes after the loop, so the hard mode checks have already run when the test is marked as
  // skipped.
  if (!smoothAvailable) GTEST_SKIP() << "smooth mode needs MMX and a high-colour display: only hard mode checked";
}

TEST(Radial, HardRunsRevealWhatTheHandsSweptFrameByFrame) {
  struct {
    int Style, Sub, W, H;
    TPixelFormat Format;
  } runs[] = {{1, 1, 23, 14, pf32bit}, {2, 6, 24, 14, pf16bit}, {3, 5, 17, 17, pf24bit},
              {5, 14, 30, 9, pf32bit}, {7, 8, 12, 20, pf16bit}, {4, 6, 16, 10, pf8bit}};
  for (auto r : runs) {
    Radial e;
    e.SetStyle(static_cast<uint16_t>(r.Style));
    e.SetSubStyle(static_cast<uint16_t>(r.Sub));
    MaskedPass pass(e, r.W, r.H, r.Format);
    const Ring ring(r.W, r.H);
    // Lives through the whole run: each frame adds its own steps, so the mask holds everything
    // swept so far.
    auto swept = BlankMask(r.W, r.H);
    std::string wrong;
    int frames = 0, last = 0;
    e.AfterStep = [&](TTETransitionData&, int C, int D, int) {
      ++frames;
      last = C;
      // Frames may take several steps at once, so the model draws C - D + 1 to C. One left out
      // would leave a gap in the mask.
      DrawModel(MemberOf(r.Style, r.Sub), TwoHandStyle(r.Style), ring, e.MaskSteps, C - D + 1, C, swept.get());
      GdiFlush();
      std::string w = maskedtest::FirstWrongPixel(
          pass, [&](int x, int y) { return maskedtest::MaskBlack(swept.get(), x, y); });
      if (!w.empty() && wrong.empty()) wrong = "step " + std::to_string(C) + ": " + w;
    };
    e.Run(*pass.Data);
    EXPECT_EQ(wrong, "") << "member " << r.Style << "." << r.Sub << " on " << r.W << " x " << r.H;
    // The framework puts the last step, the whole new picture, on screen.
    EXPECT_GT(frames, 0);
    EXPECT_LT(last, e.MaskSteps);
  }
}

TEST(Radial, SmoothRunsFadeTheSweptWedgesToTheNewPicture) {
  for (auto [style, sub] : {std::pair{2, 1}, std::pair{7, 3}, std::pair{1, 4}}) {
    Radial e;
    e.SetStyle(static_cast<uint16_t>(style));
    e.SetSubStyle(static_cast<uint16_t>(sub));
    e.SetSmoothingLevel(1);  // 8 levels: a pixel is new 8 steps after its latest painting
    if (!e.IsSmooth()) GTEST_SKIP() << "smooth mode needs MMX and a high-colour display";
    const int W = 19, H = 12, levels = 8;
    MaskedPass pass(e, W, H, pf32bit);
    const Ring ring(W, H);
    const MemberText& m = MemberOf(style, sub);
    std::string wrong;
    int frames = 0;
    // C may run past T, as the last wedges still have to fade once the hands have arrived; hence
    // the clamping to T.
    e.AfterStep = [&](TTETransitionData&, int C, int, int) {
      ++frames;
      EXPECT_FALSE(e.ClearsMaskAfterStep());
      const int T = e.MaskSteps;
      auto faded = BlankMask(W, H), recent = BlankMask(W, H), swept = BlankMask(W, H);
      // Steps at least 8 back are fully faded, the last 8 are still fading. At C 20 that makes 1
      // to 12 faded and 13 to 20 recent.
      if (C - levels >= 1) DrawModel(m, false, ring, T, 1, std::min(C - levels, T), faded.get());
      if (C - levels + 1 <= T) DrawModel(m, false, ring, T, std::max(C - levels + 1, 1), std::min(C, T), recent.get());
      DrawModel(m, false, ring, T, 1, std::min(C, T), swept.get());
      GdiFlush();
      for (int y = 0; y < H && wrong.empty(); ++y)
        for (int x = 0; x < W && wrong.empty(); ++x) {
          const char* want = nullptr;
          // A pixel painted again lately has started its fade anew, so it counts as new only if no
          // recent wedge touches it. Pixels in mid-fade have no fixed colour here and are passed
          // over.
          if (!maskedtest::MaskBlack(swept.get(), x, y)) want = "old";
          else if (maskedtest::MaskBlack(faded.get(), x, y) && !maskedtest::MaskBlack(recent.get(), x, y)) want = "new";
          if (!want) continue;
          // The first letter of the wanted word picks the picture to compare with.
          TBitmap* of = *want == 'o' ? pass.OldCopy.get() : pass.New.get();
          if (!maskedtest::SamePixel(pass.Work(), of, x, y))
            wrong = "frame " + std::to_string(C) + " at " + std::to_string(x) + "," + std::to_string(y) + ", want " +
                    want;
        }
    };
    e.Run(*pass.Data);
    EXPECT_EQ(wrong, "") << "member " << style << "." << sub;
    EXPECT_GT(frames, 1);
  }
}

