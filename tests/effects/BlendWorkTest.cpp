// The blend routines on raw buffers: the per-channel formulas of every path,
// the MMX loop against its scalar twin, the skipping of equal words, and the
// stipple pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "effects/teBlndWk.h"
#include "effects/teRender.h"
#include "tests/support/CodedPictures.h"

using namespace vcl;

namespace {

// floor(x / 256) for any sign, written apart from the code under test.
int FloorDiv256(int x) { return x >= 0 ? x / 256 : -((-x + 255) / 256); }
int Direct(int a, int b, int w) { return b + FloorDiv256((a - b) * w); }
// The integer path's channel: roles swap above half, complementary weight.
int Generated(int a, int b, int w, int complement) {
  return w <= 128 ? Direct(a, b, w) : Direct(b, a, complement - w);
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(g());
  return v;
}

uint32_t Word(const std::vector<uint8_t>& v, size_t i) {
  uint32_t w;
  std::memcpy(&w, v.data() + i * 4, 4);
  return w;
}

}  // namespace

TEST(BlendWork, EdgeLevelsOfEachPath) {
  struct Case {
    const char* Name;
    uint8_t A, B;
    int Level;
    bool Mmx;
    uint8_t Want;
  } cases[] = {
      {"black into white at half", 0, 255, 128, true, 127},
      {"black into white at half, integer", 0, 255, 128, false, 127},
      {"black into white at 1", 0, 255, 1, true, 254},
      {"black into white at 1, integer", 0, 255, 1, false, 254},
      {"white into black at 200", 255, 0, 200, true, 199},
      {"white into black at 200, integer", 255, 0, 200, false, 200},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> a(16, c.A), b(16, c.B), d(16, 0x5A);
    if (c.Mmx)
      BlendPicturesMMX(d.data(), a.data(), b.data(), 16, c.Level);
    else
      BlendPicturesGenerated(d.data(), a.data(), b.data(), pf32bit, 16, c.Level, 0);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(d[i], c.Want) << c.Name << " byte " << i;
  }
}

TEST(BlendWork, MmxLoopGivesTheBytesOfItsScalarTwin) {
  if (!HasMMX) GTEST_SKIP() << "no MMX on this processor";
  // Two cache blocks, some 8-byte units and a last 4-byte word.
  const int size = 2 * 4096 + 5 * 8 + 4;
  auto a = RandomBytes(size + 4, 1), b = RandomBytes(size + 4, 2);
  // Extreme bytes too, where the products are largest.
  for (int i = 0; i < 64; ++i) {
    a[i] = (i & 1) ? 255 : 0;
    b[i] = (i & 2) ? 255 : 0;
  }
  for (bool stream : {false, true}) {
    bool saved = HasMMXExtensions;
    HasMMXExtensions = stream && saved;
    for (int level = 0; level <= 255; ++level) {
      std::vector<uint8_t> simd(size + 4, 0xEE), twin(size + 4, 0xEE);
      BlendBytesMMX(simd.data(), a.data(), b.data(), size, level);
      BlendBytesScalar(twin.data(), a.data(), b.data(), size, level);
      ASSERT_EQ(simd, twin) << "level " << level;
      ASSERT_EQ(simd[size], 0xEE) << "wrote past the buffer";
    }
    HasMMXExtensions = saved;
  }
}

TEST(BlendWork, Sse2LoopGivesTheBytesOfItsScalarTwin) {
  if (!HasSSE2) GTEST_SKIP() << "no SSE2 on this processor";
  // Sizes around the 16- and 8-byte units and odd widths of 32-bit rows
  // above 64 pixels, each with the three buffers at every alignment.
  const int sizes[] = {0, 4, 8, 12, 16, 20, 24, 28, 36, 44, 60, 65 * 4, 67 * 4 * 3, 2 * 4096 + 5 * 8 + 4, 9 * 4096 + 4};
  const int maxSize = 9 * 4096 + 4;
  auto a = RandomBytes(maxSize + 64, 3), b = RandomBytes(maxSize + 64, 4);
  for (int i = 0; i < 64; ++i) {
    a[i] = (i & 1) ? 255 : 0;
    b[i] = (i & 2) ? 255 : 0;
  }
  std::vector<uint8_t> simd(maxSize + 64), twin(maxSize + 64);
  for (int size : sizes)
    for (int align = 0; align < 16; ++align) {
      // The destination, A and B each at a different offset from 16 bytes.
      const int od = align, oa = (align * 5 + 3) % 16, ob = (align * 11 + 7) % 16;
      for (int level : {0, 1, 77, 127, 128, 129, 200, 254, 255}) {
        std::fill(simd.begin(), simd.end(), 0xEE);
        std::fill(twin.begin(), twin.end(), 0xEE);
        BlendBytesSSE2(simd.data() + od, a.data() + oa, b.data() + ob, size, level);
        BlendBytesScalar(twin.data() + od, a.data() + oa, b.data() + ob, size, level);
        ASSERT_EQ(simd, twin) << "size " << size << " offsets " << od << "/" << oa << "/" << ob << " level " << level;
      }
    }
  // Every level over one size that leaves a last 8-byte unit and a word.
  const int size = 2 * 4096 + 5 * 8 + 4;
  for (int level = 0; level <= 255; ++level) {
    std::fill(simd.begin(), simd.end(), 0xEE);
    std::fill(twin.begin(), twin.end(), 0xEE);
    BlendBytesSSE2(simd.data(), a.data(), b.data(), size, level);
    BlendBytesScalar(twin.data(), a.data(), b.data(), size, level);
    ASSERT_EQ(simd, twin) << "level " << level;
  }
}

TEST(BlendWork, EveryByteFollowsTheFormulaAtEveryLevel) {
  // All 65536 pairs of bytes, at every level, for both byte paths.
  std::vector<uint8_t> a(65536), b(65536), d(65536);
  for (int i = 0; i < 65536; ++i) {
    a[i] = static_cast<uint8_t>(i >> 8);
    b[i] = static_cast<uint8_t>(i);
  }
  auto firstWrong = [&](auto want) {
    for (int i = 0; i < 65536; ++i)
      if (d[i] != want(a[i], b[i])) return i;
    return -1;
  };
  for (int level = 1; level <= 254; ++level) {
    BlendPicturesMMX(d.data(), a.data(), b.data(), 65536, level);
    ASSERT_EQ(firstWrong([&](int x, int y) { return Direct(x, y, level); }), -1) << "mmx level " << level;
    BlendPicturesGenerated(d.data(), a.data(), b.data(), pf24bit, 65536, level, 0);
    ASSERT_EQ(firstWrong([&](int x, int y) { return Generated(x, y, level, 255); }), -1) << "integer level " << level;
  }
}

TEST(BlendWork, FifteenAndSixteenBitFieldsFollowTheFormula) {
  struct Field {
    int Shift, Bits;
  };
  struct Format {
    TPixelFormat Pf;
    std::vector<Field> Fields;  // of both pixels of a word
  } formats[] = {
      {pf15bit, {{0, 5}, {5, 5}, {10, 5}, {16, 5}, {21, 5}, {26, 5}}},
      {pf16bit, {{0, 5}, {5, 6}, {11, 5}, {16, 5}, {21, 6}, {27, 5}}},
  };
  const size_t words = 4096;
  auto a = RandomBytes(words * 4, 3), b = RandomBytes(words * 4, 4);
  // Extreme fields first.
  for (size_t i = 0; i < 4; ++i) {
    uint32_t wa = (i & 1) ? 0xFFFFFFFF : 0, wb = (i & 2) ? 0xFFFFFFFF : 0;
    std::memcpy(a.data() + i * 4, &wa, 4);
    std::memcpy(b.data() + i * 4, &wb, 4);
  }
  for (const Format& f : formats)
    for (int level = 1; level <= 31; ++level) {
      std::vector<uint8_t> d(words * 4, 0);
      BlendPicturesGenerated(d.data(), a.data(), b.data(), f.Pf, static_cast<int>(d.size()), level, 0);
      for (size_t i = 0; i < words; ++i)
        for (const Field& fl : f.Fields) {
          const uint32_t mask = (1u << fl.Bits) - 1;
          int fa = (Word(a, i) >> fl.Shift) & mask, fb = (Word(b, i) >> fl.Shift) & mask;
          int got = (Word(d, i) >> fl.Shift) & mask;
          ASSERT_EQ(got, Direct(fa, fb, level * 8)) << "format " << f.Pf << " level " << level << " word " << i
                                                    << " field at " << fl.Shift;
        }
    }
  // 31 over 0 in every 15-bit field.
  uint32_t full = 0x7FFF7FFF, none = 0, out = 0;
  BlendPicturesGenerated(&out, &full, &none, pf15bit, 4, 16, 0);
  EXPECT_EQ(out, 0x3DEF3DEFu);  // 15 in each field
  BlendPicturesGenerated(&out, &full, &none, pf15bit, 4, 31, 0);
  EXPECT_EQ(out, 0x7BDE7BDEu);  // 30 in each field
}

TEST(BlendWork, EqualWordsAreSkippedFromTenPercent) {
  const int words = 64;
  auto a = RandomBytes(words * 4, 5), b = RandomBytes(words * 4, 6);
  for (int i = 0; i < words; i += 3) std::memcpy(b.data() + i * 4, a.data() + i * 4, 4);
  struct Case {
    TPixelFormat Pf;
    int Level, EqualShare;
    bool Skips;
  } cases[] = {{pf32bit, 100, 10, true}, {pf32bit, 200, 50, true}, {pf16bit, 20, 10, true},
               {pf32bit, 100, 9, false}, {pf15bit, 5, 0, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> d(words * 4, 0xA5);
    BlendPicturesGenerated(d.data(), a.data(), b.data(), c.Pf, words * 4, c.Level, c.EqualShare);
    for (int i = 0; i < words; ++i) {
      bool equal = Word(a, i) == Word(b, i);
      if (equal && c.Skips)
        EXPECT_EQ(Word(d, i), 0xA5A5A5A5u) << "word " << i;
      else
        EXPECT_NE(Word(d, i), 0xA5A5A5A5u) << "word " << i;
    }
  }
  EXPECT_EQ(CountEqualDWords(a.data(), b.data(), words), (words + 2) / 3);
  EXPECT_EQ(CountEqualDWords(a.data(), a.data(), words), words);
  EXPECT_EQ(CountEqualDWords(a.data(), b.data(), 0), 0);
}

TEST(BlendWork, StippleOrderCoversTheCellAsTheStepTableSays) {
  // The step at which each cell of the 8x8 pattern is set, row by row.
  const int steps[8][8] = {{2, 34, 10, 42, 3, 35, 11, 43},  {54, 30, 62, 22, 55, 31, 63, 23},
                           {14, 46, 6, 38, 15, 47, 7, 39},  {58, 18, 50, 26, 59, 19, 51, 27},
                           {4, 36, 12, 44, 1, 33, 9, 41},   {56, 32, 64, 24, 53, 29, 61, 21},
                           {16, 48, 8, 40, 13, 45, 5, 37},  {60, 20, 52, 28, 57, 17, 49, 25}};
  for (int n = 1; n <= 64; ++n) {
    int x = StippleOrder[n - 1][0], y = StippleOrder[n - 1][1];
    ASSERT_LT(x, 8);
    ASSERT_LT(y, 8);
    EXPECT_EQ(steps[y][x], n) << "entry " << n;
  }
  // Any 2x2, 4x4 or 8x8 block after a quarter of the steps: a quarter set.
  for (int size : {2, 4, 8}) {
    int set = 0;
    for (int n = 1; n <= 16; ++n)
      if (StippleOrder[n - 1][0] < size && StippleOrder[n - 1][1] < size) ++set;
    EXPECT_EQ(set, size * size / 4) << size;
  }
}

TEST(BlendWork, StippleShowsTheEnteringPictureWherePatternPixelsAreSet) {
  auto a = testpics::Coded(20, 12, 1);
  auto b = testpics::Coded(20, 12, 2);
  TBitmap pattern;
  SetupBitmap(&pattern, nullptr, 8, 8, pf1bit);
  auto dst = testpics::Coded(20, 12, 3);
  // Count 1: only (4, 4) of each cell.
  BlendByStipple(dst.get(), a.get(), b.get(), &pattern, 1);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(testpics::PixelAt(dst.get(), x, y), testpics::CodedColor(x, y, x % 8 == 4 && y % 8 == 4 ? 1 : 3))
          << x << "," << y;
  // The pattern keeps its pixels: 2 more calls reach 10 pixels.
  BlendByStipple(dst.get(), a.get(), b.get(), &pattern, 10);
  int fromA = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) fromA += testpics::PixelAt(dst.get(), x, y) == testpics::CodedColor(x, y, 1);
  EXPECT_EQ(fromA, 10);
  BlendByStipple(dst.get(), a.get(), b.get(), &pattern, 64);
  EXPECT_EQ(testpics::FirstDifference(dst.get(), a.get()), "");
}
