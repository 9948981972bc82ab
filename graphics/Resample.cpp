#include "Resample.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace gfx {
namespace {

constexpr int WeightBits = 14;
constexpr int WeightOne = 1 << WeightBits;

// Per target pixel: the first source index and an even number of weights
// (padded with a zero weight) that sum to WeightOne.
struct TContributions {
  std::vector<int> First, Count;
  std::vector<int16_t> Weights;
  // The weights two by two, each pair four times over: one 16-byte load
  // gives the SIMD pass a pair for every channel.
  std::vector<int32_t> Pairs;
  std::vector<int> Offset;
  int MaxCount = 0;
};

double Hermite(double t) {
  t = std::fabs(t);
  return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

TContributions Contributions(int srcN, int dstN, double radius) {
  TContributions c;
  double scale = static_cast<double>(srcN) / dstN;
  double widen = std::max(scale, 1.0);
  double support = radius * widen;
  c.First.resize(dstN);
  c.Count.resize(dstN);
  c.Offset.resize(dstN);
  std::vector<double> w;
  for (int i = 0; i < dstN; ++i) {
    double center = (i + 0.5) * scale - 0.5;
    int lo = static_cast<int>(std::floor(center - support)), hi = static_cast<int>(std::ceil(center + support));
    int first = std::clamp(lo, 0, srcN - 1), last = std::clamp(hi, 0, srcN - 1);
    w.assign(static_cast<size_t>(last - first + 1), 0.0);
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      double v = Hermite((center - j) / widen * (1.0 / radius));
      w[static_cast<size_t>(std::clamp(j, 0, srcN - 1) - first)] += v;
      sum += v;
    }
    if (sum <= 0) {  // cannot happen for radius >= 0.5, but keep the nearest pixel
      std::fill(w.begin(), w.end(), 0.0);
      w[static_cast<size_t>(std::clamp(static_cast<int>(std::lround(center)), first, last) - first)] = sum = 1;
    }
    // Round to fixed point by largest remainder: the weights stay >= 0 and
    // sum to WeightOne exactly, so flat areas keep their value however many
    // taps a deep shrink has (where one tap would have to take a big
    // residue, and go negative). It equals plain rounding whenever that
    // already sums to WeightOne.
    std::vector<int> q(w.size());
    std::vector<std::pair<double, size_t>> rest(w.size());
    int total = 0;
    for (size_t k = 0; k < w.size(); ++k) {
      double v = w[k] / sum * WeightOne, f = std::floor(v);
      q[k] = static_cast<int>(f);
      total += q[k];
      rest[k] = {v - f, k};
    }
    const size_t missing = static_cast<size_t>(std::clamp(WeightOne - total, 0, static_cast<int>(w.size())));
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = 0; k < missing; ++k) ++q[rest[k].second];
    // Trim zero weights at both ends; pad to an even count with a zero
    // weight (the passes read that one tap past the last but never use it).
    size_t a = 0, b = q.size();
    while (a + 1 < b && q[a] == 0) ++a;
    while (b - 1 > a && q[b - 1] == 0) --b;
    first += static_cast<int>(a);
    std::vector<int> kept(q.begin() + static_cast<ptrdiff_t>(a), q.begin() + static_cast<ptrdiff_t>(b));
    if (kept.size() & 1) kept.push_back(0);
    int count = static_cast<int>(kept.size());
    c.First[i] = first;
    c.Count[i] = count;
    c.Offset[i] = static_cast<int>(c.Weights.size());
    for (int k = 0; k < count; ++k) c.Weights.push_back(static_cast<int16_t>(kept[k]));
    for (int k = 0; k < count; k += 2) {
      int32_t pair = static_cast<int32_t>(static_cast<uint16_t>(kept[k]) |
                                          static_cast<uint32_t>(static_cast<uint16_t>(kept[k + 1])) << 16);
      c.Pairs.insert(c.Pairs.end(), 4, pair);
    }
    c.MaxCount = std::max(c.MaxCount, count);
  }
  return c;
}

bool DetectSimd() { return __builtin_cpu_supports("sse2") && __builtin_cpu_supports("ssse3"); }
// Chosen on first use from the processor's flags; only tests change it.
bool& UseSimdFlag() {
  static bool flag = DetectSimd();
  return flag;
}

// Vertical pass: one target row from Count source rows, byte by byte.
void VerticalScalar(const uint8_t* const* rows, const int16_t* w, int count, uint8_t* out, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    int acc = WeightOne / 2;
    for (int k = 0; k < count; ++k) acc += w[k] * rows[k][i];
    out[i] = static_cast<uint8_t>(acc >> WeightBits);
  }
}

// Vertical pass, 16 bytes at a time. Pairs holds this row's weights two by
// two, each pair broadcast (the contributions' Pairs), so any number of
// taps is taken, however far the picture shrinks.
__attribute__((target("sse2"))) void VerticalSse2(const uint8_t* const* rows, const int32_t* pairs, int count,
                                                   uint8_t* out, size_t bytes) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(WeightOne / 2);
  const __m128i* w = reinterpret_cast<const __m128i*>(pairs);
  const int npairs = count / 2;
  for (size_t i = 0; i + 16 <= bytes; i += 16) {
    __m128i a0 = half, a1 = half, a2 = half, a3 = half;
    for (int k = 0; k < npairs; ++k) {
      const __m128i pair = _mm_loadu_si128(w + k);
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k] + i));
      __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k + 1] + i));
      __m128i pl = _mm_unpacklo_epi8(p, zero), ph = _mm_unpackhi_epi8(p, zero);
      __m128i ql = _mm_unpacklo_epi8(q, zero), qh = _mm_unpackhi_epi8(q, zero);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi16(pl, ql), pair));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi16(pl, ql), pair));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi16(ph, qh), pair));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi16(ph, qh), pair));
    }
    __m128i lo = _mm_packs_epi32(_mm_srai_epi32(a0, WeightBits), _mm_srai_epi32(a1, WeightBits));
    __m128i hi = _mm_packs_epi32(_mm_srai_epi32(a2, WeightBits), _mm_srai_epi32(a3, WeightBits));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
}

void HorizontalScalar(const uint8_t* in, uint8_t* out, int dstW, int bpp, const TContributions& c) {
  for (int x = 0; x < dstW; ++x) {
    const int16_t* w = c.Weights.data() + c.Offset[x];
    const uint8_t* p = in + static_cast<size_t>(c.First[x]) * bpp;
    for (int ch = 0; ch < bpp; ++ch) {
      int acc = WeightOne / 2;
      for (int k = 0; k < c.Count[x]; ++k) acc += w[k] * p[k * bpp + ch];
      out[x * bpp + ch] = static_cast<uint8_t>(acc >> WeightBits);
    }
  }
}

// Two neighbouring pixels at once: one 8-byte load, shuffled into the
// channel pairs (b0 b1, g0 g1, r0 r1, a0 a1) that one multiply-add weighs.
// Needs 8 readable bytes at every source pixel (the caller pads the row).
template <int bpp>
__attribute__((target("ssse3"))) void HorizontalSsse3(const uint8_t* in, uint8_t* out, int dstW,
                                                       const TContributions& c) {
  const __m128i half = _mm_set1_epi32(WeightOne / 2);
  const __m128i shuffle = bpp == 3 ? _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1)
                                   : _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
  const int32_t* pairs = c.Pairs.data();
  for (int x = 0; x < dstW; ++x) {
    const uint8_t* p = in + static_cast<size_t>(c.First[x]) * bpp;
    const __m128i* w = reinterpret_cast<const __m128i*>(pairs + c.Offset[x] * 2);
    __m128i acc = half;
    for (int k = 0, n = c.Count[x] / 2; k < n; ++k, p += 2 * bpp) {
      __m128i two = _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), shuffle);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(two, _mm_loadu_si128(w + k)));
    }
    __m128i v = _mm_srai_epi32(acc, WeightBits);
    v = _mm_packs_epi32(v, v);
    uint32_t px = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
    uint8_t* o = out + x * bpp;
    o[0] = static_cast<uint8_t>(px), o[1] = static_cast<uint8_t>(px >> 8), o[2] = static_cast<uint8_t>(px >> 16);
    if (bpp == 4) o[3] = static_cast<uint8_t>(px >> 24);
  }
}

}  // namespace

bool ResampleUsesSimd() { return UseSimdFlag(); }
void SetResampleSimd(bool Enabled) { UseSimdFlag() = Enabled && DetectSimd(); }

void HermiteStretch(const TPixelView& Source, const TPixelView& Target, int BytesPerPixel, double Radius) {
  int sw = Source.Width, sh = Source.Height, dw = Target.Width, dh = Target.Height;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int bpp = BytesPerPixel;
  const bool UseSimd = UseSimdFlag();
  TContributions cx = Contributions(sw, dw, Radius), cy = Contributions(sh, dh, Radius);
  // The vertical pass first: it works on whole rows of bytes, whatever the
  // channels, and leaves the horizontal pass only the target's rows.
  size_t rowBytes = static_cast<size_t>(sw) * bpp;
  std::vector<uint8_t> mid(rowBytes + 16);  // room for the padding tap and 8-byte loads
  std::vector<const uint8_t*> rows(static_cast<size_t>(cy.MaxCount));
  for (int y = 0; y < dh; ++y) {
    for (int k = 0; k < cy.Count[y]; ++k) rows[static_cast<size_t>(k)] = Source.Row(std::min(cy.First[y] + k, sh - 1));
    const int16_t* w = cy.Weights.data() + cy.Offset[y];
    if (UseSimd) {
      size_t body = rowBytes & ~size_t(15);
      VerticalSse2(rows.data(), cy.Pairs.data() + cy.Offset[y] * 2, cy.Count[y], mid.data(), body);
      if (body < rowBytes) {
        std::vector<const uint8_t*> tail(rows.begin(), rows.begin() + cy.Count[y]);
        for (auto& r : tail) r += body;
        VerticalScalar(tail.data(), w, cy.Count[y], mid.data() + body, rowBytes - body);
      }
    } else {
      VerticalScalar(rows.data(), w, cy.Count[y], mid.data(), rowBytes);
    }
    if (UseSimd && bpp == 3) HorizontalSsse3<3>(mid.data(), Target.Row(y), dw, cx);
    else if (UseSimd) HorizontalSsse3<4>(mid.data(), Target.Row(y), dw, cx);
    else HorizontalScalar(mid.data(), Target.Row(y), dw, bpp, cx);
  }
}

}  // namespace gfx
