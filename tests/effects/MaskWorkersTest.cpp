// The mask workers against per-pixel references written with (x, y)
// addressing, in every pixel format they serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "effects/teMskWk.h"
#include "effects/teRender.h"

using namespace vcl;

namespace {

// The grey palette goes with the 8-bit format; the other formats are set up without one.
std::unique_ptr<TBitmap> Blank(int W, int H, TPixelFormat F) {
  auto b = std::make_unique<TBitmap>();
  SetupBitmap(b.get(), F == pf8bit ? CreateGrayPalette() : nullptr, W, H, F);
  return b;
}

void FillRandom(TBitmap* B, std::mt19937& Rng) {
  // Pending GDI drawing must be finished before the pixels are written directly, or it could land
  // on top of the random bytes.
  GdiFlush();
  int row = RowBytesOf(B);
  for (int y = 0; y < B->Height(); ++y)
    for (int i = 0; i < row; ++i) B->ScanLine(y)[i] = static_cast<uint8_t>(Rng());
}

// Returns the rows from the top down, whatever their order in memory, so byte i of row y is found
// at y * row + i.
std::vector<uint8_t> Bytes(TBitmap* B) {
  GdiFlush();
  int row = RowBytesOf(B);
  std::vector<uint8_t> v;
  for (int y = 0; y < B->Height(); ++y) v.insert(v.end(), B->ScanLine(y), B->ScanLine(y) + row);
  return v;
}

// A clear bit is black, and the highest bit is the leftmost pixel: X = 9 tests 0x40 in byte 1. A
// black pixel is one that lets the new picture through.
bool BitBlack(TBitmap* Mask, int X, int Y) { return !(Mask->ScanLine(Y)[X / 8] & (0x80 >> (X % 8))); }

// Right and bottom are exclusive, so a rectangle with equal edges contains nothing.
bool In(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// The pixels a decomposition visits, as (x, y), read from its spans.
std::set<std::pair<int, int>> Visited(int W, int H, int Align, TRect U, TRect N) {
  // Four is room for the largest decomposition: the bands above and below the unchanged rectangle
  // and the pieces to its left and right.
  RowSpan s[4];
  int rowBytes = W;  // pf8bit: one byte a pixel
  int pieces = UpdateSpans(s, W, H, rowBytes, Align, pf8bit, pf8bit, U, N);
  std::set<std::pair<int, int>> out;
  for (int k = 0; k < pieces; ++k) {
    // Offsets count back from the end of the pixel memory, and the run indices are relative to the
    // end of a piece. Adding the two gives a position from the start.
    int end = H * rowBytes - s[k].Offset;  // byte index of the piece's end from the bitmap start
    ForEachRun(s[k], [&](int i, int width) {
      for (int j = i; j < i + width; ++j) {
        int at = end + j;  // bytes from the start of memory (bottom row first)
        // The lowest row in memory is the bottom one. With 48 bytes a row and 12 rows, byte 50 is
        // x = 2 in the second row from the bottom, y = 10.
        out.insert({at % rowBytes, H - 1 - at / rowBytes});
      }
    });
  }
  return out;
}

}  // namespace

TEST(MaskWorkers, SplitUpdateRectChoosesTheKind) {
  struct Case {
    // The update rectangle is widened to the alignment and the unchanged one narrowed. With 8, a
    // right edge of 630 becomes 632, and 10 to 30 becomes 16 to 24, which is still wide enough to
    // be left out. 10 to 14 turns inside out and is dropped.
    int W, Align;
    TPixelFormat F;
    TRect U, N;
    int Kind;
    TRect WantU;
  } cases[] = {
      {640, 8, pf8bit, {0, 0, 640, 10}, {0, 0, 0, 0}, 1, {0, 0, 640, 10}},  // whole rows
      {640, 8, pf8bit, {0, 0, 630, 10}, {0, 0, 0, 0}, 2, {0, 0, 632, 10}},  // one band, widened
      {640, 8, pf8bit, {0, 0, 630, 10}, {5, 2, 6, 4}, 1, {0, 0, 632, 10}},  // narrowed inside out
      {640, 8, pf8bit, {3, 0, 100, 10}, {10, 2, 14, 4}, 2, {0, 0, 104, 10}},  // unchanged narrower than 8
      {640, 8, pf8bit, {3, 0, 100, 10}, {10, 2, 30, 4}, 3, {0, 0, 104, 10}},
      {640, 32, pf1bit, {0, 0, 640, 10}, {40, 2, 100, 4}, 3, {0, 0, 640, 10}},
      {640, 32, pf1bit, {33, 0, 65, 1}, {0, 0, 0, 0}, 2, {32, 0, 96, 1}},
  };
  for (const Case& c : cases) {
    // SplitUpdateRect changes both rectangles in place, so it works on copies and the case keeps
    // its input for the message.
    TRect u = c.U, n = c.N;
    EXPECT_EQ(SplitUpdateRect(c.W, 0, c.Align, u, n, c.F), c.Kind) << c.U.Right << "," << c.N.Left;
    EXPECT_EQ(u, c.WantU);
  }
}

TEST(MaskWorkers, SpansVisitExactlyTheUpdateAreaLessTheUnchangedOne) {
  const int W = 48, H = 12;
  struct Case {
    // The last case checks both roundings together: 4 to 44 widens to 0 to 48, and 10 to 37
    // narrows to 16 to 32.
    TRect U, N;
  } cases[] = {
      {{0, 0, 48, 12}, {0, 0, 0, 0}},   // kind 1
      {{9, 2, 30, 7}, {0, 0, 0, 0}},    // kind 2
      {{0, 0, 48, 12}, {8, 3, 40, 9}},  // kind 3
      {{0, 3, 48, 12}, {8, 3, 40, 9}},  // empty top band
      {{0, 0, 48, 9}, {8, 3, 40, 9}},   // empty bottom band
      {{4, 1, 44, 11}, {10, 4, 37, 6}},  // widened update, narrowed unchanged
  };
  for (const Case& c : cases) {
    // What must be visited: U widened to 8, less N narrowed to 8.
    TRect u = c.U, n = c.N;
    SplitUpdateRect(W, 0, 8, u, n, pf8bit);
    std::set<std::pair<int, int>> want;
    // When the update spans the full width and nothing is left out, whole rows are expected.
    // Otherwise the widened columns count.
    bool wholeRows = u.Left == 0 && u.Right == W && n.Right <= n.Left;
    for (int y = c.U.Top; y < c.U.Bottom; ++y)
      for (int x = wholeRows ? 0 : u.Left; x < (wholeRows ? W : u.Right); ++x)
        if (!(n.Right > n.Left && In(n, x, y))) want.insert({x, y});
    EXPECT_EQ(Visited(W, H, 8, c.U, c.N), want) << c.U.Left << "," << c.U.Top << " less " << c.N.Left;
  }
  RowSpan s[4];
  // Both rectangles start at row 3, so the band above has no rows. It must come out with a count
  // of 0 and not with a negative or stale one.
  CalcRectSpans(3, s, W, Rect(0, 3, 48, 12), Rect(8, 3, 40, 9), pf8bit);
  EXPECT_EQ(s[0].Count, 0) << "the band above an unchanged rectangle at the top is empty";
}

TEST(MaskWorkers, CopyThroughMaskInEveryFormat) {
  const int W = 64, H = 9;
  std::mt19937 rng(7);
  for (TPixelFormat f : {pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    auto work = Blank(W, H, f), pic = Blank(W, H, f), mask = Blank(W, H, pf1bit);
    FillRandom(work.get(), rng);
    FillRandom(pic.get(), rng);
    FillRandom(mask.get(), rng);
    // Whole white and whole black bytes too.
    mask->ScanLine(2)[1] = 0xFF;
    // Set bytes mean no pixel copied and clear bytes mean eight copied, so row 2 has both extremes
    // side by side at pixels 8 to 15 and 16 to 23.
    mask->ScanLine(2)[2] = 0x00;
    mask->ScanLine(3)[3] = 0x40;  // 01xxxxxx: only pixel 24's nibble in pf4bit
    // Taken before the copy, because pixels that are not copied have to keep exactly these values.
    std::vector<uint8_t> before = Bytes(work.get());
    TRect u = Rect(5, 1, 50, 8), n = Rect(17, 3, 40, 6);
    CopyThroughMask(PixelsEnd(work.get()), PixelsEnd(pic.get()), PixelsEnd(mask.get()), W, RowBytesOf(work.get()),
                    RowBytesOf(mask.get()), H, f, u, n);
    // Processed: U widened to 8 (0..56), less N narrowed to 8 (24..40).
    TRect wu = Rect(0, 1, 56, 8), wn = Rect(24, 3, 40, 6);
    // The reference works pixel by pixel over the whole bitmap, so a write outside the processed
    // area counts as bad too.
    int bits = PixelFormatBits(f), row = RowBytesOf(work.get());
    int bad = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        bool copied = In(wu, x, y) && !In(wn, x, y) && BitBlack(mask.get(), x, y);
        const uint8_t* old = &before[static_cast<size_t>(y * row)];
        const uint8_t* got = work->ScanLine(y);
        const uint8_t* src = copied ? pic->ScanLine(y) : old;
        if (bits == 4) {
          // Two pixels share a byte in the 4-bit format, with the even one in the high half. Each
          // is compared through its own mask, so that its neighbour cannot hide or cause a
          // difference.
          uint8_t m = (x % 2) ? 0x0F : 0xF0;
          if ((got[x / 2] & m) != (src[x / 2] & m)) ++bad;
        } else {
          // 15-bit pixels take two bytes, while 15 / 8 would give one.
          int b = bits == 15 ? 2 : bits / 8;
          if (std::memcmp(got + x * b, src + x * b, static_cast<size_t>(b)) != 0) ++bad;
        }
      }
    EXPECT_EQ(bad, 0) << "format " << bits;
  }
}

TEST(MaskWorkers, InvertAndCombineWordByWord) {
  const int W = 96, H = 5;
  std::mt19937 rng(11);
  auto mask = Blank(W, H, pf1bit), prev = Blank(W, H, pf1bit);
  FillRandom(mask.get(), rng);
  FillRandom(prev.get(), rng);
  std::vector<uint8_t> m0 = Bytes(mask.get()), p0 = Bytes(prev.get());

  // The count is in 32-bit words and negative, since the worker starts at the end of the memory.
  // 96 pixels are 12 bytes a row, so 5 rows make -15.
  InvertMask(PixelsEnd(mask.get()), -(RowBytesOf(mask.get()) * H / 4));
  std::vector<uint8_t> inv = Bytes(mask.get());
  for (size_t i = 0; i < inv.size(); ++i) ASSERT_EQ(inv[i], static_cast<uint8_t>(~m0[i]));
  // Inverting twice restores the mask, so the copy in m0 is valid again as the input of the next
  // part.
  InvertMask(PixelsEnd(mask.get()), -(RowBytesOf(mask.get()) * H / 4));

  // U (widened to words: 32..96) less N (narrowed: 64..64, nothing left).
  CombineMasks(mask.get(), prev.get(), RowBytesOf(mask.get()), Rect(40, 1, 90, 4), Rect(50, 2, 80, 3));
  int row = RowBytesOf(mask.get());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      size_t at = static_cast<size_t>(y * row + x / 8);
      bool m = m0[at] & (0x80 >> (x % 8)), p = p0[at] & (0x80 >> (x % 8));
      // The widened area ends at 96, the width of the bitmap, so no upper limit for x is needed.
      bool inside = x >= 32 && y >= 1 && y < 4;
      // A set bit is white. A pixel black in both masks was revealed before: it turns white in the
      // mask and stays black in the previous one. A pixel black in the mask alone stays black and
      // becomes black in the previous one too.
      bool wantM = inside ? (m || !p) : m;  // black only where newly revealed
      bool wantP = inside ? (p && m) : p;   // black wherever revealed
      ASSERT_EQ(!BitBlack(mask.get(), x, y), wantM) << x << "," << y;
      ASSERT_EQ(!BitBlack(prev.get(), x, y), wantP) << x << "," << y;
    }
}

TEST(MaskWorkers, GreyPaletteAndFading) {
  HPALETTE pal = CreateGrayPalette();
  PALETTEENTRY e[256];
  ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(e[i].peRed, i);
    ASSERT_EQ(e[i].peGreen, i);
    ASSERT_EQ(e[i].peBlue, i);
    ASSERT_EQ(e[i].peFlags, 0);
  }
  // The palette was created for this test alone, so it is deleted here.
  DeleteObject(pal);

  const int W = 16, H = 2;
  auto grey = Blank(W, H, pf8bit), prev = Blank(W, H, pf8bit);
  const uint8_t values[] = {19, 236, 255, 0, 31, 32, 100, 254};
  // The same values go into the grey mask's first row and the previous mask's second row, so one
  // table of faded values serves both workers.
  for (int x = 0; x < 8; ++x) grey->ScanLine(0)[x] = prev->ScanLine(1)[x] = values[x];
  for (int x = 8; x < 16; ++x) grey->ScanLine(0)[x] = 200;  // outside the area
  FadeGreyMask(PixelsEnd(grey.get()), W, W, H, 31, Rect(0, 0, 8, 1), TRect());
  // 31 is taken off and the result stops at 0: 236 gives 205, 32 gives 1 and 19 gives 0. 255 is
  // the exception and stays, as it marks a pixel whose fading has not begun.
  const uint8_t faded[] = {0, 205, 255, 0, 0, 1, 69, 223};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(grey->ScanLine(0)[x], faded[x]) << values[x];
  EXPECT_EQ(grey->ScanLine(0)[8], 200);

  // 77 can be none of the faded values, so it shows where the worker leaves the target alone. That
  // is expected where the previous mask holds 255.
  for (int x = 0; x < 8; ++x) grey->ScanLine(1)[x] = 77;
  FadeFromPrevGreyMask(PixelsEnd(grey.get()), PixelsEnd(prev.get()), W, W, H, 31, Rect(0, 1, 8, 2), TRect());
  for (int x = 0; x < 8; ++x) EXPECT_EQ(grey->ScanLine(1)[x], values[x] == 255 ? 77 : faded[x]) << values[x];
}

TEST(MaskWorkers, WideFadesKeepEveryByteOfTheFormula) {
  // Rows of an odd area above 64 pixels (bitmaps 136 wide), runs cut by an
  // unchanged rectangle, every value and every fade; the 16-byte loop and
  // the byte loop alike.
  const int W = 136, H = 9;
  const TRect u = Rect(3, 1, 133, 9), n = Rect(21, 3, 97, 6);
  std::mt19937 rng(5);
  auto grey = Blank(W, H, pf8bit), prev = Blank(W, H, pf8bit);
  const bool saved = HasSSE2;
  for (bool wide : {true, false}) {
    // The flag selects the loop. It is combined with the saved value so that the 16-byte loop is
    // never forced on a processor without SSE2.
    HasSSE2 = wide && saved;
    for (int x : {0, 1, 2, 31, 127, 200, 253, 255}) {
      FillRandom(grey.get(), rng);
      FillRandom(prev.get(), rng);
      // 255 and the values around X often, where the rules turn.
      for (TBitmap* b : {grey.get(), prev.get()})
        for (int y = 0; y < H; ++y)
          for (int i = 0; i < W; i += 3) b->ScanLine(y)[i] = static_cast<uint8_t>(i % 2 ? 255 : std::min(x + i % 5 - 2, 255));
      std::vector<uint8_t> g0 = Bytes(grey.get()), p0 = Bytes(prev.get());
      FadeGreyMask(PixelsEnd(grey.get()), W, W, H, x, u, n);
      std::vector<uint8_t> g1 = Bytes(grey.get());
      // Runs on the result of the first fade, so a pixel that it skips is expected to hold the
      // first fade's value and not the original one.
      FadeFromPrevGreyMask(PixelsEnd(grey.get()), PixelsEnd(prev.get()), W, W, H, x, u, n);
      std::vector<uint8_t> g2 = Bytes(grey.get());
      for (int y = 0; y < H; ++y)
        for (int px = 0; px < W; ++px) {
          // The update area widened and the unchanged one narrowed to 8 pixels.
          const bool inArea = px >= 0 && px < 136 && y >= u.Top && y < u.Bottom && !(px >= 24 && px < 96 && y >= n.Top && y < n.Bottom);
          const size_t at = static_cast<size_t>(y) * W + px;
          auto fade = [x](int v) { return v == 255 ? 255 : std::max(v - x, 0); };
          const int want1 = inArea ? fade(g0[at]) : g0[at];
          const int want2 = inArea && p0[at] != 255 ? fade(p0[at]) : want1;
          ASSERT_EQ(g1[at], want1) << "fade " << x << " at " << px << "," << y << (wide ? " wide" : "");
          ASSERT_EQ(g2[at], want2) << "fade from previous " << x << " at " << px << "," << y << (wide ? " wide" : "");
        }
    }
  }
  HasSSE2 = saved;
}

namespace {

// b + floor((a - b) * w / 256) per byte.
uint8_t Mix(int a, int b, int w) {
  // Division in C++ rounds towards zero, so negative values are turned round to get the floor.
  // Mix(0, 1, 1) has d = -1 and q = -1 and gives 0, where plain division would leave 1. Weight 256
  // gives a exactly and weight 0 gives b.
  int d = (a - b) * w;
  int q = d >= 0 ? d / 256 : -((-d + 255) / 256);
  return static_cast<uint8_t>(b + q);
}

std::vector<TBlendVariant> Variants() {
  // The scalar variant comes first and is present on any processor, which makes results[0] the
  // reference for the others. The rest is added by what the processor reports.
  std::vector<TBlendVariant> v{TBlendVariant::Scalar};
  if (HasMMX) v.push_back(TBlendVariant::MMX);
  if (HasMMX && HasMMXExtensions) v.push_back(TBlendVariant::MMXExtensions);
  if (HasMMX && HasSSE2) v.push_back(TBlendVariant::SSE2);
  return v;
}

// Filled from the seed in a fixed order, so two fixtures with one seed hold equal bytes. That is
// what allows the results of different variants to be compared directly.
struct BlendFixture {
  static constexpr int W = 40, H = 6;
  std::unique_ptr<TBitmap> Work = Blank(W, H, pf32bit), Old = Blank(W, H, pf32bit), New = Blank(W, H, pf32bit),
                           Grey = Blank(W, H, pf8bit);
  explicit BlendFixture(unsigned Seed) {
    std::mt19937 rng(Seed);
    FillRandom(Work.get(), rng);
    FillRandom(Old.get(), rng);
    FillRandom(New.get(), rng);
    FillRandom(Grey.get(), rng);
    // The values at the ends of the scale.
    Grey->ScanLine(0)[0] = 0;
    Grey->ScanLine(0)[1] = 1;
    Grey->ScanLine(0)[2] = 255;
    Grey->ScanLine(0)[3] = 254;
  }
};

}  // namespace

TEST(MaskWorkers, SmoothBlendVariantsGiveTheFormulaBytes) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::vector<std::vector<uint8_t>> results;
    for (TBlendVariant v : Variants()) {
      BlendFixture f(seed);
      std::vector<uint8_t> before = Bytes(f.Work.get());
      TBlendProc p = CreateSmoothBlendProc(v);
      // The unchanged rectangle lies on multiples of 8, so no rounding comes between it and the
      // check with In below.
      TRect u = Rect(0, 0, 40, 6), n = Rect(8, 2, 32, 4);
      // The new picture goes in before the old one here, while BandBlendRect takes the old one
      // first. Swapping them would reverse the fade.
      SmoothBlendRect(p, PixelsEnd(f.Work.get()), PixelsEnd(f.New.get()), PixelsEnd(f.Old.get()),
                      PixelsEnd(f.Grey.get()), RowBytesOf(f.Work.get()), RowBytesOf(f.Grey.get()), f.W, f.H, u, n);
      for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x) {
          int m = f.Grey->ScanLine(y)[x];
          // The grey value is stretched so that 255 weighs 256 / 256 and gives the old picture
          // without loss. 0 stays 0, and 1 becomes 2.
          int w = m == 0 ? 0 : m + 1;
          for (int c = 0; c < 4; ++c) {
            uint8_t want = In(n, x, y) ? before[static_cast<size_t>(y * f.W * 4 + x * 4 + c)]
                                       : Mix(f.Old->ScanLine(y)[4 * x + c], f.New->ScanLine(y)[4 * x + c], w);
            ASSERT_EQ(f.Work->ScanLine(y)[4 * x + c], want)
                << "variant " << int(v) << " at " << x << "," << y << " grey " << m;
          }
        }
      // 0 is the new picture, 255 the old one, exactly.
      EXPECT_EQ(std::memcmp(f.Work->ScanLine(0), f.New->ScanLine(0), 4), 0);
      EXPECT_EQ(std::memcmp(f.Work->ScanLine(0) + 8, f.Old->ScanLine(0) + 8, 4), 0);
      results.push_back(Bytes(f.Work.get()));
    }
    for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]) << "variant " << i;
  }
  EXPECT_EQ(Mix(255, 0, 2), 1) << "grey 1 weighs the old picture 2/256";
}

TEST(MaskWorkers, BandBlendVariantsGiveTheFormulaBytes) {
  struct Case {
    int Band, Level;
  } cases[] = {{8, 0}, {8, 100}, {16, -40}, {32, 250}, {64, -255}, {128, 3}, {4, 17}};
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> results;
    for (TBlendVariant v : Variants()) {
      BlendFixture f(static_cast<unsigned>(c.Band * 1000 + c.Level + 500));
      // A level from 0 up is subtracted from the grey value and a negative one is added to it.
      // Both procedures are handed over, and the level decides which formula applies.
      TBlendProc sub = CreateBandBlendProc(c.Band, false, v);
      TBlendProc add = CreateBandBlendProc(c.Band, true, v);
      BandBlendRect(sub, add, PixelsEnd(f.Work.get()), PixelsEnd(f.Old.get()), PixelsEnd(f.New.get()),
                    PixelsEnd(f.Grey.get()), RowBytesOf(f.Work.get()), RowBytesOf(f.Grey.get()), f.W, f.H, c.Level,
                    Rect(0, 0, f.W, f.H), TRect());
      int shift = 0;
      while ((1 << (8 - shift)) > c.Band) ++shift;
      for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x) {
          int m = f.Grey->ScanLine(y)[x];
          // With band 8 and level 100, grey 104 gives 4, and 4 << 5 = 128 is an even mix. A
          // negative level can pass the byte range, so the sum is held at 255 before the band
          // limits it.
          int t = c.Level >= 0 ? std::min(std::max(m - c.Level, 0), c.Band) : std::min(std::min(m - c.Level, 255), c.Band);
          for (int k = 0; k < 4; ++k)
            ASSERT_EQ(f.Work->ScanLine(y)[4 * x + k],
                      Mix(f.Old->ScanLine(y)[4 * x + k], f.New->ScanLine(y)[4 * x + k], t << shift))
                << "band " << c.Band << " level " << c.Level << " variant " << int(v);
        }
      results.push_back(Bytes(f.Work.get()));
    }
    for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]);
  }
}

TEST(MaskWorkers, BlendVariantsAgreeOnWideRows) {
  // Bitmaps 136 pixels wide (an odd area above 64), an update area cut by an
  // unchanged rectangle: every variant gives the scalar bytes, smooth and band.
  const int W = 136, H = 9;
  const TRect u = Rect(3, 1, 133, 9), n = Rect(21, 3, 97, 6);
  struct Case {
    int Band, Level;  // band 0: the smooth blend
  } cases[] = {{0, 0}, {8, 0}, {16, 77}, {128, -200}, {4, 255}};
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> results;
    for (TBlendVariant v : Variants()) {
      // The generator starts again for each variant, so all of them blend the same pictures.
      std::mt19937 rng(static_cast<unsigned>(c.Band * 7 + c.Level + 300));
      auto work = Blank(W, H, pf32bit), a = Blank(W, H, pf32bit), b = Blank(W, H, pf32bit), grey = Blank(W, H, pf8bit);
      for (TBitmap* x : {work.get(), a.get(), b.get(), grey.get()}) FillRandom(x, rng);
      for (int y = 0; y < H; ++y)
        for (int i = 0; i < W; i += 5) grey->ScanLine(y)[i] = static_cast<uint8_t>(i % 2 ? 255 : i % 3);
      if (c.Band == 0) {
        TBlendProc p = CreateSmoothBlendProc(v);
        // a plays the old picture and b the new one in both branches; the order differs because
        // the two functions take them differently.
        SmoothBlendRect(p, PixelsEnd(work.get()), PixelsEnd(b.get()), PixelsEnd(a.get()), PixelsEnd(grey.get()),
                        RowBytesOf(work.get()), RowBytesOf(grey.get()), W, H, u, n);
      } else {
        TBlendProc sub = CreateBandBlendProc(c.Band, false, v);
        TBlendProc add = CreateBandBlendProc(c.Band, true, v);
        BandBlendRect(sub, add, PixelsEnd(work.get()), PixelsEnd(a.get()), PixelsEnd(b.get()), PixelsEnd(grey.get()),
                      RowBytesOf(work.get()), RowBytesOf(grey.get()), W, H, c.Level, u, n);
      }
      results.push_back(Bytes(work.get()));
    }
    ASSERT_GE(results.size(), 1u);
    // The formula itself is not checked again here. Agreement with the scalar bytes is enough on
    // rows of this width.
    for (size_t i = 1; i < results.size(); ++i)
      EXPECT_EQ(results[i], results[0]) << "band " << c.Band << " level " << c.Level << " variant " << i;
  }
}

TEST(MaskWorkers, CopyThroughLevelMaskTakesTheRange) {
  const uint8_t mask[8] = {0, 10, 11, 20, 21, 255, 15, 9};
  for (TPixelFormat f : {pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    int bits = PixelFormatBits(f);
    std::vector<uint8_t> dst(40, 0xAA), src(40, 0x55);
    // Eight pixels fill as many bytes as a pixel has bits, from 4 to 32, so the 40-byte buffers
    // always keep at least 8 bytes behind the run.
    int bytes = bits * 8 / 8;
    // All three pointers stand just past the run, as the worker counts up to them. Both limits
    // belong to the range, so 10, 11, 20 and 15 are copied while 9 and 21 are not.
    CopyThroughLevelMask(dst.data() + bytes, src.data() + bytes, mask + 8, 8, 10, 20, f);
    for (int i = 0; i < 8; ++i) {
      bool in = mask[i] >= 10 && mask[i] <= 20;
      if (bits == 4) {
        uint8_t m = (i % 2) ? 0x0F : 0xF0;
        EXPECT_EQ(dst[static_cast<size_t>(i / 2)] & m, (in ? 0x55 : 0xAA) & m) << i;
      } else {
        EXPECT_EQ(dst[static_cast<size_t>(i * bits / 8)], in ? 0x55 : 0xAA) << bits << " " << i;
      }
    }
    EXPECT_EQ(dst[static_cast<size_t>(bytes)], 0xAA) << "nothing past the end";
  }
  // Long runs (rows of an odd width above 64, not a multiple of 16 pixels)
  // with ranges of one level, a band, all and none, the 16-byte test and the
  // byte test alike.
  const int count = 133 * 7;
  std::mt19937 rng(9);
  std::vector<uint8_t> levels(count);
  for (auto& m : levels) m = static_cast<uint8_t>(rng());
  const bool saved = HasSSE2;
  struct Range {
    int Lo, Hi;
  } ranges[] = {{0, 0}, {255, 255}, {77, 77}, {100, 163}, {0, 255}, {-5, 300}, {30, 29}, {256, 400}};
  for (bool wide : {true, false}) {
    HasSSE2 = wide && saved;
    for (const Range& r : ranges)
      for (TPixelFormat f : {pf8bit, pf16bit, pf24bit, pf32bit}) {
        const int bpp = PixelFormatBits(f) / 8;
        // The 8 extra bytes behind the last pixel stay 0xAA unless the worker runs past the end.
        std::vector<uint8_t> src(static_cast<size_t>(count) * bpp + 8), dst(src.size(), 0xAA);
        // The lowest bit is set and 0xAA is even, so a copied byte can never be taken for an
        // untouched one.
        for (auto& b : src) b = static_cast<uint8_t>(rng() | 1);  // never 0xAA
        CopyThroughLevelMask(dst.data() + count * bpp, src.data() + count * bpp, levels.data() + count, count, r.Lo,
                             r.Hi, f);
        for (int i = 0; i < count; ++i) {
          const bool in = levels[static_cast<size_t>(i)] >= r.Lo && levels[static_cast<size_t>(i)] <= r.Hi;
          for (int k = 0; k < bpp; ++k) {
            const size_t at = static_cast<size_t>(i) * bpp + k;
            ASSERT_EQ(dst[at], in ? src[at] : 0xAA)
                << "range " << r.Lo << ".." << r.Hi << " format " << bpp << " pixel " << i << (wide ? " wide" : "");
          }
        }
        ASSERT_EQ(dst[static_cast<size_t>(count) * bpp], 0xAA) << "nothing past the end";
      }
  }
  HasSSE2 = saved;
}
