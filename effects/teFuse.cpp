#include "effects/teFuse.h"

#include "effects/teBlndWk.h"
#include "effects/teRender.h"
#include "vcl/System.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TFuseTransition, TTimedTransitionEffect)

const uint8_t SpiralOrder[64][2] = {
    {4, 3}, {4, 4}, {3, 4}, {3, 3}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {4, 5}, {3, 5}, {2, 5},
    {2, 4}, {2, 3}, {2, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6},
    {5, 6}, {4, 6}, {3, 6}, {2, 6}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {3, 0},
    {4, 0}, {5, 0}, {6, 0}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}, {6, 7}, {5, 7},
    {4, 7}, {3, 7}, {2, 7}, {1, 7}, {0, 7}, {0, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}};

namespace {

enum TFuseFigure { ffStipple, ffRow, ffColumn, ffCorner, ffSpiral, ffDiagonal, ffAntiDiagonal };

// Each style fills the cell by a figure, forwards or (the style's pair)
// backwards.
struct TFuseStyle {
  TFuseFigure Figure;
  bool Backwards;
  int Steps;
};
const TFuseStyle FuseStyles[13] = {
    {ffStipple, false, 64},     {ffRow, false, 8},        {ffRow, true, 8},        {ffColumn, false, 8},
    {ffColumn, true, 8},        {ffCorner, false, 8},     {ffCorner, true, 8},     {ffSpiral, false, 64},
    {ffSpiral, true, 64},       {ffDiagonal, false, 8},   {ffDiagonal, true, 8},   {ffAntiDiagonal, false, 8},
    {ffAntiDiagonal, true, 8}};

int StepInOrder(const uint8_t (&Order)[64][2], int X, int Y) {
  for (int n = 0; n < 64; ++n)
    if (Order[n][0] == X && Order[n][1] == Y) return n + 1;
  return 64;
}

int FigureStep(TFuseFigure F, int X, int Y) {
  switch (F) {
    case ffStipple: return StepInOrder(StippleOrder, X, Y);
    case ffRow: return Y + 1;
    case ffColumn: return X + 1;
    case ffCorner: return (X > Y ? X : Y) + 1;  // the square of side k at the top-left
    case ffSpiral: return StepInOrder(SpiralOrder, X, Y);
    case ffDiagonal: {
      int k = (X - Y) & 7;  // x - y = k (mod 8), k from 1 to 8
      return k ? k : 8;
    }
    case ffAntiDiagonal: return ((X + Y) & 7) + 1;  // x + y = k - 1 (mod 8)
  }
  return 1;
}

const TFuseStyle& StyleRow(int Style) { return FuseStyles[(Style >= 1 && Style <= 13 ? Style : 1) - 1]; }

}  // namespace

int FuseCellStep(int Style, int X, int Y) {
  const TFuseStyle& s = StyleRow(Style);
  int k = FigureStep(s.Figure, X & 7, Y & 7);
  return s.Backwards ? s.Steps + 1 - k : k;
}

int FuseStyleSteps(int Style) { return StyleRow(Style).Steps; }

TFuseTransition::TFuseTransition(TComponent* AOwner) : TTimedTransitionEffect(AOwner) {}

TFuseTransition::~TFuseTransition() { delete PatternBitmap; }

void TFuseTransition::Assign(const TPersistent* Source) {
  TTimedTransitionEffect::Assign(Source);
  if (auto* f = dynamic_cast<const TFuseTransition*>(Source)) SetStyle(f->Style());
}

void TFuseTransition::SetStyle(uint16_t Value) {
  if (Value != FStyle && Value <= StyleCount) FStyle = Value;
}

int TFuseTransition::GetStyleToUse() {
  if (FStyle == 0 && RandomStyle == 0) RandomStyle = static_cast<uint16_t>(Random(StyleCount) + 1);
  int style = FStyle ? FStyle : RandomStyle;
  // Pairs are (2, 3), (4, 5) .. (12, 13); style 1 has none.
  if (IsReversed() && style > 1) style += (style % 2 == 0) ? 1 : -1;
  return style;
}

void TFuseTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  Randomize();
  delete PatternBitmap;
  PatternBitmap = new TBitmap;
  SetupBitmap(PatternBitmap, nullptr, 8, 8, pf1bit);
  TotalSteps = GetStyleSteps();
}

void TFuseTransition::PaintPatternStep(int Style, int K) {
  TCanvas* c = PatternBitmap->Canvas();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (FuseCellStep(Style, x, y) == K) c->SetPixel(x, y, clBlack);
}

void TFuseTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  // Skipped sub-steps are painted too, so no cell of the order is missed.
  for (int k = CurrentStep - StepDelta + 1; k <= CurrentStep; ++k) PaintPatternStep(GetStyleToUse(), k);
  CopyThroughPattern(Data.GetCanvas(), Data.NewPicture->Canvas(), PatternBitmap, Data.Width, Data.Height);
  UpdateRect = Rect(0, 0, Data.Width, Data.Height);
}

void TFuseTransition::Finalize(TTETransitionData& Data) {
  delete PatternBitmap;
  PatternBitmap = nullptr;
  // Both passes of a two-pass run use the style drawn for the first.
  if (GetPasses() == 1 || !SupportsTwoPasses() || FSecondPass) RandomStyle = 0;
}
