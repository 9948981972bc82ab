/*
 * Tests a caption's path from stored lines to pixels: joining the lines into text, expanding tags,
 * measuring the width and drawing the block. The drawing tests build a caption with MakeCaption,
 * paint it through Draw on a grey bitmap and compare the returned rectangle with sizes that
 * TFontDC measures from the same font, so the expected numbers follow the machine's fonts. Fill,
 * border and glyphs are then checked by reading single pixels. The tag tests swap the clock for a
 * fixed time, since date tags depend on the current moment.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "RenderTestUtil.h"
#include "player/CaptionDraw.h"
#include "vcl/DateTimeFormat.h"

using namespace vcl;
using rendertest::MakeBitmap;
using rendertest::Px;
using rendertest::TFontDC;
using rendertest::TRegion;

namespace {

// A string rather than a character, so that "Hello" + Pilcrow joins text. A literal plus a bare
// character would move the pointer instead.
const std::string Pilcrow(1, CaptionLineBreak);
std::string Tag(const std::string& name) { return CaptionTagOpen + name + CaptionTagClose; }

// The font is set in full because TFontDC measures from the same FFont that the drawing uses. A
// negative height asks GDI for a character height, not a cell height. The width is held in 16
// bits, so a value above 32767 would not survive the cast.
std::unique_ptr<TSlideCaption> MakeCaption(std::initializer_list<const char*> lines, int width = 200) {
  auto c = std::make_unique<TSlideCaption>();
  for (const char* l : lines) c->FLines.Add(l);
  c->FFont.Name = "Arial";
  c->FFont.Height = -16;
  c->FFont.Color = clBlack;
  c->FWidth = static_cast<int16_t>(width);
  return c;
}

std::string TextOf(const TSlideCaption& c) {
  std::string t;
  GetCaptionText(&c, t);
  return t;
}

// A line end becomes one blank unless the line already ends in one. A hard break takes away at
// most one blank on each side, so two blanks before it leave one. Blanks at the very end are
// dropped, a leading one is kept, and text of nothing but blanks or a single break comes out
// empty.
TEST(GetCaptionText, LineEndsAreSoftAndThePilcrowIsHard) {
  struct {
    std::vector<std::string> Lines;
    std::string Expected;
  } cases[] = {
      {{"Hello ", "world"}, "Hello world"},
      {{"Hello", "world"}, "Hello world"},
      {{"Hello" + Pilcrow + "world"}, "Hello\r\nworld"},
      {{"Hello " + Pilcrow + " world"}, "Hello\r\nworld"},
      {{"a  " + Pilcrow + "  b"}, "a \r\n b"},  // one blank per occurrence
      {{"x" + Pilcrow + Pilcrow + "y"}, "x\r\n\r\ny"},
      {{" lead", "end  ", ""}, " lead end"},
      {{"  ", ""}, ""},
      {{Pilcrow}, ""},
      {{}, ""},
  };
  for (auto& c : cases) {
    TSlideCaption cap;
    for (auto& l : c.Lines) cap.FLines.Add(l);
    // The last case has no lines at all, so the message must check before it takes element 0.
    EXPECT_EQ(TextOf(cap), c.Expected) << "first line: " << (c.Lines.empty() ? "" : c.Lines[0]);
  }
}

// Day 5 and month 3 are different and both below ten, so a swapped order or a lost leading zero
// shows: dd.mm.yyyy must give 05.03.2024.
TDateTime FixedNow() { return EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0); }

// The clock setting outlasts a single test, so TearDown has to clear it or later tests would still
// see the fixed time. GoogleTest runs TearDown after a failed assertion too.
class CaptionTags : public testing::Test {
 protected:
  void SetUp() override { SetClock(FixedNow); }
  void TearDown() override { SetClock(nullptr); }
};

// The argument 3 is the slide number. The fixed time has 9 seconds, so "3" also shows that a lone
// s is taken as the slide number and not as the seconds specifier. An empty tag formats like "c";
// that result depends on the regional settings and is therefore computed, not written out.
TEST_F(CaptionTags, SlideNumberAndDatePatterns) {
  struct {
    std::string In, Out;
  } cases[] = {
      {"Slide " + Tag("s") + " of the show", "Slide 3 of the show"},
      {"Slide " + Tag("S") + " of the show", "Slide 3 of the show"},
      {Tag("s") + Tag("s"), "33"},
      {Tag("dd.mm.yyyy"), "05.03.2024"},
      {Tag(""), FormatDateTime("c", FixedNow())},
      {Tag("hh:nn"), FormatDateTime("hh:nn", FixedNow())},
      // Without a slide the file tags give nothing.
      {"[" + Tag("f") + Tag("p") + Tag("E") + "]", "[]"},
  };
  for (auto& c : cases) EXPECT_EQ(ExpandCaptionTags(c.In, nullptr, 3), c.Out) << c.In;
}

// From an opener without a closer onwards the text is copied as it stands, opener included. Tags
// completed before that point are still expanded, which gives "3 then " in the second case.
TEST_F(CaptionTags, AnUnmatchedOpenerStopsExpansion) {
  const std::string open(1, CaptionTagOpen), close(1, CaptionTagClose);
  EXPECT_EQ(ExpandCaptionTags("a " + open + "s b", nullptr, 3), "a " + open + "s b");
  EXPECT_EQ(ExpandCaptionTags(Tag("s") + " then " + open + "x", nullptr, 3), "3 then " + open + "x");
  // A closer before the opener does not close it.
  EXPECT_EQ(ExpandCaptionTags(close + " " + open + "s", nullptr, 3), close + " " + open + "s");
}

TEST_F(CaptionTags, FileTagsUseTheNameAsStoredOnDisk) {
  std::string dir = rendertest::FreshFolder("tags");
  // The unnamed stream closes at the end of the statement, so the file exists before the tags are
  // expanded. Its name differs from the slide's only in case, and Windows matches the two.
  std::ofstream(dir + "Pic.JPG") << "x";
  TSlide slide(nullptr);
  slide.FFileName = dir + "pic.jpg";
  std::string text = Tag("f") + "|" + Tag("e") + "|" + Tag("p");
  EXPECT_EQ(ExpandCaptionTags(text, &slide, 1), "Pic|JPG|" + LowerCase(dir));

  // With no such file on disk there is no stored name to report, so both tags give empty text and
  // only the bar remains.
  slide.FFileName = dir + "gone.jpg";
  EXPECT_EQ(ExpandCaptionTags(Tag("f") + "|" + Tag("e"), &slide, 1), "|");
}

// The value put in for a tag must not be scanned again. If it were, the f tag inside the name
// would insert the same name without end, and the s tag would turn into 7.
TEST_F(CaptionTags, AValueHoldingATagIsNotExpandedAgain) {
  std::string dir = rendertest::FreshFolder("tagloop");
  // A file name that itself reads as a tag.
  std::string name = Tag("f") + Tag("s");
  std::ofstream(dir + name + ".bmp") << "x";
  TSlide slide(nullptr);
  slide.FFileName = dir + name + ".bmp";
  EXPECT_EQ(ExpandCaptionTags("<" + Tag("f") + ">", &slide, 7), "<" + name + ">");
}

// The natural width counts unless the text is too long by at least one "W"; then the wrapping
// width does. Say the text is 200 wide and a "W" 15: a caption 199 wide measures 200, one 185 wide
// measures 185.
TEST(MeasureCaptionWidth, WholeTextAgainstTheWrappingWidth) {
  auto c = MakeCaption({});
  TFontDC m(c->FFont);
  const std::string text = "The quick brown fox jumps over";
  const int t = m.Width(text), wide = m.Width("W");
  // With a "W" only one pixel wide, the case t - 1 would already be over by a whole "W" and
  // contradict the expected value.
  ASSERT_GT(wide, 2);
  struct {
    int Width;
    bool Single;
    int Expected;
  } cases[] = {
      {t + 1, false, t},              // fits
      {t - 1, false, t},              // over by less than a "W"
      {t - wide, false, t - wide},    // over by a whole "W": wrapped
      {t / 2, false, t / 2},
      {t / 2, true, t},               // single line: never wrapped
  };
  for (auto& k : cases) {
    c->FWidth = static_cast<int16_t>(k.Width);
    c->FSingleLine = k.Single;
    EXPECT_EQ(MeasureCaptionWidth(c.get(), text), k.Expected) << "width " << k.Width;
  }
  // An empty text measures the caption's own.
  c->FLines.Add("The quick brown fox");
  // The two lines join with a blank to the very text measured above, so the width must be t again.
  // At 1000 wide nothing wraps.
  c->FLines.Add("jumps over");
  c->FWidth = 1000;
  c->FSingleLine = false;
  EXPECT_EQ(MeasureCaptionWidth(c.get(), ""), t);
}

// Out is the rectangle that DrawCaption reports, with the border's margin included.
struct TDrawn {
  std::unique_ptr<TBitmap> Bitmap;
  TRect Out;
};

// Unlike the black, red and blue that the tests look for, so a pixel still in this colour was not
// painted.
constexpr TColor Paper = 0xC0C0C0;

// Each call paints on a new bitmap, so no ink is left from an earlier drawing. With preScaled true
// the caption's position is taken in canvas pixels; with false it is scaled from the design size
// to w by h. The region stays the caller's to delete.
TDrawn Draw(const TSlideCaption& c, int w = 400, int h = 200, HRGN region = nullptr, bool preScaled = true,
            TPoint design = TPoint(400, 200)) {
  TDrawn d{MakeBitmap(w, h, Paper), {}};
  DrawCaption(&c, d.Bitmap->Canvas(), w, h, design, nullptr, 1, preScaled, region, d.Out);
  return d;
}

// Clips r to the bitmap first, because a block's rectangle may pass the edges, where there is no
// row to read. Only an exact colour match counts, so glyph edges blended by font smoothing are not
// ink.
bool InkIn(const TBitmap& b, const TRect& r, TColor ink) {
  for (int y = std::max<int>(r.Top, 0); y < std::min<int>(r.Bottom, b.Height()); ++y)
    for (int x = std::max<int>(r.Left, 0); x < std::min<int>(r.Right, b.Width()); ++x)
      if (Px(b, x, y) == ink) return true;
  return false;
}

TEST(DrawCaption, PlacesTheBlockAtItsScaledPosition) {
  auto c = MakeCaption({"Hello world"});
  c->FLeft = 10;
  c->FTop = 20;
  TFontDC m(c->FFont);
  const int w = m.Width("Hello world"), h = m.Height("Hello world", w);

  EXPECT_EQ(Draw(*c).Out, Bounds(10, 20, w, h));
  // Scaled from a 200 x 100 design to the 400 x 200 area.
  EXPECT_EQ(Draw(*c, 400, 200, nullptr, false, TPoint(200, 100)).Out, Bounds(20, 40, w, h));
  // A design size with a zero side keeps the position.
  EXPECT_EQ(Draw(*c, 400, 200, nullptr, false, TPoint(0, 100)).Out, Bounds(10, 20, w, h));
}

// Both captions are 300 wide, enough for "Hello world" on one line, so a second line can come only
// from the hard break.
TEST(DrawCaption, SoftAndHardLineBreaks) {
  auto soft = MakeCaption({"Hello", "world"}, 300);
  auto hard = MakeCaption({("Hello" + Pilcrow + "world").c_str()}, 300);
  TFontDC m(soft->FFont);
  const int line = m.Height("Hello", 300);
  TDrawn s = Draw(*soft), d = Draw(*hard);
  EXPECT_EQ(s.Out.Height(), line);
  EXPECT_EQ(s.Out.Width(), m.Width("Hello world"));
  EXPECT_EQ(d.Out.Height(), 2 * line);
  // "world" is on the second line: ink in both bands.
  EXPECT_TRUE(InkIn(*d.Bitmap, TRect(d.Out.Left, d.Out.Top, d.Out.Right, d.Out.Top + line), clBlack));
  EXPECT_TRUE(InkIn(*d.Bitmap, TRect(d.Out.Left, d.Out.Top + line, d.Out.Right, d.Out.Bottom), clBlack));
}

// The caption is 60 pixels narrower than its longest word. The block grows to that word's width,
// and the rest of the text wraps at the grown width too, which is why the expected height is
// measured at ww.
TEST(DrawCaption, AWordWiderThanTheCaptionWidensTheBlock) {
  const std::string word = "Incomprehensibilities";
  auto c = MakeCaption({("a " + word + " b c d e f g h").c_str()});
  TFontDC m(c->FFont);
  const int ww = m.Width(word);
  c->FWidth = static_cast<int16_t>(ww - 60);
  TDrawn d = Draw(*c, 600, 300);
  EXPECT_EQ(d.Out.Width(), ww);
  EXPECT_EQ(d.Out.Height(), m.Height("a " + word + " b c d e f g h", ww));
}

TEST(DrawCaption, ASingleLineCaptionMeasuresFromTheTextStart) {
  auto c = MakeCaption({"one two three"}, 20);
  c->FSingleLine = true;
  TFontDC m(c->FFont);
  TDrawn d = Draw(*c);
  EXPECT_EQ(d.Out.Width(), m.Width("one two three"));
  EXPECT_EQ(d.Out.Height(), m.Height("one two three", m.Width("one two three"), true));
}

TEST(DrawCaption, ClampsAtTheBottomAndRightWithABorder) {
  auto c = MakeCaption({"Hello world again and again"}, 120);
  c->FBorderWidth = 4;
  const int b = 4;  // 4 div 2 + 2
  c->FLeft = 390;
  c->FTop = 190;
  TDrawn d = Draw(*c);
  // Out includes the margin b on each side, so taking it off twice leaves the text block. If h is
  // 36, the text starts at 200 - 36 + 4 = 168 and ends at 204, and Out ends at 208.
  const int w = d.Out.Width() - 2 * b, h = d.Out.Height() - 2 * b;
  // The text block ends b pixels past the area's edges.
  EXPECT_EQ(d.Out.Top + b, 200 - h + b);
  EXPECT_EQ(d.Out.Left + b, 400 - w + b);

  // A single-line caption is not moved left.
  c->FSingleLine = true;
  // The text now starts at 390 + 4 and runs off the right side, while the bottom is still clamped
  // as before.
  d = Draw(*c);
  EXPECT_EQ(d.Out.Left + b, 390 + b);
  EXPECT_EQ(d.Out.Bottom - b, 200 + b);

  // Without a border the block ends at the edge.
  c->FBorderWidth = 0;
  c->FSingleLine = false;
  d = Draw(*c);
  EXPECT_EQ(d.Out.Bottom, 200);
  EXPECT_EQ(d.Out.Right, 400);
}

// The two codes work independently: 0 keeps the position, 1 centres, 2 puts the block 2 pixels
// from the left or top, 3 the same from the right or bottom. For a width of 50, code 1 gives 175
// and code 3 gives 348.
TEST(DrawCaption, Placements) {
  auto c = MakeCaption({"Placed"});
  c->FLeft = 30;
  c->FTop = 40;
  TFontDC m(c->FFont);
  const int w = m.Width("Placed"), h = m.Height("Placed", w);
  struct {
    uint8_t Horz, Vert;
    int Left, Top;
  } cases[] = {
      {0, 0, 30, 40},
      {1, 0, (400 - w) / 2, 40},
      {2, 0, 2, 40},
      {3, 0, 400 - w - 2, 40},
      {0, 1, 30, (200 - h) / 2},
      {0, 2, 30, 2},
      {0, 3, 30, 200 - h - 2},
      {9, 9, 30, 40},  // a byte out of range keeps the position
  };
  for (auto& k : cases) {
    c->FHorzPlacement = k.Horz;
    c->FVertPlacement = k.Vert;
    EXPECT_EQ(Draw(*c).Out, Bounds(k.Left, k.Top, w, h)) << int(k.Horz) << "," << int(k.Vert);
  }
}

// Leftmost and rightmost ink column in a band of rows.
std::pair<int, int> InkColumns(const TBitmap& b, int top, int bottom, TColor ink) {
  // These starting values make a band without ink return a left column greater than the right one,
  // and the first ink pixel replaces both.
  int lo = b.Width(), hi = -1;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (Px(b, x, y) == ink) lo = std::min(lo, x), hi = std::max(hi, x);
  return {lo, hi};
}

TEST(DrawCaption, AlignmentWithinTheBlock) {
  auto c = MakeCaption({("WWWWWWWW" + Pilcrow + "ii").c_str()}, 300);
  c->FLeft = 50;
  c->FTop = 10;
  TFontDC m(c->FFont);
  const int line = m.Height("W", 100);
  // Draws with the given alignment and returns the ink columns below the first line. The short
  // "ii" there has room to move, so its place shows the alignment. The alignment stays set on the
  // caption afterwards.
  auto secondLine = [&](uint8_t alignment) {
    c->FAlignment = alignment;
    TDrawn d = Draw(*c);
    return InkColumns(*d.Bitmap, d.Out.Top + line, d.Out.Bottom, clBlack);
  };
  // The block is as wide as the whole text measured as one line.
  const TRect block = Draw(*c).Out;
  ASSERT_GT(block.Width(), m.Width("WWWWWWWW"));
  auto [l0, r0] = secondLine(0);
  auto [l1, r1] = secondLine(1);
  auto [l2, r2] = secondLine(2);
  // Glyphs do not fill their cells to the edge, so ink near the block's side is accepted instead
  // of an exact column.
  EXPECT_LT(l0 - block.Left, 4);
  EXPECT_LT(block.Right - r2, 4);
  EXPECT_NEAR((l1 + r1) / 2.0, block.Left + block.Width() / 2.0, 3);

  // A damaged alignment byte draws like the left alignment.
  c->FAlignment = 0;
  TDrawn left = Draw(*c);
  c->FAlignment = 7;
  TDrawn odd = Draw(*c);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x) ASSERT_EQ(Px(*odd.Bitmap, x, y), Px(*left.Bitmap, x, y)) << x << "," << y;
}

TEST(DrawCaption, BackgroundAndBorder) {
  auto c = MakeCaption({"Framed"});
  c->FLeft = 40;
  c->FTop = 40;
  c->FBackColor = clRed;
  c->FBorderWidth = 4;
  c->FBorderColor = clBlue;
  TDrawn d = Draw(*c);
  const TRect o = d.Out;
  TFontDC m(c->FFont);
  // The margin is 4 div 2 + 2 = 4. The text moves in from 40 to 44, and the grown rectangle starts
  // at 40 again.
  EXPECT_EQ(o, TRect(44 - 4, 44 - 4, 44 + m.Width("Framed") + 4, 44 + m.Height("Framed", 100) + 4));
  // The fill covers the grown rectangle; the border runs along its outline.
  EXPECT_EQ(Px(*d.Bitmap, o.Left + 3, o.Top + 3), clRed);
  // A stroke 4 wide centred on the outline covers about two pixels on each side. Three pixels
  // inside is therefore fill, the column at Right is border, and four pixels outside is untouched
  // paper.
  EXPECT_EQ(Px(*d.Bitmap, o.Right - 3, o.Bottom - 3), clRed);
  EXPECT_EQ(Px(*d.Bitmap, o.Left, o.Top + o.Height() / 2), clBlue);
  EXPECT_EQ(Px(*d.Bitmap, o.Left + o.Width() / 2, o.Top), clBlue);
  EXPECT_EQ(Px(*d.Bitmap, o.Right, o.Top + o.Height() / 2), clBlue);
  EXPECT_EQ(Px(*d.Bitmap, o.Left - 4, o.Top - 4), Paper);
  EXPECT_EQ(Px(*d.Bitmap, o.Left + o.Width() / 2, o.Bottom + 4), Paper);

  // Transparent: no fill, the paper shows through.
  c->FTransparent = true;
  d = Draw(*c);
  EXPECT_EQ(Px(*d.Bitmap, o.Left + 3, o.Top + 3), Paper);
  EXPECT_EQ(Px(*d.Bitmap, o.Left, o.Top + o.Height() / 2), clBlue);
}

TEST(DrawCaption, EmptyTextDrawsNothing) {
  // Blanks and a lone break leave no text, so even the border must not appear and the region must
  // gain nothing.
  auto c = MakeCaption({"   ", Pilcrow.c_str()});
  c->FBorderWidth = 4;
  TRegion region;
  TDrawn d = Draw(*c, 100, 50, region.H);
  EXPECT_EQ(d.Out, TRect(0, 0, 0, 0));
  EXPECT_TRUE(region.Empty());
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(Px(*d.Bitmap, x, y), Paper);
}

TEST(DrawCaption, AnOpaqueCaptionAddsItsRectangle) {
  auto c = MakeCaption({"Region"});
  c->FLeft = 20;
  c->FTop = 30;
  TRegion region;
  TDrawn d = Draw(*c, 400, 200, region.H);
  EXPECT_TRUE(region.Equals(d.Out));

  // The rectangle grows by 6 div 2 + 2 = 5 on each side, and the region must grow with it.
  c->FBorderWidth = 6;
  TRegion framed;
  d = Draw(*c, 400, 200, framed.H);
  EXPECT_TRUE(framed.Equals(d.Out));
}

TEST(DrawCaption, ATransparentCaptionAddsGlyphOutlinesAndBorder) {
  auto c = MakeCaption({"HIT"});
  c->FFont.Height = -40;
  c->FLeft = 20;
  c->FTop = 20;
  c->FTransparent = true;
  TRegion region;
  TDrawn d = Draw(*c, 300, 120, region.H);
  ASSERT_FALSE(region.Empty());
  int ink = 0, inkIn = 0, paperIn = 0, paper = 0;
  for (int y = d.Out.Top; y < d.Out.Bottom; ++y)
    for (int x = d.Out.Left; x < d.Out.Right; ++x) {
      // Smoothed edge pixels are not pure black and count as paper, so the checks below use
      // proportions. The large font keeps the share of such pixels small.
      bool isInk = Px(*d.Bitmap, x, y) == clBlack;
      (isInk ? ink : paper)++;
      if (region.Has(x, y)) (isInk ? inkIn : paperIn)++;
    }
  // Nearly every glyph pixel is inside; most of the rectangle is not.
  EXPECT_GT(inkIn, ink * 9 / 10);
  EXPECT_LT(paperIn, paper / 4);
  EXPECT_FALSE(region.Has(d.Out.Left + 1, d.Out.Bottom - 2));

  // With a border, its stroke joins the region; the inside stays out.
  c->FBorderWidth = 4;
  c->FBorderColor = clBlue;
  // A new region for each drawing, because DrawCaption adds to what the region already holds.
  TRegion framed;
  d = Draw(*c, 300, 120, framed.H);
  const TRect o = d.Out;
  EXPECT_TRUE(framed.Has(o.Left, o.Top + o.Height() / 2));
  EXPECT_TRUE(framed.Has(o.Right - 1, o.Top + 2));
  EXPECT_TRUE(framed.Has(o.Left + o.Width() / 2, o.Bottom));
  EXPECT_FALSE(framed.Has(o.Left + 3, o.Top + 3));
  // The widened stroke and the drawn one may differ by a pixel where GDI
  // rasterises the corner joins.
  auto nearRegion = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (framed.Has(x + dx, y + dy)) return true;
    return false;
  };
  // The whole bitmap is searched, since half the stroke lies outside Out. Each blue pixel must be
  // in the region or next to it, and more than 98 percent must be inside.
  int blue = 0, blueIn = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 300; ++x)
      if (Px(*d.Bitmap, x, y) == clBlue) {
        ++blue;
        blueIn += framed.Has(x, y);
        ASSERT_TRUE(nearRegion(x, y)) << x << "," << y;
      }
  EXPECT_GT(blueIn, blue * 98 / 100);

  // A one-pixel border is widened too.
  c->FBorderWidth = 1;
  TRegion thin;
  d = Draw(*c, 300, 120, thin.H);
  EXPECT_TRUE(thin.Has(d.Out.Left, d.Out.Top + d.Out.Height() / 2));
  EXPECT_FALSE(thin.Has(d.Out.Left + 3, d.Out.Top + 3));
}

}  // namespace
