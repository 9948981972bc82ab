// Blocks: the grid, the cell orders, the unbuffered and buffered steps, the
// puzzle pieces.
#include <gtest/gtest.h>

#include <set>

#include "effects/teBlock.h"
#include "tests/engine/Stage.h"
#include "tests/support/MaskedRun.h"

using namespace vcl;
using maskedtest::MaskedPass;

namespace {

// Checks the block transition at three levels: the grid and cell order it computes, the pixels
// after single render steps, and whole runs recorded as frames. Most tests set up the effect, bind
// it to a MaskedPass, call Initialize, then render steps and Finalize by hand, since grid and
// order are read between those two calls. The pass holds the old and new pictures, the work bitmap
// and the target, so a test can tell where a step painted. Expected pixels come from CellOrder and
// GetCellRect or from plain row arithmetic. BlockProbe opens up the members this needs.
struct BlockProbe : maskedtest::Observed<TBlockTransition> {
  using TBlockTransition::GridCols;
  using TBlockTransition::GridRows;
  using TBlockTransition::PixelCells;
  using TBlockTransition::PuzzleTabSize;
  using TBlockTransition::GetCellRect;
};

using Cells = std::vector<std::pair<int, int>>;  // (row, column)

// The order of a grid of Cols x Rows, position by position.
Cells OrderOf(int Cols, int Rows, int Style, int Sub, bool Dual, bool Reversed = false) {
  BlockProbe e;
  e.SetCols(Cols);
  e.SetRows(Rows);
  e.SetStyle(static_cast<uint16_t>(Style));
  e.SetSubStyle(static_cast<uint16_t>(Sub));
  e.Dual = Dual;
  e.Reversed = Reversed;
  MaskedPass pass(e, 40, 30, pf32bit);
  int total = 0;
  e.CallInitialize(*pass.Data, total);
  Cells out;
  // A Dual run covers two cells per step, so its total is not the cell count and the positions are
  // counted from the grid instead. Style 1 ignores Dual and keeps total as its count.
  int count = Dual && Style != 1 ? Cols * Rows : total;
  for (int k = 1; k <= count; ++k) {
    auto c = e.CellOrder(k, count, Dual && Style != 1);
    out.push_back({c.Row, c.Col});
  }
  e.CallFinalize(*pass.Data);
  return out;
}

}  // namespace

TEST(Block, GridFromSizesAndCounts) {
  struct Case {
    int W, H, BlockW, BlockH, Cols;
    bool Puzzle;
    int WantCols, WantRows, WantTab;
  } cases[] = {
      {640, 20, 50, 50, 0, false, 13, 1, 0},   // 12.8
      {625, 20, 50, 10, 0, false, 12, 2, 0},   // 12.5, halves to even
      {200, 60, 10, 50, 0, true, 13, 1, 0},    // 20 columns of 10 px are under 15 px
      {12, 60, 50, 50, 0, true, 1, 1, 0},      // one column
      {135, 120, 45, 60, 0, true, 3, 2, 13},   // cells 45 x 60: tab Round(45 / 3.5)
      {5, 3, 1, 1, 0, false, 5, 3, 0},         // one-pixel cells
      {40, 30, 50, 50, 7, false, 7, 1, 0},     // a column count wins
  };
  for (const Case& c : cases) {
    BlockProbe e;
    e.SetBlockWidth(c.BlockW);
    e.SetBlockHeight(c.BlockH);
    // Zero stands for "no column count". It must not reach SetCols, which would raise it to 1 and
    // switch the width from block size to a single column.
    if (c.Cols) e.SetCols(c.Cols);
    e.Puzzle = c.Puzzle;
    MaskedPass pass(e, c.W, c.H, pf32bit);
    int total = 0;
    e.CallInitialize(*pass.Data, total);
    EXPECT_EQ(e.GridCols, c.WantCols) << c.W;
    EXPECT_EQ(e.GridRows, c.WantRows) << c.H;
    EXPECT_EQ(total, c.WantCols * c.WantRows);
    // A WantTab of 0 means the tab size is not checked in that row, not that it should be zero.
    if (c.WantTab) EXPECT_EQ(e.PuzzleTabSize, c.WantTab);
    EXPECT_EQ(e.PixelCells, c.W == 5);
    e.CallFinalize(*pass.Data);
  }
  TBlockTransition s;
  // Count and size exclude each other on an axis. Setting a column count, raised here from 0 to 1,
  // clears the block width, and setting a width, raised from -3 to 1, clears the count again.
  s.SetCols(0);
  EXPECT_EQ(s.Cols(), 1);
  EXPECT_EQ(s.BlockWidth(), 0);
  s.SetBlockWidth(-3);
  EXPECT_EQ(s.BlockWidth(), 1);
  EXPECT_EQ(s.Cols(), 0);
  // The source now has a row count and a block width, so the copy proves that Assign carries both
  // kinds of setting, with the cleared partner still 0.
  s.SetRows(4);
  s.Dual = s.Puzzle = true;
  TBlockTransition copy;
  copy.Assign(&s);
  EXPECT_EQ(copy.Rows(), 4);
  EXPECT_EQ(copy.BlockHeight(), 0);
  EXPECT_EQ(copy.BlockWidth(), 1);
  EXPECT_TRUE(copy.Dual && copy.Puzzle);
}

// With Dual, odd positions take cells from the front of the order and even ones from its end. On 5
// x 4, positions 1 to 4 are cells 1, 20, 2 and 19, which gives (1, 1), (4, 5), (1, 2), (4, 4).
// Rows and columns count from 1.
TEST(Block, CellOrders) {
  struct Case {
    int Cols, Rows, Style, Sub;
    bool Dual, Reversed;
    Cells Want;  // the first positions
  } cases[] = {
      {5, 4, 2, 1, true, false, {{1, 1}, {4, 5}, {1, 2}, {4, 4}}},
      {5, 4, 2, 2, false, false, {{4, 5}, {4, 4}, {4, 3}}},
      {5, 4, 2, 2, true, false, {{1, 1}, {4, 5}, {1, 2}}},  // counting back with Dual is the forward order
      {3, 2, 2, 3, false, false, {{2, 1}, {2, 2}, {2, 3}, {1, 1}}},
      {3, 2, 2, 5, false, false, {{1, 1}, {2, 1}, {1, 2}}},
      {3, 2, 2, 7, false, false, {{1, 3}, {2, 3}, {1, 2}}},
      {3, 2, 3, 1, false, false, {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {2, 2}, {2, 1}}},
      {3, 2, 3, 1, false, true, {{2, 1}, {2, 2}, {2, 3}, {1, 3}, {1, 2}, {1, 1}}},  // reversed runs sub-style 2
      {2, 3, 3, 3, false, false, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {1, 2}}},
      {3, 3, 4, 1, false, false, {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}, {2, 2}}},
      {4, 3, 4, 1, false, false,
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {3, 3}, {3, 2}, {3, 1}, {2, 1}, {2, 2}, {2, 3}}},
      {3, 3, 4, 3, false, false, {{1, 3}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {2, 2}}},
      {3, 3, 4, 2, false, false, {{2, 2}, {2, 1}, {3, 1}}},
      {3, 3, 4, 2, true, false, {{2, 2}, {1, 1}, {2, 1}}},  // the list from its end after the Dual mapping
  };
  for (const Case& c : cases) {
    Cells got = OrderOf(c.Cols, c.Rows, c.Style, c.Sub, c.Dual, c.Reversed);
    // Cuts the order to the length of Want, so a row may list just the opening positions. An order
    // that came out too short would be padded with (0, 0), which no 1-based cell equals.
    got.resize(c.Want.size());
    EXPECT_EQ(got, c.Want) << c.Cols << "x" << c.Rows << " member " << c.Style << "." << c.Sub
                           << (c.Dual ? " dual" : "") << (c.Reversed ? " reversed" : "");
  }
  // At random: every cell once; Dual does not halve the run.
  Cells random = OrderOf(4, 3, 1, 1, true);
  // OrderOf uses the run's own total as the count for style 1, so 12 entries for 4 x 3 cells also
  // prove that Dual left the number of steps alone.
  EXPECT_EQ(random.size(), 12u);
  std::set<std::pair<int, int>> distinct(random.begin(), random.end());
  EXPECT_EQ(distinct.size(), 12u);
  TBlockTransition e;
  EXPECT_EQ(e.GetReversedSubStyle(2, 7), 8);
  // A style with a single member is its own reverse, and below an unknown style such as 9 reports
  // one sub-style.
  EXPECT_EQ(e.GetReversedSubStyle(1, 1), 1);
  EXPECT_EQ(e.GetMaxSubStyle(2), 8);
  EXPECT_EQ(e.GetMaxSubStyle(9), 1);
}

TEST(Block, SmallStepsGoToTheTargetBigOnesThroughTheWorkBitmap) {
  // The two sides of the switch: a step of 100 cells still paints straight to the target, one of
  // 101 goes through the work bitmap. The 40 x 6 area has 240 one-pixel cells, so cell number and
  // pixel position match.
  for (int delta : {100, 101}) {
    BlockProbe e;
    e.SetCols(40);
    e.SetRows(6);  // one-pixel cells
    e.SetStyle(2);
    MaskedPass pass(e, 40, 6, pf32bit);
    int total = 0;
    e.CallInitialize(*pass.Data, total);
    e.CallRenderStep(*pass.Data, delta, delta, total, 0);
    auto revealed = [delta](int x, int y) { return y * 40 + x < delta; };
    if (delta <= 100) {
      EXPECT_FALSE(e.BufferedPaint);
      EXPECT_EQ(maskedtest::FirstWrongPixel(pass, revealed, pass.Target.get()), "");
      EXPECT_EQ(maskedtest::FirstWrongPixel(pass, [](int, int) { return false; }), "") << "work bitmap untouched";
      // A buffered step copies its own cells, one dirty rectangle each.
      e.CallRenderStep(*pass.Data, 2 * delta + 1, delta + 1, total, delta);
      EXPECT_TRUE(e.BufferedPaint);
      EXPECT_EQ(e.DirtyRects->Count(), delta + 1);
      // Its cells are new, later ones old; earlier ones may have been caught up.
      int bad = 0;
      // Starts at the first cell of the buffered step, because the work bitmap need not show the
      // 100 cells painted directly before.
      for (int i = delta; i < 240; ++i)
        if (!maskedtest::SamePixel(pass.Work(), i < 2 * delta + 1 ? pass.New.get() : pass.OldCopy.get(), i % 40,
                                   i / 40))
          ++bad;
      EXPECT_EQ(bad, 0);
    } else {
      EXPECT_TRUE(e.BufferedPaint);
      EXPECT_EQ(maskedtest::FirstWrongPixel(pass, revealed), "");
      // 101 cells fill two rows of 40 and 21 pixels of the third, so the box around them is three
      // rows high and full width.
      EXPECT_EQ(e.UpdateRect, Rect(0, 0, 40, 3));
    }
    e.CallFinalize(*pass.Data);
  }
}

TEST(Block, EveryMemberRevealsItsCellsStepByStep) {
  for (auto [style, subs] : {std::pair{2, 8}, std::pair{3, 4}, std::pair{4, 4}}) {
    for (int sub = 1; sub <= subs; ++sub) {
      for (bool dual : {false, true}) {
        BlockProbe e;
        e.SetBlockWidth(8);
        e.SetBlockHeight(5);
        e.SetStyle(static_cast<uint16_t>(style));
        e.SetSubStyle(static_cast<uint16_t>(sub));
        e.Dual = dual;
        MaskedPass pass(e, 37, 17, pf24bit);  // cells of 7 to 8 by 4 to 5 pixels
        std::set<std::pair<int, int>> shown;
        std::string wrong;
        // Collects the cells that came in between the previous step P and the current step C. In a
        // Dual run these are positions 2P + 1 to 2C, so a step from 3 to 4 adds positions 7 and 8.
        e.AfterStep = [&](TTETransitionData& d, int C, int D, int P) {
          int count = dual ? e.GridCols * e.GridRows : e.MaskSteps;
          for (int k = (dual ? 2 * P : P) + 1; k <= (dual ? 2 * C : C); ++k) {
            auto c = e.CellOrder(k, count, dual);
            shown.insert({c.Row, c.Col});
          }
          auto revealed = [&](int x, int y) {
            for (auto [r, c] : shown) {
              // GetCellRect takes the column before the row, while the pairs in shown hold the row
              // first. Right and bottom edges are exclusive, so neighbouring cells do not share
              // pixels.
              TRect cr = e.GetCellRect(d, false, c, r);
              if (x >= cr.Left && x < cr.Right && y >= cr.Top && y < cr.Bottom) return true;
            }
            return false;
          };
          // The grid is small enough for unbuffered steps, so the target is compared and not the
          // work bitmap.
          std::string w = maskedtest::FirstWrongPixel(pass, revealed, pass.Target.get());
          if (!w.empty() && wrong.empty()) wrong = "step " + std::to_string(C) + ": " + w;
        };
        e.Run(*pass.Data);
        EXPECT_EQ(wrong, "") << "member " << style << "." << sub << (dual ? " dual" : "");
        EXPECT_EQ(maskedtest::FirstWrongPixel(pass, [](int, int) { return true; }, pass.Target.get()), "");
      }
    }
  }
}

TEST(Block, PuzzlePiecesInterlock) {
  BlockProbe e;
  e.SetCols(3);
  e.SetRows(3);
  e.SetStyle(2);
  e.Puzzle = true;
  MaskedPass pass(e, 60, 60, pf32bit);
  int total = 0;
  e.CallInitialize(*pass.Data, total);
  ASSERT_EQ(e.PuzzleTabSize, 6);  // Round(20 / 3.5)

  // Cell (1, 1) has tabs above and below; above lies outside, the notch on
  // the area's left edge is filled.
  e.CallRenderStep(*pass.Data, 1, 1, total, 0);
  // A single cell is far below the limit for direct painting, yet a puzzle piece is still
  // buffered.
  EXPECT_TRUE(e.BufferedPaint);
  // Builds the expected piece as a one-bit mask in which black means revealed. The drawing order
  // matters: the white notch has to be cut after the cell is filled.
  auto want = std::make_unique<TBitmap>();
  SetupBitmap(want.get(), nullptr, 64, 60, pf1bit);
  TCanvas* c = want->Canvas();
  PatBlt(c->Handle(), 0, 0, 64, 60, WHITENESS);
  c->Pen.Color = c->Brush.Color = clBlack;
  c->FillRect(Rect(0, 0, 20, 20));
  c->Ellipse(7, 20, 13, 26);
  // Fills the upper half of the tab's ellipse, so the tab joins the cell with straight sides and
  // only its lower end is round. The notch below is squared off towards the right edge in the same
  // way.
  c->FillRect(Rect(7, 20, 13, 23));
  c->Pen.Color = c->Brush.Color = clWhite;
  c->Ellipse(14, 7, 20, 13);
  c->FillRect(Rect(17, 7, 20, 13));
  c->Pen.Color = c->Brush.Color = clBlack;
  c->FillRect(Rect(0, 0, 6, 20));
  EXPECT_EQ(maskedtest::FirstWrongPixel(pass, [&](int x, int y) { return maskedtest::MaskBlack(want.get(), x, y); }),
            "");
  // The box is the 20-pixel cell plus the 6-pixel tab below it; the tab above is cut off by the
  // area.
  EXPECT_EQ(e.UpdateRect, Rect(0, 0, 20, 26));

  // All cells: no hole is left where tabs and notches meet.
  for (int k = 2; k <= total; ++k) e.CallRenderStep(*pass.Data, k, 1, total, k - 1);
  EXPECT_EQ(maskedtest::FirstWrongPixel(pass, [](int, int) { return true; }), "");
  e.CallFinalize(*pass.Data);
}

TEST(Block, FramesOnAStageFollowTheCells) {
  enginetest::Stage s;
  struct Case {
    bool Puzzle;
    int Cols, Rows;
    TRect Area;
  } cases[] = {{false, 4, 2, {2, 3, 34, 25}}, {true, 2, 2, {4, 0, 36, 30}}};  // cells of 8 x 11 and 16 x 15
  for (const Case& c : cases) {
    TBlockTransition e;
    e.SetCols(c.Cols);
    e.SetRows(c.Rows);
    e.SetStyle(2);
    e.Puzzle = c.Puzzle;
    ASSERT_TRUE(e.Prepare(s.Image, c.Area));
    auto oldFull = testpics::Solid(40, 30, clRed);
    auto newFull = testpics::Coded(40, 30, 6);
    testpics::FrameRecorder rec;
    const int cells = c.Cols * c.Rows, cw = c.Area.Width() / c.Cols, ch = c.Area.Height() / c.Rows;
    // One cell comes in per frame, and the frame with the last cell shows the finished picture.
    ASSERT_EQ(e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25), cells);
    for (int k = 1; k <= cells; ++k) {
      // Cells 1 .. k, row by row; puzzle frames also show tabs and notches,
      // so only the cells' inner parts are compared there.
      auto got = rec.Frames[static_cast<size_t>(k - 1)].get();
      std::string diff;
      // Cells of 16 x 15 give 16 / 3.5 = 4.6 or 15 / 3.5 = 4.3, so tabs and notches reach at most
      // 5 pixels in. An inset of 5 leaves 6 x 5 pixels per cell that belong to it alone.
      const int inset = c.Puzzle ? 5 : 0;
      for (int cell = 0; cell < cells; ++cell) {
        int x0 = c.Area.Left + (cell % c.Cols) * cw, y0 = c.Area.Top + (cell / c.Cols) * ch;
        for (int y = y0 + inset; y < y0 + ch - inset; ++y)
          for (int x = x0 + inset; x < x0 + cw - inset; ++x) {
            // The new picture's colour is looked up at full picture coordinates, so a picture
            // shifted by the area's origin would fail.
            TColor w = cell < k ? testpics::CodedColor(x, y, 6) : clRed;
            if (testpics::PixelAt(got, x, y) != w && diff.empty()) diff = std::to_string(x) + "," + std::to_string(y);
          }
      }
      EXPECT_EQ(diff, "") << (c.Puzzle ? "puzzle " : "") << "frame " << k;
    }
  }
}
