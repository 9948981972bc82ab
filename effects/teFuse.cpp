#include "effects/teFuse.h"

#include <cstring>

#include "effects/teBlndWk.h"
#include "effects/teMskWk.h"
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
  FBlitted = false;
  TotalSteps = GetStyleSteps();
}

void TFuseTransition::PaintPatternStep(int Style, int K) {
  TCanvas* c = PatternBitmap->Canvas();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (FuseCellStep(Style, x, y) == K) c->SetPixel(x, y, clBlack);
}

bool TFuseTransition::CopyNewCells(TTETransitionData& Data, int Style, int FirstK, int LastK) {
  TBitmap* work = Data.WorkBitmap;
  TBitmap* pic = Data.NewPicture;
  if (!work || !pic || work->PixelFormat() != pic->PixelFormat()) return false;
  // Only in these formats is black all bits 0 and white all bits 1 (but for
  // the fourth byte of 32 bits, 0 in white too), so that a black pattern
  // pixel takes the whole new pixel and a white one keeps the old one. The
  // fourth byte the blit takes from the new picture everywhere: the first
  // blit of the pass did that once.
  const int bpp = work->PixelFormat() == pf32bit ? 4 : work->PixelFormat() == pf24bit ? 3 : 0;
  if (!bpp || RowBytesOf(work) != RowBytesOf(pic) || Data.Width > work->Width() || Data.Width > pic->Width() ||
      Data.Height > work->Height() || Data.Height > pic->Height())
    return false;
  // The cells of each pattern row that turn black in this step.
  uint8_t newCells[8] = {};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int k = FuseCellStep(Style, x, y);
      if (k >= FirstK && k <= LastK) newCells[y] |= static_cast<uint8_t>(1u << x);
    }
  GdiFlush();
  const int row = RowBytesOf(work);
  uint8_t* workEnd = PixelsEnd(work);
  const uint8_t* picEnd = PixelsEnd(pic);
  for (int y = 0; y < Data.Height; ++y) {
    const uint8_t cells = newCells[y & 7];
    if (!cells) continue;
    uint8_t* d = workEnd - (y + 1) * row;
    const uint8_t* s = picEnd - (y + 1) * row;
    if (cells == 0xFF) {
      std::memcpy(d, s, static_cast<size_t>(Data.Width) * bpp);
      continue;
    }
    for (int x0 = 0; x0 < 8; ++x0)
      if (cells & (1u << x0))
        for (int x = x0; x < Data.Width; x += 8) std::memcpy(d + x * bpp, s + x * bpp, bpp);
  }
  return true;
}

void TFuseTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  // Skipped sub-steps are painted too, so no cell of the order is missed.
  const int firstK = CurrentStep - StepDelta + 1;
  for (int k = firstK; k <= CurrentStep; ++k) PaintPatternStep(GetStyleToUse(), k);
  // After the first blit of a pass every pixel the raster operation would
  // change again is one whose cell has just turned black: only those are
  // copied.
  if (!FBlitted || !CopyNewCells(Data, GetStyleToUse(), firstK, CurrentStep)) {
    CopyThroughPattern(Data.GetCanvas(), Data.NewPicture->Canvas(), PatternBitmap, Data.Width, Data.Height);
    FBlitted = true;
  }
  UpdateRect = Rect(0, 0, Data.Width, Data.Height);
}

void TFuseTransition::Finalize(TTETransitionData& Data) {
  delete PatternBitmap;
  PatternBitmap = nullptr;
  // Both passes of a two-pass run use the style drawn for the first.
  if (GetPasses() == 1 || !SupportsTwoPasses() || FSecondPass) RandomStyle = 0;
}
