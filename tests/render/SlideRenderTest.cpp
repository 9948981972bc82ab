/*
 * Renders slides and paints backgrounds into small bitmaps, then checks pixels, the dirty region
 * and the slide fields that rendering writes. The main fixture holds a show, a slide, a target and
 * a picture stream; a test sets fields, calls Run() and reads the target. Coded pictures carry
 * their own coordinates in their colours, so a shift, crop or unwanted scaling shows up as a wrong
 * pixel. Caption rectangles are taken from drawing the same caption alone on a scratch bitmap,
 * which keeps the expectations in step with the fonts of the machine. Background tests compare
 * with direct GDI drawing or plain tiling and also count bitmap copies.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "RenderTestUtil.h"
#include "RenderWork.h"
#include "player/CaptionDraw.h"
#include "player/ScreenMetrics.h"
#include "player/SlideRender.h"
#include "tests/support/AviWriter.h"
#include "tests/support/CodedPictures.h"

using namespace vcl;
using rendertest::MakeBitmap;
using rendertest::Px;
using rendertest::TRegion;

namespace {

// Each pixel tells where it came from.
TColor Code(int x, int y) { return static_cast<TColor>((10 + x * 5) | ((10 + y * 5) << 8) | (77 << 16)); }

// Keep pictures within 50 x 50: at coordinate 49 a channel reaches 10 + 49 * 5 = 255, and beyond
// that it would carry into the next channel, so that pixels no longer tell their place.
std::unique_ptr<TBitmap> CodedPicture(int w, int h) {
  auto b = MakeBitmap(w, h, clWhite);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b->ScanLine(y) + 3 * x;
      TColor c = Code(x, y);
      // The DIB stores blue, green, red, the reverse of a TColor. Pixel (2, 1) has red 20, green
      // 15 and blue 77 and is stored as 77, 15, 20.
      p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c);
    }
  return b;
}

std::unique_ptr<TMemoryStream> BmpStream(const TBitmap& b) {
  auto s = std::make_unique<TMemoryStream>();
  b.SaveToStream(*s);
  // Rewound so that a reader starts at the bitmap's header and not behind its last byte.
  s->SetPosition(0);
  return s;
}

// A slide picks its transition by row number, so tests name a kind and look up the first row that
// has it. An unknown kind records a failure and goes on with row 0, because the fatal gtest macros
// cannot be used in a function that returns a value.
uint8_t NumberOfKind(TTransitionType kind) {
  for (int i = 0; i < TransitionTableCount; ++i)
    if (TransitionTable[i].Kind == kind) return static_cast<uint8_t>(i);
  ADD_FAILURE() << "no row of kind " << int(kind);
  return 0;
}

TPoint HiMetric(int w, int h) {
  TMetricPoint p = ScreenMetrics().DeviceToLogical(TMetricPoint{w, h});
  return TPoint(p.X, p.Y);
}

constexpr TColor Screen = 0x808080;  // what the target bitmap holds before rendering
// Differs from Screen, so a pixel tells painted background from untouched target. Neither can be
// mistaken for a coded picture, whose blue is 77 where both of these have 128.
constexpr TColor Back = clNavy;

// A show designed at the target's size (factors 1), a slide on it with a
// navy background, and a target bitmap that holds the "screen".
class Render : public testing::Test {
 protected:
  void SetUp() override { Design(80, 60); }
  // Also called in the middle of a test to start again on a fresh target. It resets just what is
  // set here: captions, border, crop, transition and picture fields carry over from the round
  // before, and a test that needs them otherwise must reset them itself.
  void Design(int w, int h) {
    Show.FDesignSize = TPoint(w, h);
    Show.FDesignSizeHiMetric = HiMetric(w, h);
    Target = MakeBitmap(w, h, Screen);
    Slide.FBackground->Color = Back;
    Slide.FSlideNumber = 1;
  }
  void WithPicture(const TBitmap& pic, int left, int top, bool center = false) {
    Picture = BmpStream(pic);
    Slide.FFileName = "c:\\show\\picture.bmp";
    // The display size equals the bitmap's own size, so the picture is drawn unscaled unless the
    // test changes these two fields afterwards.
    Slide.FPicWidth = static_cast<int16_t>(pic.Width());
    Slide.FPicHeight = static_cast<int16_t>(pic.Height());
    Slide.FPicLeft = static_cast<int16_t>(left);
    Slide.FPicTop = static_cast<int16_t>(top);
    Slide.Center = center;
  }
  // The slide owns the caption. The returned pointer survives further AddCaption calls, since the
  // vector holds unique_ptrs and moves just those, but it dangles once FCaptions is cleared.
  TSlideCaption* AddCaption(const char* text, int left, int top) {
    auto c = std::make_unique<TSlideCaption>();
    c->FLines.Add(text);
    c->FFont.Name = "Arial";
    c->FFont.Height = -12;
    c->FLeft = static_cast<int16_t>(left);
    c->FTop = static_cast<int16_t>(top);
    c->FWidth = 400;
    Slide.FCaptions.push_back(std::move(c));
    return Slide.FCaptions.back().get();
  }
  // Rendering writes to what it is given: a pan can change the size of Target, and
  // FRunTransitionRect and FTransitionOnPicture may differ afterwards. Prepare the fixture again
  // before a second run. Without WithPicture() the picture stream is null.
  void Run(HRGN region = nullptr) {
    RenderSlide(&Slide, Show.FDesignSize, Target.get(), &Show, Picture.get(), region);
  }
  // The picture drawn unchanged with its top-left corner at (x, y).
  void ExpectCodedAt(int x, int y, int w, int h) {
    // A failing ASSERT_EQ leaves this helper at the first wrong pixel but does not stop the
    // calling test, so a misplaced picture gives one message here and not one per pixel.
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) ASSERT_EQ(Px(*Target, x + i, y + j), Code(i, j)) << i << "," << j;
  }

  TSlideShow Show{nullptr, nullptr};
  // Declared after Show, whose address it receives, so that it is destroyed first.
  TSlide Slide{&Show};
  std::unique_ptr<TBitmap> Target;
  std::unique_ptr<TMemoryStream> Picture;
};

TEST_F(Render, ScalesThePlacementWithTruncation) {
  // 1024 x 768 design on an 800 x 600 canvas: both factors about 0.78.
  Show.FDesignSizeHiMetric = HiMetric(1024, 768);
  Target = MakeBitmap(800, 600, Screen);
  Slide.FTransitionRect = TRect(2, 100, 1023, 767);
  Slide.FPicLeft = 2;
  Slide.FPicTop = 100;
  Slide.FPicWidth = 1023;
  Slide.FPicHeight = -20;
  Slide.FTransition->BlockWidth = 100;
  Slide.FTransition->BlockHeight = 257;
  TSlideCaption* shown = AddCaption("x", 2, 100);
  shown->FWidth = 257;
  shown->FFont.Height = -20;
  TSlideCaption* hidden = AddCaption("y", 2, 100);
  hidden->FVisible = false;
  hidden->FFont.Height = -20;

  // The factor is 800 / 1024 = 600 / 768 = 0.78125. So 2 gives 1.56 and becomes 1, 100 gives 78.1
  // and becomes 78, 257 gives 200.8 and becomes 200. Negative values go toward zero as well: -20
  // gives -15.6 and becomes -15.
  ScaleSlideToCanvas(&Slide, Show.FDesignSizeHiMetric, Target.get());
  EXPECT_EQ(Slide.FTransitionRect, TRect(1, 78, 799, 599));
  EXPECT_EQ(Slide.FPicLeft, 1);
  EXPECT_EQ(Slide.FPicTop, 78);
  EXPECT_EQ(Slide.FPicWidth, 799);
  EXPECT_EQ(Slide.FPicHeight, -15);
  EXPECT_EQ(Slide.FTransition->BlockWidth, 78);
  EXPECT_EQ(Slide.FTransition->BlockHeight, 200);
  EXPECT_EQ(shown->FFont.Height, -15);  // rounding would give -16
  EXPECT_EQ(shown->FLeft, 1);
  EXPECT_EQ(shown->FTop, 78);
  EXPECT_EQ(shown->FWidth, 200);
  // An invisible caption is passed over, so its font and place stay in design units.
  EXPECT_EQ(hidden->FFont.Height, -20);
  EXPECT_EQ(hidden->FLeft, 2);
}

TEST_F(Render, AZeroDesignSizeLeavesThePlacement) {
  // One zero side, on either axis, is enough to leave both coordinates alone; the usable side must
  // not be applied by itself.
  for (TPoint design : {TPoint(0, -100), TPoint(100, 0)}) {
    Slide.FPicLeft = 33;
    Slide.FPicTop = 44;
    ScaleSlideToCanvas(&Slide, design, Target.get());
    EXPECT_EQ(Slide.FPicLeft, 33);
    EXPECT_EQ(Slide.FPicTop, 44);
  }
}

TEST_F(Render, PictureAtItsPlaceOrCentred) {
  auto pic = CodedPicture(40, 30);
  WithPicture(*pic, 3, 4);
  Run();
  ExpectCodedAt(3, 4, 40, 30);
  EXPECT_EQ(Px(*Target, 2, 4), Back);
  EXPECT_EQ(Px(*Target, 43, 33), Back);

  Design(80, 60);
  // Centring ignores the stored place (3, 4): (80 - 40) / 2 = 20 and (60 - 30) / 2 = 15. The
  // picture then ends at column 59 and row 44, so (60, 44) is the first pixel to its right.
  WithPicture(*pic, 3, 4, true);
  Run();
  ExpectCodedAt(20, 15, 40, 30);
  EXPECT_EQ(Px(*Target, 19, 15), Back);
  EXPECT_EQ(Px(*Target, 60, 44), Back);
}

TEST_F(Render, AQuarterTurnIsResampledThenTurnedBack) {
  // Left half red, right half blue.
  auto pic = MakeBitmap(40, 30, clRed);
  pic->Canvas()->Brush.Color = clBlue;
  pic->Canvas()->FillRect(TRect(20, 0, 40, 30));
  WithPicture(*pic, 0, 0);
  Slide.Rotation = r90;
  Run();
  // Resampled to 30 x 40, the split runs down x = 15; turned clockwise it
  // runs along y = 15 of a 40 x 30 picture.
  for (int x = 0; x < 40; ++x) {
    // Rows 13 to 17 around the split go unchecked, as squeezing 40 columns into 30 may blend red
    // and blue there.
    for (int y = 0; y < 13; ++y) ASSERT_EQ(Px(*Target, x, y), clRed) << x << "," << y;
    for (int y = 18; y < 30; ++y) ASSERT_EQ(Px(*Target, x, y), clBlue) << x << "," << y;
  }
  EXPECT_EQ(Px(*Target, 40, 0), Back);
  EXPECT_EQ(Px(*Target, 0, 30), Back);
}

TEST_F(Render, AVideoSlideShowsItsFirstFrameResizedButNotTurned) {
  std::string name = rendertest::FreshFolder("video") + "clip.avi";
  // The second frame is all lime, so showing the wrong frame fails at the first pixel. The first
  // frame is red for x below 4 and blue from there on.
  auto pixel = [](int frame, int x, int) { return frame ? clLime : x < 4 ? clRed : clBlue; };
  ASSERT_TRUE(WriteTestAvi(name, 8, 6, 2, pixel, false));
  Slide.FFileName = name;
  Slide.Center = false;
  Slide.FPicWidth = 16;
  Slide.FPicHeight = 12;
  Slide.Rotation = r180;  // a picture would have red on the right
  Picture = std::make_unique<TMemoryStream>();  // the load worker reads nothing for a video
  Run();
  for (int y = 0; y < 12; ++y) {
    // Doubling the 8 x 6 frame moves the split from x = 4 to x = 8. Columns 6 to 9 are left out
    // because resizing may blend the colours there.
    for (int x = 0; x < 6; ++x) ASSERT_EQ(Px(*Target, x, y), clRed) << x << "," << y;
    for (int x = 10; x < 16; ++x) ASSERT_EQ(Px(*Target, x, y), clBlue) << x << "," << y;
  }
  EXPECT_EQ(Px(*Target, 16, 0), Back);
  EXPECT_EQ(Px(*Target, 0, 12), Back);
}

TEST_F(Render, APictureIsResampledToItsDisplaySize) {
  auto pic = MakeBitmap(10, 10, clRed);
  WithPicture(*pic, 5, 6);
  Slide.FPicWidth = 30;
  Slide.FPicHeight = 20;
  Run();
  EXPECT_EQ(Px(*Target, 5, 6), clRed);
  // The last pixel of a 30 x 20 picture at (5, 6) is (5 + 29, 6 + 19) = (34, 25); the next column
  // and the next row must already be background.
  EXPECT_EQ(Px(*Target, 34, 25), clRed);
  EXPECT_EQ(Px(*Target, 35, 25), Back);
  EXPECT_EQ(Px(*Target, 34, 26), Back);
}

TEST_F(Render, FrameOnThePicturesEdge) {
  auto pic = MakeBitmap(20, 10, clRed);
  WithPicture(*pic, 5, 5);
  Slide.BorderWidth = 2;
  Slide.BorderColor = clLime;
  Run();
  // The picture spans x 5 to 24 and y 5 to 14. The frame covers its outermost pixels and does not
  // spill over: (4, 5) and (25, 10), one pixel outside, stay background.
  EXPECT_EQ(Px(*Target, 5, 5), clLime);
  EXPECT_EQ(Px(*Target, 15, 5), clLime);
  EXPECT_EQ(Px(*Target, 5, 10), clLime);
  EXPECT_EQ(Px(*Target, 24, 10), clLime);
  EXPECT_EQ(Px(*Target, 15, 10), clRed);
  EXPECT_EQ(Px(*Target, 4, 5), Back);
  EXPECT_EQ(Px(*Target, 25, 10), Back);

  Design(80, 60);
  WithPicture(*pic, 5, 5);
  Slide.BorderWidth = 0;
  Run();
  EXPECT_EQ(Px(*Target, 5, 5), clRed);
}

TEST_F(Render, OverlayAndFloatKeepTheScreenAsTheirBase) {
  auto pic = CodedPicture(10, 10);
  for (bool overlay : {true, false}) {
    Design(80, 60);
    WithPicture(*pic, 30, 20);
    Slide.Overlay = overlay;
    // The second round has Overlay off, so there the kind of transition alone must be what keeps
    // the screen. The first round uses the default transition, which leaves the overlay flag as
    // the reason.
    Slide.FTransition->TransitionNumber = overlay ? DefaultTransitionNumber : NumberOfKind(ttFloat);
    Run();
    ExpectCodedAt(30, 20, 10, 10);
    EXPECT_EQ(Px(*Target, 0, 0), Screen);
    EXPECT_EQ(Px(*Target, 79, 59), Screen);
  }
}

TEST_F(Render, AMissingPictureStillShowsBackgroundAndCaptions) {
  TSlideCaption* c = AddCaption("Still here", 10, 10);
  // The first round passes no stream at all, the second an empty one; both must end like a slide
  // whose picture cannot be loaded.
  for (bool fromStream : {false, true}) {
    Design(80, 60);
    Slide.FFileName = rendertest::FreshFolder("missing") + "gone.bmp";
    Slide.FPicWidth = 40;
    Slide.FPicHeight = 30;
    Slide.FTransitionOnPicture = true;
    Slide.FTransitionRect = TRect(1, 2, 3, 4);
    if (fromStream) Picture = std::make_unique<TMemoryStream>();  // empty: nothing was read
    TRegion region;
    Run(region.H);
    // With no picture to follow, the request is withdrawn and the transition runs in the slide's
    // own rectangle.
    EXPECT_FALSE(Slide.FTransitionOnPicture);
    EXPECT_EQ(Slide.FRunTransitionRect, TRect(1, 2, 3, 4));
    EXPECT_EQ(Px(*Target, 79, 59), Back);
    TRect out;
    auto scratch = MakeBitmap(80, 60, Screen);
    // Drawn alone on a scratch bitmap to learn the caption's rectangle without touching Target.
    // The region must equal that rectangle exactly, so the absent picture may not add its 40 x 30
    // area.
    DrawCaption(c, scratch->Canvas(), 80, 60, TPoint(80, 60), nullptr, 1, true, nullptr, out);
    EXPECT_TRUE(region.Equals(out));
    EXPECT_EQ(Px(*Target, out.Left + 1, out.Top + 1), clWhite);  // the caption's fill
  }
}

TEST_F(Render, ADisplaySizeOfZeroOrPastTheCapDrawsNoPicture) {
  auto pic = CodedPicture(10, 10);
  struct {
    int W, H;
  } sizes[] = {{0, 10}, {10, -5}, {32767, 32767}};
  // The last size is the largest an int16_t field can hold: 32767 x 32767 is over a thousand
  // million pixels, about 3 GB at 24 bits. There are no captions here, so an empty region means
  // that no picture was drawn.
  for (auto s : sizes) {
    Design(80, 60);
    WithPicture(*pic, 0, 0);
    Slide.FPicWidth = static_cast<int16_t>(s.W);
    Slide.FPicHeight = static_cast<int16_t>(s.H);
    Slide.FTransitionOnPicture = true;
    TRegion region;
    Run(region.H);
    EXPECT_TRUE(region.Empty()) << s.W << "x" << s.H;
    EXPECT_FALSE(Slide.FTransitionOnPicture);
    EXPECT_EQ(Px(*Target, 0, 0), Back);
  }
}

// A crop rectangle that cannot be cut from any picture counts as a picture
// that failed to load: the slide plays with its background and captions.
TEST_F(Render, ACropRectangleThatCannotBeMadeLeavesTheSlideWithoutAPicture) {
  auto pic = CodedPicture(8, 6);
  const TRect bad[] = {
      TRect(5, 1, 3, 4),                 // right before left
      TRect(1, 4, 5, 4),                 // no height
      TRect(0, 0, 20000, 20000),         // past what a bitmap may hold
      TRect(0, 0, INT32_MAX, INT32_MAX),
      TRect(INT32_MIN, 0, INT32_MAX, 2),  // a width past 32 bits
  };
  for (const TRect& crop : bad) {
    Design(80, 60);
    // Design() keeps captions, so without this each round would add one more and the region would
    // no longer match a single caption. The pointer c of the previous round is invalid from here
    // on.
    Slide.FCaptions.clear();
    TSlideCaption* c = AddCaption("Still here", 40, 40);
    WithPicture(*pic, 10, 10);
    Slide.FCropRect = crop;
    Slide.FTransitionOnPicture = true;
    Slide.FTransitionRect = TRect(1, 2, 3, 4);
    TRegion region;
    ASSERT_NO_THROW(Run(region.H));
    EXPECT_FALSE(Slide.FTransitionOnPicture);
    EXPECT_EQ(Slide.FRunTransitionRect, TRect(1, 2, 3, 4));
    // (12, 12) lies inside the 8 x 6 area at (10, 10) that the picture would have covered.
    EXPECT_EQ(Px(*Target, 12, 12), Back) << crop.Left << "," << crop.Right;
    TRect out;
    auto scratch = MakeBitmap(80, 60, Screen);
    DrawCaption(c, scratch->Canvas(), 80, 60, TPoint(80, 60), nullptr, 1, true, nullptr, out);
    EXPECT_TRUE(region.Equals(out)) << "only the caption was drawn";
    EXPECT_EQ(Px(*Target, out.Left + 1, out.Top + 1), clWhite);
  }

  // One that can be made still cuts the picture.
  Design(80, 60);
  Slide.FCaptions.clear();
  WithPicture(*pic, 10, 10);
  // Right and bottom are exclusive, so this cuts columns 2 to 5 and rows 1 to 4. The display size
  // is set to the same 4 x 4 to prevent resampling; target pixel (10, 10) then shows source pixel
  // (2, 1).
  Slide.FCropRect = TRect(2, 1, 6, 5);
  Slide.FPicWidth = 4;
  Slide.FPicHeight = 4;
  Run();
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Px(*Target, 10 + i, 10 + j), Code(2 + i, 1 + j)) << i << "," << j;
  EXPECT_EQ(Px(*Target, 14, 10), Back);
}

TEST_F(Render, TheDirtyRegionHoldsThePictureAndTheSlidesCaptions) {
  Design(160, 100);
  auto pic = CodedPicture(20, 10);
  WithPicture(*pic, 5, 30);
  TSlideCaption* opaque = AddCaption("Opaque", 40, 30);
  TSlideCaption* clear = AddCaption("Glyphs", 5, 60);
  clear->FTransparent = true;
  clear->FFont.Height = -24;
  clear->FBorderWidth = 2;
  TSlideCaption* hidden = AddCaption("Hidden", 100, 60);
  hidden->FVisible = false;
  // This caption belongs to the show's style sheet and not to the slide. It must be drawn but must
  // stay out of the dirty region.
  TSlideCaption* extra = Show.FStyleSheet->FExtraCaptions[0].get();
  extra->FLines.Add("EXTRA");
  extra->FFont.Name = "Arial";
  extra->FFont.Height = -12;
  // The hatch paints lines all over the slide, yet the background must not enter the region; (150,
  // 95), far from picture and captions, checks that below.
  Slide.FBackground->Brush_Style = bsCross;

  // The expected parts, measured by drawing each caption on its own.
  TRegion expected;
  HRGN picRect = CreateRectRgn(5, 30, 25, 40);
  CombineRgn(expected.H, expected.H, picRect, RGN_OR);
  DeleteObject(picRect);
  TRect opaqueOut, clearOut, extraOut;
  auto scratch = MakeBitmap(160, 100, Screen);
  // The two slide captions add their own shapes to the expected region. The extra caption gets a
  // null region instead and is drawn just to learn its rectangle.
  DrawCaption(opaque, scratch->Canvas(), 160, 100, TPoint(160, 100), nullptr, 1, true, expected.H, opaqueOut);
  DrawCaption(clear, scratch->Canvas(), 160, 100, TPoint(160, 100), nullptr, 1, true, expected.H, clearOut);
  DrawCaption(extra, scratch->Canvas(), 160, 100, TPoint(160, 100), nullptr, 1, false, nullptr, extraOut);
  ASSERT_FALSE(extraOut.IsEmpty());

  TRegion region;
  Run(region.H);
  EXPECT_TRUE(EqualRgn(region.H, expected.H));
  EXPECT_FALSE(region.Has(extraOut.Left + extraOut.Width() / 2, extraOut.Top + extraOut.Height() / 2));
  EXPECT_FALSE(region.Has(150, 95));
  // The transparent caption gives its glyphs and its frame's stroke, not
  // its rectangle.
  EXPECT_TRUE(region.Has(clearOut.Left, clearOut.Top + clearOut.Height() / 2));
  // This point is just inside the 2-pixel frame, near the bottom left corner and clear of the
  // glyphs. It would be in the region if the whole rectangle had been added.
  EXPECT_FALSE(region.Has(clearOut.Left + 2, clearOut.Bottom - 3));
  EXPECT_LE(region.Box().Bottom, clearOut.Bottom + 1);
  // The extra caption is drawn, though outside the region.
  EXPECT_EQ(Px(*Target, extraOut.Left + 1, extraOut.Top + 1), clWhite);
}

TEST_F(Render, ASpacerIsNotRendered) {
  auto pic = CodedPicture(20, 10);
  WithPicture(*pic, 5, 5);
  AddCaption("Spacer", 10, 30);
  Slide.Spacer = true;
  TRegion region;
  Run(region.H);
  EXPECT_TRUE(region.Empty());
  // Not even the background is painted: the whole target keeps what it held before.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(Px(*Target, x, y), Screen);
}

TEST_F(Render, TheTransitionAreaFollowsPictureOrCaption) {
  auto pic = CodedPicture(20, 10);
  WithPicture(*pic, 5, 5);
  Slide.FTransitionRect = TRect(1, 2, 30, 40);
  Run();
  EXPECT_EQ(Slide.FRunTransitionRect, TRect(1, 2, 30, 40));

  Design(80, 60);
  WithPicture(*pic, 5, 5);
  Slide.FTransitionOnPicture = true;
  Run();
  // The picture's own rectangle, with exclusive ends: 5 + 20 = 25 and 5 + 10 = 15.
  EXPECT_EQ(Slide.FRunTransitionRect, TRect(5, 5, 25, 15));

  // A caption that claims the transition wins over the picture.
  Design(80, 60);
  WithPicture(*pic, 5, 5);
  TSlideCaption* c = AddCaption("Mine", 10, 30);
  c->FTransitionOnCaption = true;
  Run();
  TRect out;
  auto scratch = MakeBitmap(80, 60, Screen);
  DrawCaption(c, scratch->Canvas(), 80, 60, TPoint(80, 60), nullptr, 1, true, nullptr, out);
  EXPECT_EQ(Slide.FRunTransitionRect, out);
}

// For right and down the margin is the space behind the content, and the content shifts until the
// space before it is equal. For left and up the margin is the space already before it, so nothing
// shifts. The size along the axis becomes the content plus two margins but does not drop below the
// original: down needs 30 + 2 * 10 = 50 and stays at 60.
TEST_F(Render, PanLayoutGivesEqualMarginsAlongItsAxis) {
  struct {
    TTEEffectDirection Direction;
    int PicLeft, PicTop;
    int Width, Height;  // of the bitmap afterwards
    int DrawnLeft, DrawnTop;
  } cases[] = {
      // Content 10..50 of 80: margin 30, width 40 + 60, shifted by 20.
      {tedRight, 10, 20, 100, 60, 30, 20},
      // Content 20..50 of 60: margin 10, height 50 (no growth), shifted by -10.
      {tedDown, 10, 20, 80, 60, 10, 10},
      // Height bottom + top = 50 + 20.
      {tedUp, 10, 20, 80, 70, 10, 20},
      // Width right + left = 70 + 30.
      {tedLeft, 30, 20, 100, 60, 30, 20},
  };
  auto pic = CodedPicture(40, 30);
  for (auto& k : cases) {
    Design(80, 60);
    WithPicture(*pic, k.PicLeft, k.PicTop);
    Slide.FTransition->TransitionNumber = NumberOfKind(ttPan);
    Slide.FTransition->Direction = k.Direction;
    TRegion region;
    Run(region.H);
    SCOPED_TRACE(int(k.Direction));
    EXPECT_EQ(Target->Width(), k.Width);
    EXPECT_EQ(Target->Height(), k.Height);
    ExpectCodedAt(k.DrawnLeft, k.DrawnTop, 40, 30);
    EXPECT_TRUE(region.Equals(Bounds(k.DrawnLeft, k.DrawnTop, 40, 30)));
    // The background covers the grown bitmap.
    EXPECT_EQ(Px(*Target, k.Width - 1, k.Height - 1), Back);
  }
}

TEST_F(Render, PanShiftsTheCaptionsWithThePicture) {
  auto pic = CodedPicture(20, 10);
  WithPicture(*pic, 10, 5);
  TSlideCaption* c = AddCaption("Pan", 10, 30);
  TRect before;
  {
    auto scratch = MakeBitmap(80, 60, Screen);
    DrawCaption(c, scratch->Canvas(), 80, 60, TPoint(80, 60), nullptr, 1, true, nullptr, before);
  }
  Slide.FTransition->TransitionNumber = NumberOfKind(ttPan);
  Slide.FTransition->Direction = tedRight;
  TRegion region;
  Run(region.H);
  // Content from x = 10 to the larger of 30 and the caption's right edge.
  const int right = std::max<int>(30, before.Right);
  // If the caption ended at x = 40, the content would span 10 to 40: margin 80 - 40 = 40, shift 40
  // - 10 = 30, and a width of 30 + 2 * 40 = 110. The actual edge depends on the font, hence the
  // computed values.
  const int m = 80 - right, dx = m - 10;
  EXPECT_EQ(Target->Width(), std::max(80, right - 10 + 2 * m));
  ExpectCodedAt(10 + dx, 5, 20, 10);
  TRegion expected;
  // Picture and caption move by the same dx; the caption's rectangle was measured at its old
  // place, before the run.
  HRGN a = CreateRectRgn(10 + dx, 5, 30 + dx, 15), b = CreateRectRgn(before.Left + dx, before.Top, before.Right + dx, before.Bottom);
  CombineRgn(expected.H, a, b, RGN_OR);
  DeleteObject(a);
  DeleteObject(b);
  EXPECT_TRUE(EqualRgn(region.H, expected.H));
}

// Background painting ------------------------------------------------------

TEST(BackgroundPaint, HatchStylesOverTheColour) {
  struct {
    TBrushStyle Style;
    int Hatch;  // -1: none, -2: solid
  } cases[] = {{bsClear, -1}, {bsSolid, -2}, {bsHorizontal, HS_HORIZONTAL}, {bsVertical, HS_VERTICAL},
               {bsFDiagonal, HS_FDIAGONAL}, {bsBDiagonal, HS_BDIAGONAL}, {bsCross, HS_CROSS},
               {bsDiagCross, HS_DIAGCROSS}};
  for (auto& k : cases) {
    TBackground bg;
    bg.Color = clYellow;
    bg.Brush_Style = k.Style;
    auto out = MakeBitmap(16, 16, clWhite);
    bg.Paint(out->Canvas(), 16, 16);

    // The same through GDI directly.
    auto ref = MakeBitmap(16, 16, clYellow);
    HDC dc = ref->Canvas()->Handle();
    RECT all{0, 0, 16, 16};
    if (k.Hatch != -1) {
      HBRUSH br = k.Hatch == -2 ? CreateSolidBrush(0) : CreateHatchBrush(k.Hatch, 0);
      // Without this GDI would fill the gaps between hatch lines with the DC's background colour
      // and hide the yellow underneath.
      SetBkMode(dc, TRANSPARENT);
      FillRect(dc, &all, br);
      DeleteObject(br);
    }
    int black = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The outline is drawn with a pen of the colour.
        bool edge = x == 0 || y == 0 || x == 15 || y == 15;
        ASSERT_EQ(Px(*out, x, y), edge ? clYellow : Px(*ref, x, y)) << int(k.Style) << " at " << x << "," << y;
        black += Px(*out, x, y) == clBlack;
      }
    // Ensures that the hatch really drew something; two plain yellow bitmaps would otherwise pass
    // the comparison.
    if (k.Hatch >= 0) EXPECT_GT(black, 0) << int(k.Style);
  }
}

class TextureFixture : public testing::Test {
 protected:
  void SetUp() override {
    Dir = rendertest::FreshFolder("texture");
    CodedPicture(5, 3)->SaveToFile(Dir + "tex.bmp");
    Bg.Color = clYellow;
    Bg.Use_Texture = true;
    Bg.Texture = Dir + "tex.bmp";
  }
  std::unique_ptr<TBitmap> Paint() {
    // 12 x 7 is no multiple of the 5 x 3 texture, so tiling has to cut tiles at the right and
    // bottom edges: column 11 shows texture column 1, row 6 shows texture row 0.
    auto out = MakeBitmap(12, 7, clWhite);
    Bg.Paint(out->Canvas(), 12, 7);
    return out;
  }
  void ExpectPlain(const TBitmap& b) {
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(Px(b, x, y), clYellow) << x << "," << y;
  }
  std::string Dir;
  TBackground Bg;
};

TEST_F(TextureFixture, TiledFromTheOrigin) {
  auto out = Paint();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(Px(*out, x, y), Code(x % 5, y % 3)) << x << "," << y;
}

TEST_F(TextureFixture, CentredOnce) {
  Bg.Texture_Tiled = false;
  auto out = Paint();
  // At ((12 - 5) div 2, (7 - 3) div 2).
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x) {
      // The halves are rounded down to 3 and 2, so the texture covers columns 3 to 7 and rows 2 to
      // 4.
      bool in = x >= 3 && x < 8 && y >= 2 && y < 5;
      ASSERT_EQ(Px(*out, x, y), in ? Code(x - 3, y - 2) : clYellow) << x << "," << y;
    }
}

TEST_F(TextureFixture, NotForAnOverlaySlideNorWhenUnusable) {
  TSlide overlay(nullptr);
  overlay.Overlay = true;
  Bg.FSlide = &overlay;
  ExpectPlain(*Paint());
  // Detached again, so that the following cases are plain for their own reason and not because of
  // the overlay slide. For the same purpose Use_Texture is switched back on before the bad files
  // are tried.
  Bg.FSlide = nullptr;

  Bg.Use_Texture = false;
  ExpectPlain(*Paint());
  Bg.Use_Texture = true;

  Bg.Texture = Dir + "missing.bmp";
  ExpectPlain(*Paint());
  std::ofstream(Dir + "empty.bmp").close();  // loads as a bitmap without size
  Bg.Texture = Dir + "empty.bmp";
  ExpectPlain(*Paint());
  // Begins with the bitmap signature, so checking the first two bytes is not enough to reject it.
  std::ofstream(Dir + "junk.bmp") << "BM this is not a bitmap at all";
  Bg.Texture = Dir + "junk.bmp";
  ExpectPlain(*Paint());
}

class TiledTexture : public testing::Test {
 protected:
  void SetUp() override { Dir = rendertest::FreshFolder("tiles"); }
  // The background as tile-by-tile drawing makes it.
  std::unique_ptr<TBitmap> TileByTile(const TBitmap& tile, TColor color, int w, int h) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    b->Canvas()->Brush.Color = color;
    b->Canvas()->FillRect(TRect(0, 0, w, h));
    // Tiles start at the origin, and those that overhang the right or bottom edge are clipped by
    // the canvas.
    for (int y = 0; y < h; y += tile.Height())
      for (int x = 0; x < w; x += tile.Width()) b->Canvas()->Draw(x, y, &tile);
    return b;
  }
  std::string Dir;
};

// However small the texture, tiling takes a handful of copies, with the
// pixels of drawing it tile by tile.
TEST_F(TiledTexture, AFewCopiesWithThePixelsOfEveryTile) {
  struct {
    int TileW, TileH;
    TPixelFormat Format;
    int W, H;
  } cases[] = {{1, 1, pf24bit, 300, 200}, {7, 5, pf24bit, 301, 77}, {3, 9, pf8bit, 64, 50},
               {16, 1, pf1bit, 90, 33},   {1, 2, pf4bit, 1, 40},   {40, 30, pf24bit, 25, 20},
               {1, 1, pf24bit, 32767, 3}};
  for (auto& k : cases) {
    TBitmap tile;
    tile.SetPixelFormat(k.Format);
    tile.SetSize(k.TileW, k.TileH);
    for (int y = 0; y < k.TileH; ++y)
      for (int x = 0; x < k.TileW; ++x) tile.Canvas()->SetPixel(x, y, testpics::CodedColor(x * 31, y * 17, 200));
    const std::string file = Dir + "tile.bmp";
    tile.SaveToFile(file);
    TBitmap loaded;
    // The comparison uses the tile as read back from the file. A palette format holds few colours,
    // so the pixels set above may have been replaced by the nearest entries, and the background
    // sees the file too.
    loaded.LoadFromFile(file);

    TBackground bg;
    bg.Color = clYellow;
    bg.Use_Texture = true;
    bg.Texture = file;
    auto out = std::make_unique<TBitmap>();
    out->SetSize(k.W, k.H);
    // Created after the tile was saved and loaded, so that copies made there do not count. The
    // tally is likewise copied before TileByTile draws its many tiles.
    rendertest::TCounting counting;
    bg.Paint(out->Canvas(), k.W, k.H);
    // A 1 x 1 tile over 300 x 200 would take 60,000 copies one by one. Doubling takes 9 steps to
    // pass 300 and 8 to pass 200, which with the two other copies makes 19, well below the limit.
    const rendertest::TWork work = counting.Work();
    // The work bitmap onto the canvas, the texture, and a doubling per power
    // of two in each direction.
    EXPECT_LE(work.Blits, 40) << k.TileW << "x" << k.TileH << " over " << k.W << "x" << k.H;
    auto want = TileByTile(loaded, clYellow, k.W, k.H);
    EXPECT_EQ(testpics::FirstDifference(out.get(), want.get()), "") << k.TileW << "x" << k.TileH << " over " << k.W
                                                                     << "x" << k.H;
  }
}

TEST(IsVideoSlide, OnlyTheVideoExtension) {
  // The extension of the last path part decides, in upper or lower case. A folder called a.avi
  // does not make its photo.bmp a video, and a name without an extension, or no name, is no video
  // either.
  struct {
    const char* Name;
    bool Video;
  } cases[] = {{"c:\\a\\clip.avi", true}, {"CLIP.AVI", true}, {"c:\\a\\photo.jpg", false},
               {"c:\\a\\noext", false},    {"c:\\a\\run.exe", false}, {"", false},
               {"c:\\a.avi\\photo.bmp", false}};
  for (auto& k : cases) {
    TSlide s(nullptr);
    s.FFileName = k.Name;
    EXPECT_EQ(IsVideoSlide(&s), k.Video) << k.Name;
  }
}

}  // namespace
