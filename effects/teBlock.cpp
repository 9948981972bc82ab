/*
 * Reveals the new picture cell by cell over a grid. Initialize fixes the grid, looks up the cell
 * order for the style and sub-style, and builds the cell list or puzzle pieces it needs; Finalize
 * drops them again. For a step, RenderStep chooses between painting through the mask and copying
 * cells straight to the canvas. PaintMask then turns the step into positions, CellOrder maps a
 * position to a row and column, and GetCellRect maps those to pixels. Positions, rows and columns
 * count from 1 throughout, and a cell of {0, 0} means there is nothing to paint.
 */
#include "effects/teBlock.h"

#include <algorithm>

#include "effects/teRects.h"
#include "effects/teRender.h"
#include "vcl/System.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TBlockTransition, TMaskedTransition)

namespace {

enum TCellOrderKind : uint8_t { coList, coRowsTopDown, coRowsBottomUp, coColsLeftRight, coColsRightLeft, coSnakeRows,
                                coSnakeCols };
enum TListKind : uint8_t { lkNone, lkShuffle, lkSpiralCW, lkSpiralCCW };

// One member per (style, sub-style): the order, whether it counts from the
// last position, and the list it reads.
struct TBlockMember {
  uint8_t Style, SubStyle;
  TCellOrderKind Order;
  bool Back;
  TListKind List;
};
// Within styles 2 to 4 an even sub-style is the preceding odd one counted from the end.
// GetReversedSubStyle relies on this pairing and GetMaxSubStyle on the number of rows per style,
// so all three must change together.
constexpr TBlockMember BlockMembers[] = {
    {1, 1, coList, false, lkShuffle},
    {2, 1, coRowsTopDown, false, lkNone},   {2, 2, coRowsTopDown, true, lkNone},
    {2, 3, coRowsBottomUp, false, lkNone},  {2, 4, coRowsBottomUp, true, lkNone},
    {2, 5, coColsLeftRight, false, lkNone}, {2, 6, coColsLeftRight, true, lkNone},
    {2, 7, coColsRightLeft, false, lkNone}, {2, 8, coColsRightLeft, true, lkNone},
    {3, 1, coSnakeRows, false, lkNone},     {3, 2, coSnakeRows, true, lkNone},
    {3, 3, coSnakeCols, false, lkNone},     {3, 4, coSnakeCols, true, lkNone},
    {4, 1, coList, false, lkSpiralCW},      {4, 2, coList, true, lkSpiralCW},
    {4, 3, coList, false, lkSpiralCCW},     {4, 4, coList, true, lkSpiralCCW},
};

const TBlockMember& MemberFor(int Style, int SubStyle) {
  for (const TBlockMember& m : BlockMembers)
    if (m.Style == Style && m.SubStyle == SubStyle) return m;
  // An unlisted pair of style and sub-style falls back to the shuffle, so callers get a valid
  // member for any input.
  return BlockMembers[0];
}

// Positions 1, Count, 2, Count - 1, ...
int DualCellIndex(int k, int Count) { return (k % 2) ? k / 2 + 1 : Count - k / 2 + 1; }

// Packs the row into the high 16 bits and the column into the low 16; CellOrder unpacks entries
// the same way.
uint32_t CellEntry(int Row, int Col) { return (static_cast<uint32_t>(Row) << 16) | static_cast<uint32_t>(Col); }

}  // namespace

TBlockTransition::TBlockTransition(TComponent* AOwner) : TMaskedTransition(AOwner) { FStyleCount = 4; }

TBlockTransition::~TBlockTransition() { FreePuzzlePieces(); }

void TBlockTransition::Assign(const TPersistent* Source) {
  TMaskedTransition::Assign(Source);
  auto* src = dynamic_cast<const TBlockTransition*>(Source);
  if (!src) return;
  Puzzle = src->Puzzle;
  Dual = src->Dual;
  // A count of 0 says that the cell size decides. It must not go through SetRows, which would
  // raise it to 1 and clear the height; the columns below follow the same rule.
  if (src->FRows != 0)
    SetRows(src->FRows);
  else
    SetBlockHeight(src->FBlockHeight);
  if (src->FCols != 0)
    SetCols(src->FCols);
  else
    SetBlockWidth(src->FBlockWidth);
}

// A value of 0 or below is taken as 1; the other setting of the dimension is
// dropped, so either the cell size or the count decides.
static void TakeGridSetting(int Value, int& Field, int& Other) {
  Value = std::max(Value, 1);
  if (Value == Field) return;
  Field = Value;
  Other = 0;
}

void TBlockTransition::SetBlockWidth(int Value) { TakeGridSetting(Value, FBlockWidth, FCols); }
void TBlockTransition::SetBlockHeight(int Value) { TakeGridSetting(Value, FBlockHeight, FRows); }
void TBlockTransition::SetCols(int Value) { TakeGridSetting(Value, FCols, FBlockWidth); }
void TBlockTransition::SetRows(int Value) { TakeGridSetting(Value, FRows, FBlockHeight); }

uint16_t TBlockTransition::GetMaxSubStyle(uint16_t AStyle) const {
  switch (AStyle) {
    case 0: return 0;
    case 2: return 8;
    case 3:
    case 4: return 4;
    default: return 1;
  }
}

uint16_t TBlockTransition::GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const {
  // Outside styles 2 to 4, or with a sub-style out of range, there is no opposite and the value
  // comes back unchanged. Otherwise the neighbours swap: 3 becomes 4 and 4 becomes 3.
  if (AStyle < 2 || AStyle > 4 || ASubStyle < 1 || ASubStyle > GetMaxSubStyle(AStyle)) return ASubStyle;
  return static_cast<uint16_t>(ASubStyle % 2 ? ASubStyle + 1 : ASubStyle - 1);
}

int TBlockTransition::CalcTotalSteps(TTETransitionData& Data) {
  int cells = GridRows * GridCols;
  // A dual step paints two cells, one from each end, so an odd total rounds up: 15 cells take 8
  // steps, and the last step paints the middle cell twice. Style 1 ignores Dual, as PaintMask does
  // too.
  return (Dual && GetStyleToUse() != 1) ? (cells + 1) / 2 : cells;
}

// Maps position k to a cell by arithmetic or by list lookup. Count is the number of positions that
// mirroring is based on, so it has to equal the number of cells for a backward order to start at
// the last cell.
TBlockTransition::TCell TBlockTransition::CellOrder(int k, int Count, bool ADual) const {
  if (ADual) {
    k = DualCellIndex(k, Count);
    // Counting from the last position with Dual is the forward order, except
    // for the lists, which are read from their end after the mapping.
    if (FOrder == coList && FBack) k = Count - k + 1;
  } else if (FBack) {
    k = Count - k + 1;
  }
  int cells = GridRows * GridCols;
  // Positions off the grid yield the empty cell, which PaintMask skips.
  if (k < 1 || k > cells) return {0, 0};
  const int n = GridCols, m = GridRows, i = k - 1;
  switch (FOrder) {
    case coList: {
      if (static_cast<size_t>(k) > CellList.size()) return {0, 0};
      uint32_t e = CellList[static_cast<size_t>(i)];
      return {static_cast<int>(e >> 16), static_cast<int>(e & 0xFFFF)};
    }
    // With 4 columns, k = 6 gives i = 5 and so row 2, column 2. The snake order below runs even
    // rows backwards, so the same k lands on row 2, column 4 - 1 = 3.
    case coRowsTopDown: return {i / n + 1, i % n + 1};
    case coRowsBottomUp: return {m - i / n, i % n + 1};
    case coColsLeftRight: return {i % m + 1, i / m + 1};
    case coColsRightLeft: return {i % m + 1, n - i / m};
    case coSnakeRows: {
      int row = i / n + 1;
      return {row, row % 2 ? i % n + 1 : n - i % n};
    }
    default: {
      int col = i / m + 1;
      return {col % 2 ? i % m + 1 : m - i % m, col};
    }
  }
}

// Each edge is rounded from the exact fraction instead of adding up whole cell widths, so
// neighbours share their edge and the last cell ends exactly at the picture's border. A width of
// 100 in 3 columns gives edges 0, 33, 67 and 100. Cells therefore differ by at most one pixel in
// each dimension, which is why MakePuzzlePieces prepares four sizes.
TRect TBlockTransition::GetCellRect(const TTETransitionData& Data, bool WithTabs, int Col, int Row) const {
  const long double w = Data.Width, h = Data.Height;
  TRect r;
  r.Left = Col == 1 ? 0 : static_cast<LONG>(Round(w / GridCols * (Col - 1)));
  r.Right = Col == GridCols ? Data.Width : static_cast<LONG>(Round(w / GridCols * Col));
  r.Top = Row == 1 ? 0 : static_cast<LONG>(Round(h / GridRows * (Row - 1)));
  r.Bottom = Row == GridRows ? Data.Height : static_cast<LONG>(Round(h / GridRows * Row));
  if (WithTabs && Puzzle) {
    // Tabs alternate like a chessboard: cells with an odd Row + Col reach out sideways, the others
    // up and down, so a tab always meets a neighbour's notch. Sides on the picture's border get no
    // tab.
    if ((Row + Col) % 2) {
      if (Col != 1) r.Left -= PuzzleTabSize;
      if (Col != GridCols) r.Right += PuzzleTabSize;
    } else {
      if (Row != 1) r.Top -= PuzzleTabSize;
      if (Row != GridRows) r.Bottom += PuzzleTabSize;
    }
  }
  return r;
}

void TBlockTransition::ShuffleCells() {
  Randomize();
  const int n = GridRows * GridCols;
  CellList.clear();
  for (int r = 1; r <= GridRows; ++r)
    for (int c = 1; c <= GridCols; ++c) CellList.push_back(CellEntry(r, c));
  // Swapping only moves entries, so every cell stays in the list exactly once.
  for (int i = 0; i < n; ++i) std::swap(CellList[static_cast<size_t>(i)], CellList[static_cast<size_t>(Random(n))]);
}

namespace {

enum TSpiralMove { smRight, smDown, smLeft, smUp };

// The spiral from (Row, Col) moving Move; each turn narrows the bounds
// (exclusive) on the side just finished.
std::vector<uint32_t> Spiral(int Rows, int Cols, int Row, int Col, TSpiralMove Move, bool Clockwise) {
  // The top bound starts at 1, not 0, because both spirals walk the first row before they ever
  // move up; an upward leg must stop at row 2. Clockwise on 3 x 3 this gives (1,1) (1,2) (1,3)
  // (2,3) (3,3) (3,2) (3,1) (2,1) (2,2).
  int left = 0, top = 1, right = Cols + 1, bottom = Rows + 1;
  std::vector<uint32_t> out;
  const int n = Rows * Cols;
  out.reserve(static_cast<size_t>(n));
  out.push_back(CellEntry(Row, Col));
  for (int k = 1; k < n; ++k) {
    // The turn is decided before the move, so the step below already goes in the new direction and
    // stays inside the bounds.
    switch (Move) {
      case smRight:
        if (Col + 1 == right) {
          --right;
          Move = Clockwise ? smDown : smUp;
        }
        break;
      case smDown:
        if (Row + 1 == bottom) {
          --bottom;
          Move = Clockwise ? smLeft : smRight;
        }
        break;
      case smLeft:
        if (Col == left + 1) {
          ++left;
          Move = Clockwise ? smUp : smDown;
        }
        break;
      case smUp:
        if (Row == top + 1) {
          ++top;
          Move = Clockwise ? smRight : smLeft;
        }
        break;
    }
    switch (Move) {
      case smRight: ++Col; break;
      case smDown: ++Row; break;
      case smLeft: --Col; break;
      case smUp: --Row; break;
    }
    out.push_back(CellEntry(Row, Col));
  }
  return out;
}

}  // namespace

void TBlockTransition::BuildSpiralClockwise() { CellList = Spiral(GridRows, GridCols, 1, 1, smRight, true); }

void TBlockTransition::BuildSpiralCounterClockwise() {
  CellList = Spiral(GridRows, GridCols, 1, GridCols, smLeft, false);
}

void TBlockTransition::FreePuzzlePieces() {
  // The loop variable is a reference so that the array itself is nulled. That makes repeated calls
  // harmless and lets PaintMask test the first entry to see whether pieces exist.
  for (TBitmap*& b : PuzzlePieces) {
    delete b;
    b = nullptr;
  }
}

// Draws the pieces black on white, in the polarity PaintMask needs to AND them into the mask.
// Entries 0 to 3 have tabs above and below, 4 to 7 left and right. PuzzleTabSize and the grid must
// be set before the call.
void TBlockTransition::MakePuzzlePieces(const TTETransitionData& Data) {
  FreePuzzlePieces();
  const int T = PuzzleTabSize, h2 = T / 2;
  auto make = [](int w, int h) {
    auto* b = new TBitmap;
    SetupBitmap(b, nullptr, std::max(w, 1), std::max(h, 1), pf1bit);
    PatBlt(b->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), WHITENESS);
    return b;
  };
  // Ellipse outlines with the pen and fills with the brush, so both need the colour.
  auto paint = [](TCanvas* c, TColor col) {
    c->Pen.Color = col;
    c->Brush.Color = col;
  };
  for (int v = 0; v < 4; ++v) {
    // Bit 0 of v makes the piece one pixel wider and bit 1 one pixel higher; PaintMask computes
    // the same index from the cell's real size.
    const int M = Data.Width / GridCols + (v & 1), N = Data.Height / GridRows + (v >> 1);
    // Tabs above and below, notches left and right.
    TBitmap* vert = make(M, N + 2 * T);
    TCanvas* c = vert->Canvas();
    // The tab is centred on the cell's width and the notch on its height, below the upper tab. For
    // a 35 x 35 cell with T = 10, a is 12 and cc is 22, which is 12 below the body's top at 10,
    // level with the sideways tab of an equally high neighbour.
    int a = (M - T) / 2, cc = (N + T) / 2;
    paint(c, clBlack);
    c->Ellipse(a, 0, a + T, T);
    c->FillRect(Rect(a, h2, a + T, T));
    c->FillRect(Rect(0, T, M, N + T));
    c->Ellipse(a, N + T, a + T, N + 2 * T);
    c->FillRect(Rect(a, N + T, a + T, N + 2 * T - h2));
    paint(c, clWhite);
    c->Ellipse(0, cc, T, cc + T);
    c->FillRect(Rect(0, cc, h2, cc + T));
    c->Ellipse(M - T, cc, M, cc + T);
    c->FillRect(Rect(M - h2, cc, M, cc + T));
    PuzzlePieces[static_cast<size_t>(v)] = vert;
    // The same with the axes exchanged.
    TBitmap* horz = make(M + 2 * T, N);
    c = horz->Canvas();
    a = (N - T) / 2;
    cc = (M + T) / 2;
    paint(c, clBlack);
    c->Ellipse(0, a, T, a + T);
    c->FillRect(Rect(h2, a, T, a + T));
    c->FillRect(Rect(T, 0, M + T, N));
    c->Ellipse(M + T, a, M + 2 * T, a + T);
    c->FillRect(Rect(M + T, a, M + 2 * T - h2, a + T));
    paint(c, clWhite);
    c->Ellipse(cc, 0, cc + T, T);
    c->FillRect(Rect(cc, 0, cc + T, h2));
    c->Ellipse(cc, N - T, cc + T, N);
    c->FillRect(Rect(cc, N - h2, cc + T, N));
    PuzzlePieces[static_cast<size_t>(4 + v)] = horz;
  }
}

void TBlockTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  const int W = Data.Width, H = Data.Height;
  // A given count wins over the cell size. Puzzle cells under 15 pixels are enlarged: an extent of
  // 100 with 10 cells drops to 6 cells of about 16 pixels. The final clamp keeps the result
  // between 1 and the extent, and at 1 for an empty extent, so later divisions by the grid never
  // meet zero.
  auto gridOf = [this](int count, int size, int extent) {
    int g = count != 0 ? count : static_cast<int>(Round(static_cast<long double>(extent) / std::max(size, 1)));
    g = std::max(g, 1);
    if (Puzzle && extent / g < 15) g = std::max(static_cast<int>(Trunc(extent / 15.0L)), 1);
    return std::max(std::min(g, extent), 1);
  };
  GridCols = gridOf(FCols, FBlockWidth, W);
  GridRows = gridOf(FRows, FBlockHeight, H);
  // Set only when every cell is a single pixel, which allows the direct bit and pixel writes in
  // PaintMask.
  PixelCells = GridCols == W && GridRows == H;
  TMaskedTransition::Initialize(Data, TotalSteps);
  const TBlockMember& m = MemberFor(GetStyleToUse(), GetSubStyleToUse());
  FOrder = m.Order;
  FBack = m.Back;
  switch (m.List) {
    case lkShuffle: ShuffleCells(); break;
    case lkSpiralCW: BuildSpiralClockwise(); break;
    case lkSpiralCCW: BuildSpiralCounterClockwise(); break;
    default: CellList.clear(); break;
  }
  if (Puzzle && !PixelCells) {
    // The smaller cell side sets the tab size, so tabs fit in both directions: a shortest side of
    // 35 pixels gives 10.
    PuzzleTabSize = static_cast<int>(Round(std::min(H / GridRows, W / GridCols) / 3.5L));
    MakePuzzlePieces(Data);
  }
}

void TBlockTransition::Finalize(TTETransitionData& Data) {
  FreePuzzlePieces();
  CellList.clear();
  BufferedPaint = true;
  TMaskedTransition::Finalize(Data);
}

TCanvas* TBlockTransition::FrameSourceCanvas(TTETransitionData& Data) {
  return Puzzle ? Data.GetCanvas() : Data.Canvas;
}

void TBlockTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                  int PreviousStep) {
  // Puzzle outlines need the mask because direct copying handles only rectangles. Steps of more
  // than 100 also go through the mask. This must be decided before the base renders, since
  // PaintMask reads the flag.
  BufferedPaint = Puzzle || StepDelta > 100;
  TMaskedTransition::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  // After direct painting the marked cells are left in the mask; only a buffered step wipes what
  // it painted.
  if (!BufferedPaint || !Mask) return;
  // The next step starts from a white mask.
  if (DirtyRects && DirtyRects->Count() >= 2)
    for (int i = 0; i < DirtyRects->Count(); ++i) FillMaskWhite(Mask, DirtyRects->GetRect(i));
  else
    FillMaskWhite(Mask, UpdateRect);
}

void TBlockTransition::PaintMask(TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep,
                                 TTETransitionData& Data, bool Draw, bool TrackDirty) {
  const uint16_t style = GetStyleToUse();
  const TBlockMember& member = MemberFor(style, GetSubStyleToUse());
  FOrder = member.Order;
  FBack = member.Back;
  const TRect area = Rect(0, 0, Data.Width, Data.Height);
  const bool dual = Dual && style != 1;
  int C = CurrentStep, D = StepDelta, count = TotalSteps;
  // Shuffled cells may lie anywhere, so style 1 updates the whole area; the other styles grow the
  // rectangle from empty, cell by cell.
  UpdateRect = style == 1 ? area : TRect();
  // A dual step covers two positions. With 15 cells, step 3 with a delta of 1 becomes positions 5
  // and 6, which are cells 3 and 13.
  if (dual) {
    C *= 2;
    D *= 2;
    count = GridRows * GridCols;
  }
  const bool track = TrackDirty && D <= 650;
  const bool pieces = Puzzle && PuzzlePieces[0];
  TCanvas* mc = AMask->Canvas();
  HDC mdc = mc->Handle();
  uint8_t* bits = nullptr;
  int rowBytes = 0;
  if (PixelCells && BufferedPaint && Draw) {
    // GDI may still hold batched drawing for the mask, so it is flushed before the bits are
    // written directly. Rows are addressed backwards from the pointer, the top row lying directly
    // before it.
    GdiFlush();
    bits = PixelsEnd(AMask);
    rowBytes = RowBytesOf(AMask);
  }
  // Visits just the positions added by this step, C - D + 1 to C.
  for (int k = C - D + 1; k <= C; ++k) {
    TCell cell = CellOrder(k, count, dual);
    if (cell.Row < 1 || cell.Col < 1) continue;
    if (!BufferedPaint) {
      TRect r = GetCellRect(Data, false, cell.Col, cell.Row);
      mc->FillRect(r);
      HDC src = Data.NewPicture->Canvas()->Handle();
      HDC dst = Data.Canvas->Handle();
      if (PixelCells && Data.HighColor)
        SetPixel(dst, r.Left, r.Top, GetPixel(src, r.Left, r.Top));
      else
        BitBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, r.Left, r.Top, SRCCOPY);
      continue;
    }
    // With Puzzle the rectangle includes the tabs, so the update area also covers where they reach
    // into neighbouring cells.
    TRect r = GetCellRect(Data, Puzzle, cell.Col, cell.Row);
    if (style != 1) UpdateRect = UnionOfRects(UpdateRect, r);
    if (Draw) {
      if (bits) {
        // One pixel: its bit, leftmost pixel in the high bit of the byte.
        bits[-(r.Top + 1) * rowBytes + r.Left / 8] &= static_cast<uint8_t>(~(0x80 >> (r.Left % 8)));
      } else if (pieces) {
        TRect cr = GetCellRect(Data, false, cell.Col, cell.Row);
        const int M = Data.Width / GridCols, N = Data.Height / GridRows, T = PuzzleTabSize;
        // Picks the prepared size. At width 100 in 3 columns M is 33, so the 34-pixel middle
        // column sets bit 0; in row 1, with a height of N, that cell has sideways tabs and takes
        // piece 4 + 1 = 5.
        int v = (cr.Width() == M ? 0 : 1) + (cr.Height() == N ? 0 : 2);
        bool horizontal = (cell.Row + cell.Col) % 2;
        TBitmap* piece = PuzzlePieces[static_cast<size_t>(horizontal ? 4 + v : v)];
        int x = horizontal ? cr.Left - T : cr.Left, y = horizontal ? cr.Top : cr.Top - T;
        // ANDing lets the piece's white surround leave the mask alone. A plain copy would erase
        // parts of neighbours already painted there.
        BitBlt(mdc, x, y, piece->Width(), piece->Height(), piece->Canvas()->Handle(), 0, 0, SRCAND);
        // No neighbour's tab fills the notches along the area's edges.
        if (!horizontal) {
          if (cell.Col == 1) mc->FillRect(Rect(cr.Left, cr.Top, cr.Left + T, cr.Bottom));
          if (cell.Col == GridCols) mc->FillRect(Rect(cr.Right - T, cr.Top, cr.Right, cr.Bottom));
        } else {
          if (cell.Row == 1) mc->FillRect(Rect(cr.Left, cr.Top, cr.Right, cr.Top + T));
          if (cell.Row == GridRows) mc->FillRect(Rect(cr.Left, cr.Bottom - T, cr.Right, cr.Bottom));
        }
      } else {
        mc->FillRect(r);
      }
    }
    if (track) {
      TRect c = ClippedRect(r, area);
      if (!c.IsEmpty()) DirtyRects->AddRect(c);
    }
  }
}
