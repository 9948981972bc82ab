// The cross-fade frame by frame on every kind of display: each step shows
// the blend of the two pictures at the step's level.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "effects/teBlend.h"
#include "effects/teBlndWk.h"
#include "effects/teRender.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/DeviceFormatOverride.h"
#include "tests/support/FrameCheck.h"

using namespace vcl;
using enginetest::Stage;
using testpics::AreaDifference;
using testpics::PixelAt;

namespace {

// A 32-bit picture of random colours.
std::unique_ptr<TBitmap> Noise(int Width, int Height, uint32_t Seed) {
  auto b = testpics::Solid(Width, Height, clBlack);
  std::mt19937 g(Seed);
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b->ScanLine(y));
    // The mask keeps the unused top byte at zero, and the fixed seed gives the same picture on
    // every run.
    for (int x = 0; x < Width; ++x) row[x] = g() & 0xFFFFFF;
  }
  return b;
}

// Plain division rounds towards zero, but the blend needs the floor: -255 gives -1, -256 gives -1
// and -257 gives -2.
int FloorDiv256(int x) { return x >= 0 ? x / 256 : -((-x + 255) / 256); }
// Weighs a by w/256 over b. For a = 0, b = 255 and w = 128 the product is -32640, its floor
// quotient -128, and the result 127.
int Direct(int a, int b, int w) { return b + FloorDiv256((a - b) * w); }

// Every byte of two colours through a channel rule.
template <class F>
TColor PerByte(TColor A, TColor B, F Rule) {
  // Rule has to answer 0..255, since its result is shifted into place without a mask and a larger
  // one would spill into the next channel.
  TColor r = 0;
  for (int s = 0; s < 24; s += 8) r |= static_cast<TColor>(Rule((A >> s) & 0xFF, (B >> s) & 0xFF) << s);
  return r;
}

// 20 pixels wide and 14 high, away from the bitmap's edges so that a pass that ignores the area's
// origin does not match by chance.
const TRect Area = Rect(4, 3, 24, 17);

// One complete run over two fixed noise pictures. The recorded frames outlive the stage, which
// exists only inside the constructor. EXPECT is used there because the ASSERT macros return from
// the function and do not compile in a constructor.
struct BlendRun {
  std::unique_ptr<TBitmap> Old = Noise(40, 30, 11), New = Noise(40, 30, 12);
  testpics::FrameRecorder Rec;
  int Frames = 0;
  explicit BlendRun(TBlendTransition& E) {
    Stage s;
    EXPECT_TRUE(E.Prepare(s.Image, Area));
    // std::ref makes the frames land in Rec itself; passed by value, the recorder would be copied
    // and Rec could stay empty.
    Frames = E.ExecuteToFrames(Old.get(), New.get(), std::ref(Rec), 25);
  }
};

}  // namespace

TEST(Blend, FramesOfATrueColourDisplayFollowTheStepLevel) {
  struct Case {
    const char* Name;
    bool MMX;
  } cases[] = {{"mmx", true}, {"integer", false}};
  for (const Case& c : cases) {
    if (c.MMX && !HasMMX) continue;
    // Declared before the effect, so it is in force when the effect picks its pixel format and is
    // destroyed after it.
    testpics::DeviceFormatOverride cpu(c.MMX);
    TBlendTransition e;
    EXPECT_EQ(e.GetPixelFormat(), DevicePixelFormat() == pf32bit && !c.MMX ? pf24bit : DevicePixelFormat());
    BlendRun r(e);
    ASSERT_EQ(r.Frames, 255) << c.Name;
    ASSERT_EQ(r.Rec.Frames.size(), 255u);
    for (int k = 1; k <= 254; ++k) {
      // The integer pass swaps the pictures above 128 and weighs the old one by 255 - k, so the
      // two paths can differ by one. For 255 over 0 at step 200, the MMX rule gives 51000 / 256 =
      // 199, while the integer rule gives 255 - 55 = 200.
      auto rule = [&](int a, int b) { return c.MMX || k <= 128 ? Direct(a, b, k) : Direct(b, a, 255 - k); };
      ASSERT_EQ(AreaDifference(r.Rec.Frames[k - 1].get(), r.Old.get(), Area,
                               [&](int x, int y) {
                                 return PerByte(PixelAt(r.New.get(), x, y), PixelAt(r.Old.get(), x, y), rule);
                               }),
                "")
          << c.Name << " step " << k;
    }
    // The last frame must be the new picture itself; the formula would not reach it, as 255 over 0
    // at weight 255 gives only 254.
    EXPECT_EQ(AreaDifference(r.Rec.Frames.back().get(), r.Old.get(), Area,
                             [&](int x, int y) { return PixelAt(r.New.get(), x, y); }),
              "");
  }
}

TEST(Blend, IntegerPassSkipsWordsEqualInBothPictures) {
  testpics::DeviceFormatOverride cpu(false);
  TBlendTransition e;
  Stage s;
  ASSERT_TRUE(e.Prepare(s.Image, Area));
  auto oldFull = Noise(40, 30, 21), newFull = Noise(40, 30, 22);
  // The area's top half is the same in both pictures.
  BitBlt(newFull->Canvas()->Handle(), 0, 0, 40, Area.Top + 7, oldFull->Canvas()->Handle(), 0, 0, SRCCOPY);
  testpics::FrameRecorder rec;
  e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25);
  // The copy covers rows 0 to 9, and the area starts at row 3, so 7 of its 14 rows are equal.
  EXPECT_EQ(e.EqualShare, 50);
  ASSERT_EQ(rec.Frames.size(), 255u);
  // Both ends of the fade, a value inside each half, and the two steps around the swap at 128.
  for (int k : {1, 77, 128, 129, 200, 254}) {
    // Equal pixels need no case of their own: with a == b the difference is 0 and the rule answers
    // b at every step, so a skipped word must already hold that colour.
    auto rule = [&](int a, int b) { return k <= 128 ? Direct(a, b, k) : Direct(b, a, 255 - k); };
    EXPECT_EQ(AreaDifference(rec.Frames[k - 1].get(), oldFull.get(), Area,
                             [&](int x, int y) {
                               return PerByte(PixelAt(newFull.get(), x, y), PixelAt(oldFull.get(), x, y), rule);
                             }),
              "")
        << "step " << k;
  }
}

TEST(Blend, HighColourDisplaysFadeInThirtyTwoSteps) {
  struct Case {
    TPixelFormat Pf;
    int GreenBits;
  } cases[] = {{pf16bit, 6}, {pf15bit, 5}};
  for (const Case& c : cases) {
    testpics::DeviceFormatOverride display(16, c.Pf);
    TBlendTransition e;
    ASSERT_EQ(e.GetPixelFormat(), c.Pf);
    BlendRun r(e);
    ASSERT_EQ(r.Frames, 32);
    // The pictures as the pass holds them: the display's format.
    TBitmap old16, new16;
    // The expected values start from pictures already reduced to 15 or 16 bits, because blending
    // the 32-bit originals and reducing afterwards would round differently.
    for (auto [dst, src] : {std::pair{&old16, r.Old.get()}, std::pair{&new16, r.New.get()}}) {
      SetupBitmap(dst, nullptr, 40, 30, c.Pf);
      BitBlt(dst->Canvas()->Handle(), 0, 0, 40, 30, src->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    auto fields = [&](TBitmap* b, int x, int y, int out[3]) {
      uint16_t px = reinterpret_cast<const uint16_t*>(b->ScanLine(y))[x];
      out[0] = px & 31;                                       // blue
      out[1] = (px >> 5) & ((1 << c.GreenBits) - 1);          // green
      // Red begins above green, at bit 11 with 6 green bits and at bit 10 with 5.
      out[2] = (px >> (5 + c.GreenBits)) & 31;                // red
    };
    for (int k : {1, 8, 16, 17, 31}) {
      TBitmap* frame = r.Rec.Frames[k - 1].get();
      for (int y = Area.Top; y < Area.Bottom; ++y)
        for (int x = Area.Left; x < Area.Right; ++x) {
          int a[3], b[3];
          fields(&new16, x, y, a);
          fields(&old16, x, y, b);
          TColor got = PixelAt(frame, x, y);
          // PixelAt answers blue in the high byte and red in the low one. Shifting each 8-bit
          // channel down recovers the field, in the blue, green, red order that the lambda above
          // uses.
          int gotFields[3] = {static_cast<int>((got >> 16) & 0xFF) >> 3,
                              static_cast<int>((got >> 8) & 0xFF) >> (8 - c.GreenBits),
                              static_cast<int>(got & 0xFF) >> 3};
          for (int f = 0; f < 3; ++f)
            ASSERT_EQ(gotFields[f], Direct(a[f], b[f], k * 8)) << "format " << c.Pf << " step " << k << " at " << x
                                                                 << "," << y << " field " << f;
        }
    }
  }
}

TEST(Blend, PaletteDisplayStipplesInSixtyFourSteps) {
  testpics::DeviceFormatOverride display(8, pf8bit);
  TBlendTransition e;
  EXPECT_TRUE(e.WorkOnOldPicture());
  Stage s;
  ASSERT_TRUE(e.Prepare(s.Image, Area));
  auto oldFull = testpics::Solid(40, 30, clWhite), newFull = testpics::Solid(40, 30, clBlack);
  testpics::FrameRecorder rec;
  EXPECT_EQ(e.ExecuteToFrames(oldFull.get(), newFull.get(), std::ref(rec), 25), 64);
  ASSERT_EQ(rec.Frames.size(), 64u);
  int stepOf[8][8];
  // Turns the order table round: entry n - 1 holds the x and y of the cell set at step n, and
  // stepOf answers the step for a cell. It is filled completely only if the 64 entries name 64
  // different cells.
  for (int n = 1; n <= 64; ++n) stepOf[StippleOrder[n - 1][1]][StippleOrder[n - 1][0]] = n;
  for (int k : {1, 2, 17, 32, 63}) {
    // The pattern tiles the area from its top-left corner.
    EXPECT_EQ(AreaDifference(rec.Frames[k - 1].get(), oldFull.get(), Area,
                             [&](int x, int y) {
                               // A cell turns black at its own step and stays so. Cell (4, 4) has
                               // step 1, so after the first step the area's first black pixel is
                               // at (8, 7); its corner (4, 3) is cell (0, 0) and follows at step
                               // 2.
                               return stepOf[(y - Area.Top) % 8][(x - Area.Left) % 8] <= k ? clBlack : clWhite;
                             }),
              "")
        << "step " << k;
  }
  // The pattern bitmap must be gone once the run is over.
  EXPECT_EQ(e.Stipple, nullptr);
}

TEST(Blend, OnScreenRunEndsOnTheNewPicture) {
  Stage s;
  TBlendTransition e;
  e.Milliseconds = 60;
  ASSERT_TRUE(e.Prepare(s.Image, Area));
  auto pic = Noise(40, 30, 31);
  s.Image->Picture()->SetGraphic(pic.get());
  e.Execute();
  enginetest::Pump();
  EXPECT_FALSE(e.Prepared());
  HDC dc = GetDC(s.Wnd());
  // Checks every third pixel in both directions, 35 in all; 10 and 8 shift picture coordinates to
  // those of the window.
  for (int y = Area.Top; y < Area.Bottom; y += 3)
    for (int x = Area.Left; x < Area.Right; x += 3)
      ASSERT_EQ(static_cast<TColor>(GetPixel(dc, 10 + x, 8 + y)), PixelAt(pic.get(), x, y)) << x << "," << y;
  ReleaseDC(s.Wnd(), dc);
}

TEST(Blend, IsAPlainTimedEffectWithoutDirection) {
  TBlendTransition e;
  EXPECT_EQ(e.GetDescription(), "Alpha blend");
  EXPECT_FALSE(e.RenderOldWhenObscured());
  EXPECT_TRUE(e.NeedWorkBitmap());
  EXPECT_EQ(e.AllowedDirections(), DirectionSet({tedNone}));
  // tedDown is outside the allowed set, so the setter has to leave the direction at tedNone.
  e.SetDirection(tedDown);
  EXPECT_EQ(e.Direction(), tedNone);
}
