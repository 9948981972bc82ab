// The Hermite resampler: exact values, edges, the SIMD path against its
// scalar twin, and every pixel format the renderer hands it.
#include <gtest/gtest.h>

#include <random>

#include "PictureFixtures.h"
#include "graphics/GraphicEx.h"
#include "graphics/Resample.h"

using namespace vcl;
using namespace fixtures;

namespace {

std::vector<uint8_t> Resample(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh, int bpp) {
  std::vector<uint8_t> in = src, out(static_cast<size_t>(dw) * dh * bpp, 0xEE);
  gfx::HermiteStretch({in.data(), sw * bpp, sw, sh}, {out.data(), dw * bpp, dw, dh}, bpp);
  return out;
}

struct SimdGuard {
  bool Was = gfx::ResampleUsesSimd();
  ~SimdGuard() { gfx::SetResampleSimd(Was); }
};

}  // namespace

TEST(Hermite, TwoPixelsDoubledFollowTheFilter) {
  // Target centres fall at -0.25, 0.25, 0.75 and 1.25 source pixels; the
  // Hermite weights there are 0.84375 and 0.15625, and the edge repeats.
  for (bool simd : {false, true}) {
    SimdGuard g;
    gfx::SetResampleSimd(simd);
    std::vector<uint8_t> out = Resample({0, 0, 0, 255, 255, 255}, 2, 1, 4, 1, 3);
    std::vector<uint8_t> want = {0, 0, 0, 40, 40, 40, 215, 215, 215, 255, 255, 255};
    EXPECT_EQ(out, want) << simd;
  }
}

TEST(Hermite, SameSizeIsACopyAndFlatAreasStayExactAtEveryEdge) {
  std::mt19937 rng(5);
  std::vector<uint8_t> noise(11 * 7 * 4);
  for (auto& v : noise) v = static_cast<uint8_t>(rng());
  EXPECT_EQ(Resample(noise, 11, 7, 11, 7, 4), noise);
  struct Size {
    int W, H;
  } sizes[] = {{1, 1}, {3, 2}, {17, 9}, {40, 33}, {5, 80}, {2, 1}};
  for (int bpp : {3, 4})
    for (Size s : sizes) {
      std::vector<uint8_t> flat(static_cast<size_t>(13) * 10 * bpp);
      for (size_t i = 0; i < flat.size(); ++i) flat[i] = static_cast<uint8_t>(37 + 50 * (i % bpp));
      std::vector<uint8_t> out = Resample(flat, 13, 10, s.W, s.H, bpp);
      for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 37 + 50 * (i % bpp)) << s.W << "x" << s.H << " byte " << i;
    }
}

TEST(Hermite, EdgesKeepTheirOwnColourWhenShrinking) {
  // Left half black, right half white, shrunk by 4: no grey creeps in at the
  // outer columns, as it would if pixels beyond the edge counted as black.
  const int sw = 64, dw = 16;
  std::vector<uint8_t> src(sw * 3 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < sw; ++x)
      for (int c = 0; c < 3; ++c) src[(y * sw + x) * 3 + c] = x < sw / 2 ? 0 : 255;
  std::vector<uint8_t> out = Resample(src, sw, 4, dw, 2, 3);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(out[(y * dw) * 3], 0);
    EXPECT_EQ(out[(y * dw + dw - 1) * 3], 255);
    for (int x = 1; x < dw; ++x) EXPECT_GE(out[(y * dw + x) * 3], out[(y * dw + x - 1) * 3]);
  }
}

TEST(Hermite, SimdPathGivesTheScalarBytes) {
  if (!gfx::ResampleUsesSimd()) GTEST_SKIP() << "no SSE2";
  SimdGuard g;
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    int bpp = round % 2 ? 4 : 3;
    int sw = 1 + static_cast<int>(rng() % 90), sh = 1 + static_cast<int>(rng() % 60);
    int dw = 1 + static_cast<int>(rng() % 90), dh = 1 + static_cast<int>(rng() % 60);
    std::vector<uint8_t> src(static_cast<size_t>(sw) * sh * bpp);
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    gfx::SetResampleSimd(false);
    std::vector<uint8_t> scalar = Resample(src, sw, sh, dw, dh, bpp);
    gfx::SetResampleSimd(true);
    ASSERT_EQ(Resample(src, sw, sh, dw, dh, bpp), scalar) << sw << "x" << sh << " -> " << dw << "x" << dh << " @" << bpp;
  }
}

// Deep shrinks: thousands of taps per target pixel, in both directions.
// Widths of 19 and 6 pixels leave a row tail that the SIMD pass hands to the
// scalar code, so both parts of a row are checked.
struct TDeepShrink {
  int SW, SH, DW, DH;
} const DeepShrinks[] = {
    {19, 3000, 19, 40}, {19, 3000, 7, 20}, {6, 3000, 6, 1},  {3000, 19, 40, 19}, {3000, 6, 1, 6},
    {5000, 3, 7, 1},    {3, 5000, 1, 7},   {1, 30000, 1, 1}, {30000, 2, 1, 1},   {200, 129, 200, 1},
};

TEST(Hermite, DeepShrinksGiveTheScalarBytes) {
  if (!gfx::ResampleUsesSimd()) GTEST_SKIP() << "no SSE2";
  SimdGuard g;
  std::mt19937 rng(23);
  for (const TDeepShrink& s : DeepShrinks)
    for (int bpp : {3, 4}) {
      std::vector<uint8_t> src(static_cast<size_t>(s.SW) * s.SH * bpp);
      for (auto& v : src) v = static_cast<uint8_t>(rng());
      gfx::SetResampleSimd(false);
      std::vector<uint8_t> scalar = Resample(src, s.SW, s.SH, s.DW, s.DH, bpp);
      gfx::SetResampleSimd(true);
      ASSERT_EQ(Resample(src, s.SW, s.SH, s.DW, s.DH, bpp), scalar)
          << s.SW << "x" << s.SH << " -> " << s.DW << "x" << s.DH << " @" << bpp;
    }
}

TEST(Hermite, AnyShrinkKeepsAFlatColourAndAveragesStripes) {
  SimdGuard g;
  for (bool simd : {false, true}) {
    gfx::SetResampleSimd(simd);
    for (const TDeepShrink& s : DeepShrinks)
      for (int bpp : {3, 4}) {
        SCOPED_TRACE(::testing::Message() << s.SW << "x" << s.SH << " -> " << s.DW << "x" << s.DH << " @" << bpp
                                          << (simd ? " simd" : " scalar"));
        const size_t n = static_cast<size_t>(s.SW) * s.SH * bpp;
        std::vector<uint8_t> flat(n);
        for (size_t i = 0; i < n; ++i) flat[i] = static_cast<uint8_t>(200 - 40 * (i % bpp));
        std::vector<uint8_t> out = Resample(flat, s.SW, s.SH, s.DW, s.DH, bpp);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 200 - 40 * (i % bpp)) << "byte " << i;
        // Black and white lines across the shrink, down to one line from an
        // even count: the weights are symmetric about the middle, so every
        // tap counting gives the mean grey, not the colour of a few lines.
        const bool tall = s.DH == 1 && s.SH % 2 == 0 && s.SH >= 100;
        if (!tall && !(s.DW == 1 && s.SW % 2 == 0 && s.SW >= 100)) continue;
        std::vector<uint8_t> lines(n);
        for (size_t i = 0; i < n; ++i) {
          size_t px = i / bpp, x = px % s.SW, y = px / s.SW;
          lines[i] = ((tall ? y : x) & 1) ? 255 : 0;
        }
        out = Resample(lines, s.SW, s.SH, s.DW, s.DH, bpp);
        for (size_t i = 0; i < out.size(); ++i) {
          ASSERT_GE(out[i], 126) << "byte " << i;
          ASSERT_LE(out[i], 129) << "byte " << i;
        }
      }
  }
}

TEST(Stretch, KeepsPixelFormatAndTransparencyInEveryRendererFormat) {
  const TPixelFormat formats[] = {pf24bit, pf32bit, pf16bit, pf15bit, pf8bit, pf4bit, pf1bit};
  for (TPixelFormat pf : formats) {
    SCOPED_TRACE(static_cast<int>(pf));
    TBitmap src, dst;
    // Black left, white right: both colours exist in every format's table.
    FillBitmap(src, 40, 30, [](int x, int) { return x < 20 ? TRGB{0, 0, 0} : TRGB{255, 255, 255}; });
    src.SetPixelFormat(pf);
    src.SetTransparent(true);
    gfx::Stretch(13, 9, gfx::sfHermite, 1.0, &src, &dst);
    EXPECT_EQ(dst.PixelFormat(), pf);
    EXPECT_EQ(dst.Width(), 13);
    EXPECT_EQ(dst.Height(), 9);
    EXPECT_TRUE(dst.Transparent());
    EXPECT_EQ(PixelOf(&dst, 0, 4), (TRGB{0, 0, 0}));
    EXPECT_EQ(PixelOf(&dst, 12, 4), (TRGB{255, 255, 255}));
  }
}

TEST(Stretch, TwentyFourBitPictureMatchesTheRawResampler) {
  TBitmap src, dst;
  FillBitmap(src, 8, 6, Pattern);
  gfx::Stretch(20, 3, gfx::sfHermite, 1.0, &src, &dst);
  std::vector<uint8_t> raw(8 * 6 * 3);
  for (int y = 0; y < 6; ++y) std::memcpy(raw.data() + y * 24, src.ScanLine(y), 24);
  std::vector<uint8_t> want = Resample(raw, 8, 6, 20, 3, 3);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(0, std::memcmp(dst.ScanLine(y), want.data() + y * 60, 60)) << y;
}
