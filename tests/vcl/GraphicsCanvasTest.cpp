// Fonts, brushes and pens as plain data, and the canvas turning them into GDI
// objects only when it draws, on bitmap canvases.
#include <gtest/gtest.h>

#include <thread>

#include "GraphicsTestUtil.h"
#include "tests/support/GdiHeadroom.h"

using namespace vcl;

namespace {

TEST(Font, CopiesAreDataWithoutGdiObjects) {
  {
    // One-time costs outside the count: the screen facts, a first thread.
    TFont warm;
    std::thread([] {}).join();
  }
  // Taken after the warm-up, so that one-time costs do not show up as a difference at the end.
  const int before = GdiHeadroom();
  {
    TFont f;
    f.Name = "Arial";
    f.SetSize(10);
    f.Style = {fsBold, fsUnderline};
    f.Color = clRed;
    std::vector<TFont> copies(500, f);
    TFont g;
    // A worker thread copies slides, fonts included.
    std::thread([&] { g.Assign(&copies[499]); }).join();
    EXPECT_EQ(g.Name, "Arial");
    EXPECT_EQ(g.Size(), 10);
    // At 96 pixels an inch, 10 points are 10 x 96 / 72, rounded to 13, and Height is -13. To GDI a
    // negative height means the character height without the internal leading.
    EXPECT_EQ(g.Height, -MulDiv(10, g.PixelsPerInch, 72));
    EXPECT_TRUE(g.Style.Contains(fsUnderline));
    EXPECT_FALSE(g.Style.Contains(fsItalic));
    // The set is a bit mask: bold is bit 0 and underline bit 2, together 0x05. Italic and
    // strike-out are bits 1 and 3, 0x0A.
    EXPECT_EQ(g.Style.Bits(), 0x05);
    EXPECT_EQ(TFontStyles::FromBits(0x0A), (TFontStyles{fsItalic, fsStrikeOut}));
    EXPECT_EQ(g.Color, clRed);
  }
  EXPECT_EQ(GdiHeadroom(), before) << "no GDI object was made or leaked";
}

TEST(Font, ForeignSourceRaisesConvertError) {
  TFont f;
  TPen p;
  // Both objects can take part in Assign, but a font has nothing to take from a pen. The mismatch
  // raises an exception and is not ignored.
  EXPECT_THROW(f.Assign(&p), EConvertError);
  TBitmap b;
  EXPECT_THROW(b.Assign(&f), EConvertError);
}

TEST(Canvas, ObjectsFollowChangesBetweenCallsAndAreFreed) {
  const int before = GdiHeadroom();
  {
    TBitmap b;
    MakeSolid(b, 200, 40, clWhite);
    TCanvas* c = b.Canvas();
    c->Font.Name = "Tahoma";
    c->Font.Height = -10;
    const int small = c->TextHeight("M");
    // No call tells the canvas about the change; it has to notice by itself before it measures
    // again. The character height grows by 20 pixels, well over the margin of 10 tested below.
    c->Font.Height = -30;
    const int large = c->TextHeight("M");
    EXPECT_GT(large, small + 10) << "the new height is selected for the next call";
    // Each pass changes the brush colour, the pen width (1 to 3) and the font height (-8 to -12),
    // so the GDI objects of the pass before no longer fit. One handle left behind per pass would
    // add up to hundreds.
    for (int i = 0; i < 300; ++i) {
      c->Brush.Color = static_cast<TColor>(i * 0x010203);
      c->Pen.Width = 1 + i % 3;
      c->Font.Height = -8 - i % 5;
      c->Rectangle(0, 0, 10, 10);
      c->TextOut(20, 0, "x");
    }
  }
  // The bitmap went out of scope with its canvas above, so what they held must have been released
  // as well.
  EXPECT_EQ(GdiHeadroom(), before) << "fonts, brushes, pens and DCs are all deleted";
}

TEST(Canvas, APatternSetAgainTakesTheNewPixels) {
  TBitmap pattern;
  pattern.SetMonochrome(true);
  pattern.SetSize(8, 8);  // white
  TBitmap b;
  MakeSolid(b, 8, 8, clRed);
  TCanvas* c = b.Canvas();
  c->Brush.SetBitmap(&pattern);
  c->FillRect(Rect(0, 0, 8, 8));
  EXPECT_EQ(At(b, 3, 3), clWhite);
  // The brush lets go of the pattern before its pixel changes and then gets the same TBitmap
  // again. An equal pointer must not be taken for an equal pattern: the second fill has to show
  // the black pixel.
  c->Brush.SetBitmap(nullptr);
  pattern.Canvas()->SetPixel(3, 3, clBlack);
  c->Brush.SetBitmap(&pattern);
  c->FillRect(Rect(0, 0, 8, 8));
  EXPECT_EQ(At(b, 3, 3), clBlack);
  EXPECT_EQ(At(b, 4, 3), clWhite);
}

TEST(Canvas, HatchesDrawOnlyTheirLines) {
  TBitmap b;
  MakeSolid(b, 16, 16, clYellow);
  TCanvas* c = b.Canvas();
  c->Brush.Color = clBlack;
  c->Brush.Style = bsHorizontal;
  c->Pen.Style = psClear;
  // With a clear pen GDI draws a rectangle one pixel smaller to the right and below, so 17 is
  // needed to cover all 16 rows and columns.
  c->Rectangle(0, 0, 17, 17);
  int black = 0;
  for (int y = 0; y < 16; ++y) {
    const TColor p = At(b, 5, y);
    // Between the lines the yellow must show through; a hatch drawn with an opaque background
    // could put a third colour there.
    EXPECT_TRUE(p == clBlack || p == clYellow) << "row " << y;
    black += p == clBlack;
  }
  EXPECT_EQ(black, 2);  // one line in every 8 rows
}

TEST(Canvas, CopyRectUsesTheCopyModeAndStretches) {
  TBitmap src;
  MakeSolid(src, 2, 2, clBlack);
  src.Canvas()->SetPixel(1, 0, clWhite);
  TBitmap dst;
  MakeSolid(dst, 4, 4, clRed);
  // Each source pixel becomes a 2 x 2 block: (3, 1) comes from (1, 0), which is white, and (3, 2)
  // from (1, 1), which is black.
  dst.Canvas()->CopyRect(Rect(0, 0, 4, 4), src.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(At(dst, 0, 0), clBlack);
  EXPECT_EQ(At(dst, 3, 1), clWhite);  // source (1, 0) covers 2 x 2
  EXPECT_EQ(At(dst, 3, 2), clBlack);
  // The mode stays on the canvas until it is set again. This one inverts the source, so black (0,
  // 0) arrives white and white (1, 0) arrives black.
  dst.Canvas()->CopyMode = NOTSRCCOPY;
  dst.Canvas()->CopyRect(Rect(0, 0, 2, 2), src.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(At(dst, 0, 0), clWhite);
  EXPECT_EQ(At(dst, 1, 0), clBlack);
  // Draw uses the copy mode too; StretchDraw scales.
  dst.Canvas()->CopyMode = SRCCOPY;
  dst.Canvas()->StretchDraw(Rect(0, 0, 4, 4), &src);
  EXPECT_EQ(At(dst, 2, 0), clWhite);
  EXPECT_EQ(At(dst, 1, 1), clBlack);
}

TEST(Canvas, TransparentBitmapsLeaveOutTheirBottomLeftColour) {
  TBitmap over;
  MakeSolid(over, 4, 4, clLime);
  over.Canvas()->SetPixel(1, 1, clBlue);
  over.SetTransparent(true);
  EXPECT_EQ(over.TransparentColor(), clLime);
  TBitmap dst;
  MakeSolid(dst, 4, 4, clRed);
  dst.Canvas()->Draw(0, 0, &over);
  EXPECT_EQ(At(dst, 0, 0), clRed);
  EXPECT_EQ(At(dst, 1, 1), clBlue);
  // Now blue is left out and the lime is drawn, the reverse of the first pass. The pixel at (1, 1)
  // keeps the blue from before.
  over.SetTransparentColor(clBlue);
  dst.Canvas()->Draw(0, 0, &over);
  EXPECT_EQ(At(dst, 0, 0), clLime);
  EXPECT_EQ(At(dst, 1, 1), clBlue) << "the red underneath was already blue";
}

TEST(Canvas, FloodFillTextRectAndShapes) {
  TBitmap b;
  MakeSolid(b, 40, 20, clWhite);
  TCanvas* c = b.Canvas();
  c->Pen.Color = clBlack;
  // A clear brush leaves the inside of the frame white, so the later check can tell whether the
  // fill leaked in.
  c->Brush.Style = bsClear;
  c->Rectangle(10, 0, 30, 20);  // a black frame splits the white surface
  c->Brush.Style = bsSolid;
  c->Brush.Color = clBlue;
  // Fills the connected white area from the corner, which ends at the frame in column 10. The
  // frame has the full height of the bitmap, so there is no way round it to the right side.
  c->FloodFill(0, 0, clWhite, fsSurface);
  EXPECT_EQ(At(b, 5, 10), clBlue);
  EXPECT_EQ(At(b, 20, 10), clWhite) << "inside the frame stays";
  EXPECT_EQ(At(b, 35, 10), clWhite);
  // Text outside the rectangle is clipped; the brush fills the rectangle.
  c->Brush.Color = clYellow;
  c->Font.Color = clBlack;
  c->Font.Height = -16;
  // The text starts at x = 0, twelve pixels left of the rectangle. Without clipping it would run
  // across the blue area.
  c->TextRect(Rect(12, 2, 28, 18), 0, 2, "WWWWWWWW");
  EXPECT_EQ(At(b, 5, 10), clBlue);
  EXPECT_EQ(At(b, 12, 2), clYellow);
  // A polygon fills with the brush inside its pen outline.
  c->Brush.Color = clRed;
  const TPoint tri[] = {{31, 1}, {39, 1}, {35, 18}};
  c->Polygon(tri);
  EXPECT_EQ(At(b, 35, 5), clRed);
  EXPECT_EQ(At(b, 31, 1), clBlack);
  c->Ellipse(0, 0, 4, 4);
  EXPECT_EQ(At(b, 2, 2), clRed);
}

TEST(Canvas, LockIsRecursiveAndSharedBetweenThreads) {
  TBitmap b;
  TCanvas* c = b.Canvas();
  c->Lock();
  c->Lock();
  EXPECT_EQ(c->LockCount(), 2);
  bool other = true;
  // The attempt must come from another thread: the lock is recursive, so the thread that holds it
  // would simply succeed again.
  std::thread([&] { other = c->TryLock(); }).join();
  EXPECT_FALSE(other);
  c->Unlock();
  c->Unlock();
  std::thread([&] {
    other = c->TryLock();
    // The thread that took the lock has to give it back itself before it ends.
    if (other) c->Unlock();
  }).join();
  EXPECT_TRUE(other);
}

TEST(Colors, SystemColoursResolveAndOthersStay) {
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clWindowText), GetSysColor(COLOR_WINDOWTEXT));
  // A plain colour value passes through unchanged, and so does clNone, although it has bits set
  // above the 24 of a colour.
  EXPECT_EQ(ColorToRGB(clPurple), 0x800080u);
  EXPECT_EQ(ColorToRGB(clNone), 0x1FFFFFFFu);
}

}  // namespace
