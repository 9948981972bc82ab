// The cell painter and the label fitting, on bitmaps.
#include <gtest/gtest.h>

#include "player/GoToSlide.h"
#include "tests/goto/GoToTestUtil.h"

using namespace vcl;

namespace {

constexpr TColor Marker = 0x00FF00FF;    // where nothing may draw
constexpr TColor CellColor = 0x00403020;  // the brush the list hands the cell

// A bitmap with the list's drawing state for one cell of Width x Height at
// (2, 2), the rest in Marker.
struct TCellBitmap {
  // The cell starts at (2, 2) and the bitmap is 4 larger each way, which leaves a 2-pixel margin
  // on every side to catch drawing outside the cell.
  TCellBitmap(int Width, int Height) : Cell(2, 2, 2 + Width, 2 + Height) {
    B.SetPixelFormat(pf24bit);
    B.SetSize(Width + 4, Height + 4);
    C()->Brush.Color = Marker;
    C()->FillRect(Rect(0, 0, B.Width(), B.Height()));
    // The cell's own area is still in Marker here. Only the brush is set, so the painter has to
    // fill the background itself.
    C()->Brush.Color = CellColor;
    C()->Font.Color = clWhite;
  }
  TCanvas* C() { return B.Canvas(); }
  // Coordinates are relative to the cell, so At(0, 0) reads bitmap pixel (2, 2).
  TColor At(int x, int y) { return C()->Pixels(Cell.Left + x, Cell.Top + y); }
  TBitmap B;
  TRect Cell;
};

// Compares over a's size, so b must be at least as large. The result is a count, 0 meaning the
// same picture.
int DifferentPixels(TBitmap& a, TBitmap& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y);
  return n;
}

// The rule as it reads, one character at a time, stopping at "...".
std::string FitOneByOne(TCanvas* c, std::string s, int width) {
  if (c->TextWidth(s) <= width) return s;
  // From here on the last three characters are the dots, and erasing at size - 4 removes the
  // character just before them: "abcd..." has 7 characters, so index 3, the "d", goes first.
  s += "...";
  while (s.size() > 3 && c->TextWidth(s) > width) s.erase(s.size() - 4, 1);
  return s;
}

}  // namespace

TEST(SlideCell, FramesAndThumbnailSitWhereTheCellGeometryPutsThem) {
  const int h = CellTextHeight();
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "not selected");
    TPickShow p;
    TSlide* s = p.Add("c:\\pics\\tree.jpg", clRed);
    ASSERT_EQ(s->FImageIndex, 0);
    // The cell is the 60-pixel thumbnail edge plus 16 wide, and that edge plus 26 and two text
    // lines high.
    TCellBitmap c(76, 86 + 2 * h);
    // A pen unlike the default, so that the checks at the end can tell a restored pen from one
    // that was merely reset.
    c.C()->Pen.Color = clYellow;
    c.C()->Pen.Width = 3;
    PaintSlideCell(c.C(), s, 0, p.Show.FStyleSheet.get(), selected, c.Cell);
    const int R = 76, B = 86 + 2 * h;
    const TColor light = ColorToRGB(selected ? clBtnHighlight : cl3DLight);
    const TColor shadow = ColorToRGB(clBtnShadow);
    // Raised frame one pixel outside (2, 2, R - 4, B - 4).
    EXPECT_EQ(c.At(1, 40), light);
    // The frame's light edges lie at 1 and its shadow edges at R - 4 and B - 4. With R = 76 the
    // right edge is column 72, and column 73 must still be Marker.
    EXPECT_EQ(c.At(40, 1), light);
    EXPECT_EQ(c.At(R - 4, 40), shadow);
    EXPECT_EQ(c.At(40, B - 4), shadow);
    EXPECT_EQ(c.At(0, 40), Marker);
    EXPECT_EQ(c.At(R - 3, 40), Marker);
    EXPECT_EQ(c.At(2, B - 8), ColorToRGB(CellColor));
    // The 60 x 60 thumbnail at ((76 - 60) div 2, (70 - 60) div 2) in a
    // sunken frame.
    EXPECT_EQ(c.At(8, 5), ColorToRGB(clRed));
    // The last thumbnail pixel: 8 + 59 = 67 across and 5 + 59 = 64 down. The frame's far edges
    // follow at 68 and 65.
    EXPECT_EQ(c.At(67, 64), ColorToRGB(clRed));
    EXPECT_EQ(c.At(7, 30), 0u);
    EXPECT_EQ(c.At(30, 4), 0u);
    EXPECT_EQ(c.At(68, 30), light);
    EXPECT_EQ(c.At(30, 65), light);
    EXPECT_EQ(c.At(6, 30), ColorToRGB(CellColor));
    // The list's drawing state comes back.
    EXPECT_EQ(c.C()->Brush.Color, CellColor);
    EXPECT_EQ(c.C()->Pen.Color, clYellow);
    EXPECT_EQ(c.C()->Pen.Width, 3);
  }
}

TEST(SlideCell, NameAndNumberAreTheCentredLabelAndTheIndexPlusOne) {
  const int h = CellTextHeight();
  struct Case {
    std::string file;
    bool spacer;
    std::string label;
  } cases[] = {
      {"c:\\pics\\tree.jpg", false, "tree.jpg"},
      {"C:\\Pics\\Tree.JPG", false, "tree.jpg"},
      {"", false, "(blank)"},
      {"", true, "(spacer)"},
  };
  // Paints the cell twice, then wipes the text areas of one copy and draws the expected texts
  // there by hand. Any difference in wording, font or position leaves differing pixels.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    TPickShow p;
    TSlide* s = p.Add(k.file);
    s->Spacer = k.spacer;
    TCellBitmap got(76, 86 + 2 * h);
    PaintSlideCell(got.C(), s, 11, p.Show.FStyleSheet.get(), false, got.Cell);
    // The same texts drawn by hand over the painted cell change nothing.
    TCellBitmap want(76, 86 + 2 * h);
    PaintSlideCell(want.C(), s, 11, p.Show.FStyleSheet.get(), false, want.Cell);
    TCanvas* w = want.C();
    UseCellFont(w);
    // The leading 2 in each coordinate is the cell's offset in the bitmap; the rest is relative to
    // the cell. The label starts at 66, just below the thumbnail's frame.
    const TRect n(2 + 6, 2 + 66, 2 + 70, 2 + 80 + 2 * h);
    // Marker removes the painter's own text first, so a match can only come from the text drawn by
    // hand.
    w->Brush.Color = Marker;
    w->FillRect(n);
    w->Brush.Color = CellColor;
    w->TextRect(n, n.Left + (n.Width() - w->TextWidth(k.label)) / 2, n.Top, k.label);
    // This area overlaps the lower part of the label's, so it has to be wiped and drawn after the
    // label. It starts at 68 + h, below a label line that starts at 66 and is h high.
    const TRect number(2 + 6, 2 + 68 + h, 2 + 70, 2 + 82 + 2 * h);
    w->Brush.Color = Marker;
    w->FillRect(number);
    w->Brush.Color = CellColor;
    // The painter was given index 11, which is shown as 12.
    w->TextRect(number, number.Left, number.Top, "12");
    EXPECT_EQ(DifferentPixels(got.B, want.B), 0);
  }
}

TEST(SlideCell, SoundMarksFollowTheNumberForEachSoundSwitchedOn) {
  const int h = CellTextHeight();
  struct Case {
    bool fore, back;
    const char* letters;
  } cases[] = {{true, true, "AB"}, {false, true, "B"}, {true, false, "A"}};
  std::vector<std::unique_ptr<TCellBitmap>> drawn;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.letters);
    TPickShow p;
    TSlide* s = p.Add("c:\\a.jpg", clBlue);
    // Painted before the sounds are switched on, as the base to which the marks are added by hand.
    TCellBitmap plain(76, 86 + 2 * h);
    PaintSlideCell(plain.C(), s, 4, p.Show.FStyleSheet.get(), false, plain.Cell);
    s->FForeSound->Play_Sound = k.fore;
    s->FBackSound->Play_Sound = k.back;
    s->FForeSound->FFileName = s->FBackSound->FFileName = "c:\\s.mp3";
    auto got = std::make_unique<TCellBitmap>(76, 86 + 2 * h);
    PaintSlideCell(got->C(), s, 4, p.Show.FStyleSheet.get(), false, got->Cell);
    EXPECT_GT(DifferentPixels(plain.B, got->B), 0) << "no marks";
    // The plain cell with the symbol and the letters added by hand.
    TCanvas* w = plain.C();
    UseCellFont(w);
    const int top = 2 + 68 + h;
    // Index 4 is shown as "5", and the marks begin after the number and two spaces.
    int x = 2 + 6 + w->TextWidth("5  ");
    w->Font.Name = "Webdings";
    w->Font.SetSize(12);
    // The symbol sits 4 pixels above the number's top and the letters 2 above it. Each piece moves
    // x on by its width in the font it was drawn with, so the font must be switched back after the
    // symbol is measured.
    w->TextOut(x, top - 4, "\xAF");
    x += w->TextWidth("\xAF");
    UseCellFont(w);
    for (const char* l = k.letters; *l; ++l) {
      w->TextOut(x, top - 2, std::string(1, *l));
      x += w->TextWidth(std::string(1, *l));
    }
    EXPECT_EQ(DifferentPixels(plain.B, got->B), 0);
    drawn.push_back(std::move(got));
  }
  // The copy made by hand would match even if the letters left no trace, so two letter sets are
  // also compared with each other.
  EXPECT_GT(DifferentPixels(drawn[0]->B, drawn[1]->B), 0) << "\"AB\" and \"B\" look the same";
}

TEST(SlideCell, BlankSlidesShowTheirBackgroundAsPlayedAndSpacersAHatch) {
  const int h = CellTextHeight();
  struct Case {
    const char* name;
    bool fromSheet, spacer;
  } cases[] = {{"own background", false, false}, {"style sheet's", true, false}, {"spacer", false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TPickShow p;
    // The sheet is blue and the slide lime, so the colour found tells which background was
    // painted.
    p.Show.FStyleSheet->FBackground->Color = clBlue;
    p.Show.FStyleSheet->FBackground->Brush_Style = bsClear;
    TSlide* s = p.Add("");
    s->FBackground->Color = clLime;
    s->FBackground->Brush_Style = bsClear;
    s->Spacer = k.spacer;
    if (k.fromSheet) s->Style_Sheet_Options.Include(ssBackground);
    TCellBitmap c(76, 86 + 2 * h);
    PaintSlideCell(c.C(), s, 0, p.Show.FStyleSheet.get(), false, c.Cell);
    // The picture area: 60 x 60 at (8, 5).
    std::map<TColor, int> seen;
    for (int y = 5; y < 65; ++y)
      for (int x = 8; x < 68; ++x) ++seen[c.At(x, y)];
    if (!k.spacer) {
      // A single map entry of 3600 means that all 60 x 60 pixels have the one colour.
      EXPECT_EQ(seen, (std::map<TColor, int>{{k.fromSheet ? ColorToRGB(clBlue) : ColorToRGB(clLime), 3600}}));
      continue;
    }
    // A black outline, white diagonal lines and the cell's colour between them.
    EXPECT_EQ(c.At(8, 5), 0u);
    EXPECT_EQ(c.At(67, 64), 0u);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_GT(seen[0xFFFFFF], 200);
    EXPECT_GT(seen[ColorToRGB(CellColor)], 1000);
    // Backward diagonals: each line runs up to the right.
    int broken = 0;
    // The outline lies on rows 5 and 64 and columns 8 and 67. These bounds keep both the pixel and
    // its upper right neighbour inside it, so a line that ends at the outline does not count as
    // broken.
    for (int y = 7; y < 64; ++y)
      for (int x = 9; x < 65; ++x) broken += c.At(x, y) == 0xFFFFFF && c.At(x + 1, y - 1) != 0xFFFFFF;
    EXPECT_EQ(broken, 0);
    // The hatch needs another brush style, so the solid brush must be back afterwards.
    EXPECT_EQ(c.C()->Brush.Style, bsSolid);
    EXPECT_EQ(c.C()->Brush.Color, CellColor);
  }
}

TEST(SlideCell, ZeroThumbnailSizeGivesATinyCellThatStillEnds) {
  const int h = CellTextHeight();
  TPickShow p(0);
  TSlide* named = p.Add("c:\\pics\\a long picture name.jpg");
  TSlide* blank = p.Add("");
  TSlide* spacer = p.Add("");
  spacer->Spacer = true;
  named->FForeSound->Play_Sound = true;
  for (TSlide* s : {named, blank, spacer}) {
    // The same size rule with an edge of 0: 0 + 16 wide and 0 + 26 + 2 * h high.
    TCellBitmap c(16, 26 + 2 * h);
    PaintSlideCell(c.C(), s, 0, p.Show.FStyleSheet.get(), true, c.Cell);
    // Nothing but the sound marks reaches past the cell.
    for (int x = 0; x < c.B.Width(); ++x) EXPECT_EQ(c.C()->Pixels(x, 0), Marker) << x;
    for (int y = 0; y < c.B.Height(); ++y) EXPECT_EQ(c.C()->Pixels(0, y), Marker) << y;
  }
}

TEST(SlideCell, LabelsAreCutBeforeAnEllipsisUntilTheyFit) {
  TCellFontCanvas f;
  TCanvas* c = f.C();
  const std::string name = "a rather long picture name.jpg";
  const int full = c->TextWidth(name);
  // Tries each pixel width from nothing to just past the full name, so every cutting point is
  // compared with the slow reference.
  for (int width = 0; width <= full + 2; ++width) {
    SCOPED_TRACE(width);
    const std::string got = FitCellLabel(c, name, width);
    EXPECT_EQ(got, FitOneByOne(c, name, width));
    if (width >= full) EXPECT_EQ(got, name);
    else EXPECT_EQ(got.substr(got.size() - 3), "...");
  }
  // Not even "..." fits: "..." it stays.
  EXPECT_EQ(FitCellLabel(c, name, 0), "...");
  EXPECT_EQ(FitCellLabel(c, name, -5), "...");
  // An empty text has width 0 and so fits into 0, which is why it gets no dots.
  EXPECT_EQ(FitCellLabel(c, "", 0), "");
}

TEST(SlideCell, AVeryLongNameIsCutLikeAShortOne) {
  TCellFontCanvas f;
  TCanvas* c = f.C();
  const std::string head = "holiday pictures ";
  // Over a million letters, too many to cut one by one in reasonable time.
  const std::string huge = head + std::string(1 << 20, 'w') + ".jpg";
  const int width = 64;
  // The reference gets just 64 of the letters. Each is at least a pixel wide, so the text already
  // exceeds 64 pixels and the cut falls before the two names differ.
  EXPECT_EQ(FitCellLabel(c, huge, width), FitOneByOne(c, head + std::string(64, 'w'), width));
}
