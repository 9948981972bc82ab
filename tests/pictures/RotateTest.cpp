/*
 * Three rotations each turn a bitmap in place, and these tests read the result back pixel by
 * pixel. Two tests use pictures whose colours encode column and row, so a wrong mapping shows up
 * as a wrong colour. The third uses a single black corner on white, which survives conversion to
 * and from formats with few colours. Sizes are asserted before pixels are read, since a quarter
 * turn swaps width and height and a wrong size would put the coordinates out of range.
 */
#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "player/RotateBitmapUnit.h"

using namespace vcl;
using namespace fixtures;

namespace {
// Each pixel names its own column and row.
TRGB Coded(int x, int y) { return {40 * x + 10, 60 * y + 20, 99}; }
}  // namespace

TEST(Rotate, QuarterTurnsOfA3x2Bitmap) {
  // From runs backwards, from target to source. For RotateBitmap90 the target pixel (1, 0) gives
  // (0, 1 - 1) = (0, 0), so the top left pixel moves to the top right.
  struct Case {
    void (*Rotate)(TBitmap*);
    int W, H;
    // The source pixel that lands at target column x, row y.
    std::pair<int, int> (*From)(int x, int y);
  } cases[] = {
      {RotateBitmap90, 2, 3, [](int x, int y) { return std::pair{y, 1 - x}; }},
      {RotateBitmap270, 2, 3, [](int x, int y) { return std::pair{2 - y, x}; }},
      {RotateBitmap180, 3, 2, [](int x, int y) { return std::pair{2 - x, 1 - y}; }},
  };
  for (const Case& c : cases) {
    TBitmap b;
    FillBitmap(b, 3, 2, Coded);
    c.Rotate(&b);
    ASSERT_EQ(b.Width(), c.W);
    ASSERT_EQ(b.Height(), c.H);
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) {
        auto [sx, sy] = c.From(x, y);
        EXPECT_EQ(At24(&b, x, y), Coded(sx, sy)) << x << "," << y;
      }
  }
}

// Reusing the first turn's result as input also checks that the 3x5 bitmap left by one quarter
// turn can be turned again.
TEST(Rotate, TwiceBy90EqualsOnceBy180) {
  TBitmap a, b;
  FillBitmap(a, 5, 3, Coded);
  FillBitmap(b, 5, 3, Coded);
  RotateBitmap90(&a);
  RotateBitmap90(&a);
  RotateBitmap180(&b);
  ASSERT_EQ(a.Width(), 5);
  ASSERT_EQ(a.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At24(&a, x, y), At24(&b, x, y));
}

TEST(Rotate, OtherPixelFormatsTurnAsTwentyFourBit) {
  for (TPixelFormat pf : {pf32bit, pf16bit, pf8bit, pf1bit}) {
    for (void (*rotate)(TBitmap*) : {RotateBitmap90, RotateBitmap180, RotateBitmap270}) {
      TBitmap b;
      // Black and white only, so every format holds the colours exactly.
      FillBitmap(b, 7, 3, [](int x, int y) { return x == 0 && y == 0 ? TRGB{0, 0, 0} : TRGB{255, 255, 255}; });
      b.SetPixelFormat(pf);
      rotate(&b);
      EXPECT_EQ(b.PixelFormat(), pf24bit);
      // A quarter turn makes the 7x3 picture 3x7, so its last column is 2 and its last row is 6.
      // The half turn keeps 7x3, with the last column 6 and the last row 2.
      bool quarter = rotate != RotateBitmap180;
      ASSERT_EQ(b.Width(), quarter ? 3 : 7);
      // The black corner pixel lands at the turned corner.
      int bx = rotate == RotateBitmap90 ? 2 : rotate == RotateBitmap180 ? 6 : 0;
      int by = rotate == RotateBitmap90 ? 0 : rotate == RotateBitmap180 ? 2 : 6;
      EXPECT_EQ(At24(&b, bx, by), (TRGB{0, 0, 0})) << static_cast<int>(pf);
      // Any pixel away from the black corner must stay white. Column 1 is used for the narrow
      // result because column 3 would lie outside its width of 3.
      EXPECT_EQ(At24(&b, quarter ? 1 : 3, 1), (TRGB{255, 255, 255}));
    }
  }
}
