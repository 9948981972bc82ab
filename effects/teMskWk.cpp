/*
 * Changes pictures through masks: copies new pixels where a 1-bit mask is black, blends two 32-bit
 * pictures by a grey mask, and copies pixels whose mask byte lies in a range of levels. Work on an
 * area starts from a rectangle U less an inner rectangle N, which UpdateSpans turns into one or
 * four spans of rows. Buffers are addressed backwards, by negative pixel indexes from a pointer
 * just past the top row, so one index can serve mask and picture alike. That holds when both rows
 * contain the same number of pixels, so the area routines compare the row sizes first and return
 * without drawing when they differ. A blend is prepared once as a TBlendProc, which fixes the
 * instruction set and the weight scale, and is then passed to each blend call.
 */
#include "effects/teMskWk.h"

#include <emmintrin.h>
#include <mmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "effects/teRender.h"
#include "vcl/System.h"

using namespace vcl;

// Relies on bottom-up rows: row 0 is then the last in memory, its end is the end of the pixels,
// and row y starts (y + 1) * RowBytes before this pointer.
uint8_t* PixelsEnd(TBitmap* Bitmap) { return Bitmap->ScanLine(0) + RowBytesOf(Bitmap); }

int RowBytesOf(const TBitmap* Bitmap) { return DibRowBytes(Bitmap->Width(), Bitmap->BitCount()); }

float BytesPerPixelOf(TPixelFormat Format) {
  // Indexed by the enum value, so the entries must stay in the order of TPixelFormat. A size of 0
  // marks a format without a fixed pixel size, which callers treat as nothing to do.
  static const float table[] = {0.0f, 0.125f, 0.5f, 1.0f, 2.0f, 2.0f, 3.0f, 4.0f, 0.0f};
  return Format <= pfCustom ? table[Format] : 0.0f;
}

// Picks how to cover U less N: 1 for whole rows, 2 for all of U, 3 for four pieces around N.
// Allowance is the percentage of needless columns accepted for a simpler shape. With W 640, U
// 0..640, N 200..240 and an allowance of 10, the 40 spare columns are within 64, so the answer is
// 1.
int SplitUpdateRect(int W, int Allowance, int Align, TRect& U, TRect& N, TPixelFormat Format) {
  // U grows and N shrinks to the alignment, so a group of pixels that is partly in the area is
  // still processed. With Align 8, U 5..21 becomes 0..24 and N 3..18 becomes 8..16.
  U.Left = Align * (U.Left / Align);
  U.Right = Align * ((U.Right + Align - 1) / Align);
  N.Left = Align * ((N.Left + Align - 1) / Align);
  N.Right = Align * (N.Right / Align);
  int uw = U.Right - U.Left, nw = N.Right - N.Left;
  if (Format == pf1bit) {
    W /= 8;
    uw /= 8;
    nw /= 8;
  }
  if (W * Allowance / 100 >= W - uw + nw) return 1;
  if (uw * Allowance / 100 >= nw) return 2;
  return 3;
}

namespace {

// The span of the columns Left..Right of the rows Top..Bottom.
RowSpan SpanOf(int RowBytes, float B, int P, int Left, int Top, int Right, int Bottom) {
  RowSpan s;
  // Bytes from the buffer's end back to the point just after column Right - 1 of row Top. That
  // point has index 0, and the pixels of the span lie below it. Top is the highest row in memory,
  // so lower rows have more negative indexes.
  s.Offset = RowBytes - static_cast<int32_t>(Round(static_cast<float>(Right) * B)) + Top * RowBytes;
  s.Width = Right - Left;
  s.Skip = P - s.Width;
  // Pixels from column Left of the last row up to index 0, gaps between rows included. With
  // 400-byte rows of 32-bit pixels, columns 8..24 and rows 2..5, Offset is 400 - 96 + 800 = 1104
  // and Count is 896 / 4 - 8 = 216: two full rows of 100 plus 16.
  int32_t count =
      static_cast<int32_t>(Round(static_cast<float>(Bottom * RowBytes - s.Offset) / B)) - Left;
  // A piece without rows gives Width - P here, which is zero or less, so empty pieces around N
  // need no test by the caller.
  s.Count = (s.Width <= 0 || count < 0) ? 0 : count;
  return s;
}

}  // namespace

// Fills one span for kinds 1 and 2 and four for kind 3, so Spans needs room for four whenever the
// kind is not known beforehand.
void CalcRectSpans(int Kind, RowSpan* Spans, int RowBytes, const TRect& U, const TRect& N, TPixelFormat Format) {
  float b = BytesPerPixelOf(Format);
  if (b <= 0) {
    Spans[0] = RowSpan();
    if (Kind == 3) Spans[1] = Spans[2] = Spans[3] = RowSpan();
    return;
  }
  int p = static_cast<int>(Round(static_cast<float>(RowBytes) / b));
  switch (Kind) {
    case 1:
      // Whole rows are contiguous in memory, so they become a single run with no gap, row padding
      // included.
      Spans[0].Offset = U.Top * RowBytes;
      Spans[0].Skip = 0;
      Spans[0].Width = Spans[0].Count = std::max<int32_t>(0, p * static_cast<int32_t>(U.Bottom - U.Top));
      break;
    case 2:
      Spans[0] = SpanOf(RowBytes, b, p, U.Left, U.Top, U.Right, U.Bottom);
      break;
    default:
      // The pieces are above N, right of it, left of it and below it. The side pieces cover just
      // N's rows, so no pixel falls into two pieces; an inversion or a fade applied twice would
      // give a wrong result.
      Spans[0] = SpanOf(RowBytes, b, p, U.Left, U.Top, U.Right, N.Top);
      Spans[1] = SpanOf(RowBytes, b, p, N.Right, N.Top, U.Right, N.Bottom);
      Spans[2] = SpanOf(RowBytes, b, p, U.Left, N.Top, N.Left, N.Bottom);
      Spans[3] = SpanOf(RowBytes, b, p, U.Left, N.Bottom, U.Right, U.Bottom);
      break;
  }
}

int UpdateSpans(RowSpan* Spans, int WidthPixels, int Height, int RowBytes, int Align, TPixelFormat SplitFormat,
                TPixelFormat SpanFormat, TRect U, TRect N) {
  // Nothing outside the bitmap's rows and columns is ever reached.
  RECT bounds{0, 0, WidthPixels, Height}, u = U, n = N, out;
  if (!IntersectRect(&out, &u, &bounds)) out = RECT{0, 0, 0, 0};
  U = out;
  if (!IntersectRect(&out, &n, &u)) out = RECT{0, 0, 0, 0};
  N = out;
  // An empty area still reports one piece, with an empty span, so callers can loop over the result
  // without a special case.
  if (U.IsEmpty()) {
    Spans[0] = RowSpan();
    return 1;
  }
  int kind = SplitUpdateRect(WidthPixels, 0, Align, U, N, SplitFormat);
  // Rounding up to Align may have moved the right edge past the bitmap: a width of 100 with Align
  // 8 gives 104, which is cut back to 100 here.
  U.Right = std::min<LONG>(U.Right, WidthPixels);
  CalcRectSpans(kind, Spans, RowBytes, U, N, SpanFormat);
  return kind == 3 ? 4 : 1;
}

HPALETTE CreateGrayPalette() {
  // LOGPALETTE already contains one entry, so 255 more make 256.
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 255);
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<BYTE>(i);
    lp->palPalEntry[i] = PALETTEENTRY{v, v, v, 0};
  }
  // The caller owns the returned handle and must have it deleted or hand it to an owner that does
  // so.
  return CreatePalette(lp);
}

// ---- 1-bit masks -------------------------------------------------------------

namespace {

// Copies new pixel i + k of the run for every black bit k (bit 7 = pixel i).
template <int Bpp>
void CopyBits(uint8_t* w, const uint8_t* n, int i, uint8_t m) {
  for (int k = 0; k < 8; ++k)
    if (!(m & (0x80 >> k))) std::memcpy(w + (i + k) * Bpp, n + (i + k) * Bpp, Bpp);
}

// Two pixels share a byte, so each pair of mask bits decides one byte. For m = 0x4F the pairs are
// 01, 00, 11, 11: the first byte takes its left nibble from the new picture, the second is copied
// whole and the last two stay as they are.
void CopyNibbles(uint8_t* w, const uint8_t* n, int i, uint8_t m) {
  for (int k = 0; k < 4; ++k) {
    int bits = (m >> (6 - 2 * k)) & 3;  // left pixel in the high bit of the pair
    int at = i / 2 + k;
    switch (bits) {
      case 0: w[at] = n[at]; break;
      case 1: w[at] = static_cast<uint8_t>((w[at] & 0x0F) | (n[at] & 0xF0)); break;
      case 2: w[at] = static_cast<uint8_t>((w[at] & 0xF0) | (n[at] & 0x0F)); break;
      default: break;
    }
  }
}

template <class Copier>
void CopyRuns(uint8_t* Work, const uint8_t* New, const uint8_t* Mask, const RowSpan* ps, const RowSpan* ms,
              int pieces, Copier copy) {
  for (int s = 0; s < pieces; ++s) {
    const uint8_t* mEnd = Mask - ms[s].Offset;
    uint8_t* wEnd = Work - ps[s].Offset;
    const uint8_t* nEnd = New - ps[s].Offset;
    ForEachRun(ms[s], [&](int i, int width) {
      for (int j = i; j < i + width; j += 8) {
        // The shift rounds down for negative indexes too, so -8..-1 all reach mask byte -1 and
        // -16..-9 reach byte -2.
        uint8_t m = mEnd[j >> 3];
        // An all-white byte has nothing to reveal. Skipping it here saves eight tests wherever the
        // mask is still unpainted.
        if (m != 0xFF) copy(wEnd, nEnd, j, m);
      }
    });
  }
}

}  // namespace

void CopyThroughMask(uint8_t* Work, const uint8_t* New, const uint8_t* Mask, int MaskWidth, int PicRowBytes,
                     int MaskRowBytes, int Height, TPixelFormat Format, const TRect& U, const TRect& N) {
  float b = BytesPerPixelOf(Format);
  // Drops 1-bit pictures and formats without a pixel size, and masks whose rows are too short for
  // the stated width.
  if (b < 0.5f || MaskRowBytes * 8 < MaskWidth) return;
  // One index must reach a mask bit and a picture pixel alike.
  if (Round(static_cast<float>(PicRowBytes) / b) != MaskRowBytes * 8) return;
  RowSpan ps[4], ms[4];
  int pieces = UpdateSpans(ps, MaskWidth, Height, PicRowBytes, 8, pf1bit, Format, U, N);
  // Both calls split the rectangles with the same width, alignment and format, so the pieces match
  // one to one. The runs are taken from the mask's spans, while the picture's spans supply just
  // the offsets.
  UpdateSpans(ms, MaskWidth, Height, MaskRowBytes, 8, pf1bit, pf1bit, U, N);
  switch (Format) {
    case pf32bit: CopyRuns(Work, New, Mask, ps, ms, pieces, CopyBits<4>); break;
    case pf24bit: CopyRuns(Work, New, Mask, ps, ms, pieces, CopyBits<3>); break;
    case pf15bit:
    case pf16bit: CopyRuns(Work, New, Mask, ps, ms, pieces, CopyBits<2>); break;
    case pf8bit: CopyRuns(Work, New, Mask, ps, ms, pieces, CopyBits<1>); break;
    case pf4bit: CopyRuns(Work, New, Mask, ps, ms, pieces, CopyNibbles); break;
    default: break;
  }
}

// Mask points past the end and Words is a negative count of 32-bit words: -3 inverts the twelve
// bytes before Mask, while zero or a positive count changes nothing.
void InvertMask(uint8_t* Mask, int Words) {
  for (int i = Words; i < 0; ++i) {
    uint32_t w;
    std::memcpy(&w, Mask + 4 * i, 4);
    w = ~w;
    std::memcpy(Mask + 4 * i, &w, 4);
  }
}

// Leaves in Mask just the pixels that turn black in this step and gathers in Prev all that have
// been black so far. With Mask 0011 and Prev 0101, Mask becomes 1011 and Prev 0001. Bitmaps of
// different size are left untouched.
void CombineMasks(TBitmap* Mask, TBitmap* Prev, int RowBytes, const TRect& U, const TRect& N) {
  if (Mask->Width() != Prev->Width() || Mask->Height() != Prev->Height()) return;
  uint8_t* m = PixelsEnd(Mask);
  uint8_t* p = PixelsEnd(Prev);
  RowSpan s[4];
  int pieces = UpdateSpans(s, std::min(Mask->Width(), RowBytes * 8), Mask->Height(), RowBytes, 32, pf1bit, pf1bit,
                           U, N);
  for (int k = 0; k < pieces; ++k) {
    uint8_t* mEnd = m - s[k].Offset;
    uint8_t* pEnd = p - s[k].Offset;
    ForEachRun(s[k], [&](int i, int width) {
      for (int j = i; j < i + width; j += 32) {
        uint32_t mw, pw;
        std::memcpy(&mw, mEnd + (j >> 3), 4);
        std::memcpy(&pw, pEnd + (j >> 3), 4);
        // Taken before Prev is overwritten, because Mask needs the inverse of the earlier state
        // and not of the combined one.
        uint32_t t = ~pw;
        pw &= mw;
        mw |= t;
        std::memcpy(mEnd + (j >> 3), &mw, 4);
        std::memcpy(pEnd + (j >> 3), &pw, 4);
      }
    });
  }
}

// ---- Grey masks ----------------------------------------------------------------

namespace {

inline uint8_t Faded(uint8_t v, int X) { return v <= X ? 0 : static_cast<uint8_t>(v - X); }

// The runs of the grey pieces, each from its first byte V on (Count bytes),
// with the matching bytes of the previous mask at P (nil for a plain fade).
template <class F>
void ForEachGreyRun(uint8_t* Grey, const uint8_t* Prev, int RowBytes, int Width, int Height, const TRect& U,
                    const TRect& N, F&& f) {
  RowSpan s[4];
  int pieces = UpdateSpans(s, std::min(Width, RowBytes), Height, RowBytes, 8, pf8bit, pf8bit, U, N);
  for (int k = 0; k < pieces; ++k) {
    uint8_t* end = Grey - s[k].Offset;
    const uint8_t* prevEnd = Prev ? Prev - s[k].Offset : nullptr;
    ForEachRun(s[k], [&](int i, int width) { f(end + i, prevEnd ? prevEnd + i : nullptr, width); });
  }
}

// V := fade of P (P = V for a plain fade) where P is below 255; 16 bytes at a
// time with SSE2, the rest one by one.
__attribute__((target("sse2"))) int FadeRunSSE2(uint8_t* V, const uint8_t* P, int Count, int X) {
  const __m128i x = _mm_set1_epi8(static_cast<char>(X));
  const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
  int i = 0;
  for (; i + 16 <= Count; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(V + i));
    __m128i p = P ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i)) : v;
    // Where P is 255 the value already in V stays, so a freshly painted mask keeps its own values
    // there and takes the faded previous ones elsewhere. With X = 40, a P of 200 gives 160 and a P
    // of 30 gives 0.
    __m128i keep = _mm_cmpeq_epi8(p, full);
    __m128i faded = _mm_subs_epu8(p, x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(V + i),
                     _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, faded)));
  }
  // The number of bytes done, from which FadeRun continues one by one.
  return i;
}

void FadeRun(uint8_t* V, const uint8_t* P, int Count, int X) {
  // X has to fit a byte for the vector version: 300 would be cut to 44 there, while the plain loop
  // fades everything below 255 to 0.
  int i = HasSSE2 && X >= 0 && X <= 255 ? FadeRunSSE2(V, P, Count, X) : 0;
  for (; i < Count; ++i) {
    uint8_t p = P ? P[i] : V[i];
    if (p != 255) V[i] = Faded(p, X);
  }
}

}  // namespace

void FadeGreyMask(uint8_t* Grey, int RowBytes, int Width, int Height, int X, const TRect& U, const TRect& N) {
  ForEachGreyRun(Grey, nullptr, RowBytes, Width, Height, U, N,
                 [X](uint8_t* v, const uint8_t*, int count) { FadeRun(v, nullptr, count, X); });
}

void FadeFromPrevGreyMask(uint8_t* Grey, const uint8_t* PrevGrey, int RowBytes, int Width, int Height, int X,
                          const TRect& U, const TRect& N) {
  ForEachGreyRun(Grey, PrevGrey, RowBytes, Width, Height, U, N,
                 [X](uint8_t* v, const uint8_t* p, int count) { FadeRun(v, p, count, X); });
}

// ---- Blends ------------------------------------------------------------------

namespace {

// The weight (0..256) of the A picture for mask value m.
inline int WeightOf(const TBlendProc& P, int m, int L) {
  switch (P.Kind) {
    // Adding 1 stretches 1..255 to 2..256, so 255 yields exactly A, and 0 is kept apart to yield
    // exactly B.
    case bkSmooth: return m == 0 ? 0 : m + 1;
    // The weight rises from 0 at level L to full at L + BandWidth. With L = 100, a width of 64 and
    // a shift of 2, mask value 100 weighs 0, 116 weighs 64 (a quarter of A) and 164 or more weighs
    // 256.
    case bkBandSub: return std::min(std::max(m - L, 0), P.BandWidth) << P.Shift;
    default: return std::min(std::min(m + L, 255), P.BandWidth) << P.Shift;
  }
}

// Dst = B + floor((A - B) * w / 256) per byte, for Count pixels before the
// end pointers (Count a multiple of 8, runs indexed -Count .. -1).
void BlendRunScalar(const TBlendProc& P, uint8_t* Dst, const uint8_t* A, const uint8_t* B, const uint8_t* M, int From,
                    int Width, int L) {
  for (int i = From; i < From + Width; ++i) {
    int w = WeightOf(P, M[i], L);
    for (int c = 0; c < 4; ++c) {
      int a = A[4 * i + c], b = B[4 * i + c];
      // The shift of a negative product rounds down, so a = 100, b = 200 and w = 128 give 200 - 50
      // = 150.
      Dst[4 * i + c] = static_cast<uint8_t>(b + (((a - b) * w) >> 8));
    }
  }
}

__attribute__((target("mmx"))) inline __m64 WeightsMMX(const TBlendProc& P, __m64 m, __m64 level, __m64 band) {
  const __m64 zero = _mm_setzero_si64();
  // The comparison yields -1 in lanes where m is 0, which cancels the added 1 and leaves the
  // weight at 0 without a branch.
  if (P.Kind == bkSmooth) return _mm_add_pi16(_mm_add_pi16(m, _mm_set1_pi16(1)), _mm_cmpeq_pi16(m, zero));
  __m64 t = P.Kind == bkBandSub ? _mm_subs_pu16(m, level) : _mm_add_pi16(m, level);
  t = _mm_sub_pi16(t, _mm_subs_pu16(t, band));  // min(t, band)
  return _mm_sll_pi16(t, _mm_cvtsi32_si64(P.Shift));
}

// Two pixels: B + bits 8..15 of (A - B) * w in 16-bit lanes.
__attribute__((target("mmx"))) inline __m64 BlendPairMMX(__m64 a, __m64 b, __m64 w0, __m64 w1) {
  const __m64 zero = _mm_setzero_si64();
  // The logical shift keeps each lane within 0..255, so packing cannot saturate, and the byte
  // addition wraps to the right result. For a = 100, b = 200 and w = 128 the lane holds 206, and
  // 200 + 206 wraps to 150. An arithmetic shift would leave negative lanes that pack to 0.
  __m64 lo = _mm_srli_pi16(_mm_mullo_pi16(_mm_sub_pi16(_mm_unpacklo_pi8(a, zero), _mm_unpacklo_pi8(b, zero)), w0), 8);
  __m64 hi = _mm_srli_pi16(_mm_mullo_pi16(_mm_sub_pi16(_mm_unpackhi_pi8(a, zero), _mm_unpackhi_pi8(b, zero)), w1), 8);
  return _mm_add_pi8(b, _mm_packs_pu16(lo, hi));
}

template <bool Ext>
__attribute__((target("mmx,sse"))) void BlendRunMMX(const TBlendProc& P, uint8_t* Dst, const uint8_t* A,
                                                     const uint8_t* B, const uint8_t* M, int From, int Width, int L) {
  const __m64 zero = _mm_setzero_si64();
  const __m64 level = _mm_set1_pi16(static_cast<short>(L));
  const __m64 band = _mm_set1_pi16(static_cast<short>(P.BandWidth));
  for (int i = From; i < From + Width; i += 8) {
    if (Ext) {
      // The next iteration's data, kept out of the caches.
      _mm_prefetch(reinterpret_cast<const char*>(A + 4 * (i + 8)), _MM_HINT_NTA);
      // A prefetch is a hint that does not fault, so the last round may name addresses beyond the
      // run.
      _mm_prefetch(reinterpret_cast<const char*>(B + 4 * (i + 8)), _MM_HINT_NTA);
      _mm_prefetch(reinterpret_cast<const char*>(Dst + 4 * (i + 8)), _MM_HINT_NTA);
      _mm_prefetch(reinterpret_cast<const char*>(M + i + 8), _MM_HINT_NTA);
    }
    __m64 m8 = *reinterpret_cast<const __m64_u*>(M + i);
    __m64 wlo = WeightsMMX(P, _mm_unpacklo_pi8(m8, zero), level, band);
    __m64 whi = WeightsMMX(P, _mm_unpackhi_pi8(m8, zero), level, band);
    for (int q = 0; q < 4; ++q) {
      // Each weight is repeated over the four byte lanes of its pixel: the first unpacking gives
      // w0 w0 w1 w1, and the one in the call below gives four of w0 and four of w1.
      __m64 ws = q < 2 ? wlo : whi;
      __m64 pair = (q & 1) ? _mm_unpackhi_pi16(ws, ws) : _mm_unpacklo_pi16(ws, ws);
      __m64 a = *reinterpret_cast<const __m64_u*>(A + 4 * (i + 2 * q));
      __m64 b = *reinterpret_cast<const __m64_u*>(B + 4 * (i + 2 * q));
      __m64 r = BlendPairMMX(a, b, _mm_unpacklo_pi32(pair, pair), _mm_unpackhi_pi32(pair, pair));
      if (Ext)
        _mm_stream_pi(reinterpret_cast<__m64*>(Dst + 4 * (i + 2 * q)), r);
      else
        *reinterpret_cast<__m64_u*>(Dst + 4 * (i + 2 * q)) = r;
    }
  }
  // Streamed stores are weakly ordered; the fence makes them visible before any store that
  // follows.
  if (Ext) _mm_sfence();
  // MMX registers share the x87 state, so floating-point code run after this would fail without
  // the reset.
  _mm_empty();
}

__attribute__((target("sse2"))) inline __m128i WeightsSSE2(const TBlendProc& P, __m128i m, __m128i level,
                                                           __m128i band) {
  if (P.Kind == bkSmooth)
    return _mm_add_epi16(_mm_add_epi16(m, _mm_set1_epi16(1)), _mm_cmpeq_epi16(m, _mm_setzero_si128()));
  __m128i t = P.Kind == bkBandSub ? _mm_subs_epu16(m, level) : _mm_add_epi16(m, level);
  t = _mm_sub_epi16(t, _mm_subs_epu16(t, band));  // min(t, band)
  return _mm_sll_epi16(t, _mm_cvtsi32_si128(P.Shift));
}

// Four pixels: the products of the MMX pair, twice as wide.
__attribute__((target("sse2"))) inline __m128i BlendQuadSSE2(__m128i a, __m128i b, __m128i w01, __m128i w23) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo =
      _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), w01), 8);
  __m128i hi =
      _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), w23), 8);
  return _mm_add_epi8(b, _mm_packus_epi16(lo, hi));
}

__attribute__((target("sse2"))) void BlendRunSSE2(const TBlendProc& P, uint8_t* Dst, const uint8_t* A,
                                                  const uint8_t* B, const uint8_t* M, int From, int Width, int L) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i level = _mm_set1_epi16(static_cast<short>(L));
  const __m128i band = _mm_set1_epi16(static_cast<short>(P.BandWidth));
  // Bitmap rows are 16-byte aligned; a buffer of a test may not be.
  const bool stream = (reinterpret_cast<uintptr_t>(Dst + 4 * From) & 15) == 0;
  // One alignment test covers the whole run, as each store lies 16 bytes after the one before. A
  // streaming store to an unaligned address would fault.
  for (int i = From; i < From + Width; i += 8) {
    // Loads just eight mask bytes, one for each pixel of this round.
    __m128i w = WeightsSSE2(P, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(M + i)), zero),
                            level, band);
    for (int q = 0; q < 2; ++q) {
      // Each pixel's weight in the four lanes of its bytes.
      __m128i pairs = q == 0 ? _mm_unpacklo_epi16(w, w) : _mm_unpackhi_epi16(w, w);
      const int at = 4 * (i + 4 * q);
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + at));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + at));
      __m128i r = BlendQuadSSE2(a, b, _mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs));
      if (stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(Dst + at), r);
      else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + at), r);
    }
  }
  if (stream) _mm_sfence();
}

void BlendRun(const TBlendProc& P, uint8_t* Dst, const uint8_t* A, const uint8_t* B, const uint8_t* M, int From,
              int Width, int L) {
  switch (P.Variant) {
    case TBlendVariant::SSE2: BlendRunSSE2(P, Dst, A, B, M, From, Width, L); break;
    case TBlendVariant::MMXExtensions: BlendRunMMX<true>(P, Dst, A, B, M, From, Width, L); break;
    case TBlendVariant::MMX: BlendRunMMX<false>(P, Dst, A, B, M, From, Width, L); break;
    default: BlendRunScalar(P, Dst, A, B, M, From, Width, L); break;
  }
}

// The blend by the 8-bit mask within U less N; the runs of the grey pieces
// (alignment 8) address the 32-bit pictures by the same index.
void BlendRect(const TBlendProc& P, uint8_t* Dst, const uint8_t* A, const uint8_t* B, const uint8_t* Mask,
               int PicRowBytes, int MaskRowBytes, int MaskWidth, int Height, int L, const TRect& U, const TRect& N) {
  // A 32-bit row must be exactly four times the mask row for one index to fit both, and mask rows
  // must hold whole groups of eight because the vector versions write eight pixels a round.
  if (PicRowBytes != 4 * MaskRowBytes || MaskWidth > MaskRowBytes || MaskRowBytes % 8 != 0) return;
  RowSpan ps[4], ms[4];
  int pieces = UpdateSpans(ps, MaskWidth, Height, PicRowBytes, 8, pf8bit, pf32bit, U, N);
  UpdateSpans(ms, MaskWidth, Height, MaskRowBytes, 8, pf8bit, pf8bit, U, N);
  for (int s = 0; s < pieces; ++s) {
    if (ms[s].Count == 0) continue;
    const uint8_t* m = Mask - ms[s].Offset;
    ForEachRun(ms[s], [&](int i, int width) {
      BlendRun(P, Dst - ps[s].Offset, A - ps[s].Offset, B - ps[s].Offset, m, i, width, L);
    });
  }
}

TBlendProc NewBlendProc(TBlendVariant V, TBlendKind K, int BandWidth) {
  int shift = 0;
  // Finds the shift that scales a full band to 256. A width of 64 steps past 256 and 128 and stops
  // at shift 2, since 64 << 2 = 256. The smooth kind uses neither the width nor the shift.
  if (K != bkSmooth) {
    BandWidth = std::clamp(BandWidth, 1, 256);
    while ((1 << (8 - shift)) > BandWidth && shift < 8) ++shift;
  }
  // The requested variant is lowered step by step to what the processor offers, so a caller may
  // ask for any of them. The order matters: SSE2 may fall to the MMX extensions or directly to
  // MMX.
  if (V != TBlendVariant::Scalar && !HasMMX) V = TBlendVariant::Scalar;
  if (V == TBlendVariant::SSE2 && !HasSSE2) V = HasMMXExtensions ? TBlendVariant::MMXExtensions : TBlendVariant::MMX;
  if (V == TBlendVariant::MMXExtensions && !HasMMXExtensions) V = TBlendVariant::MMX;
  return TBlendProc{V, K, shift, BandWidth};
}

}  // namespace

// Besides MMX this asks for a display of at least 15 bits per pixel; palette displays are refused.
bool MachineAllowsSmoothing() {
  if (!HasMMX) return false;
  switch (DevicePixelFormat()) {
    case pf15bit:
    case pf16bit:
    case pf24bit:
    case pf32bit: return true;
    default: return false;
  }
}

TBlendVariant PreferredBlendVariant() {
  if (HasMMX && HasSSE2) return TBlendVariant::SSE2;
  if (HasMMX && HasMMXExtensions) return TBlendVariant::MMXExtensions;
  return HasMMX ? TBlendVariant::MMX : TBlendVariant::Scalar;
}

TBlendProc CreateSmoothBlendProc() { return CreateSmoothBlendProc(PreferredBlendVariant()); }
TBlendProc CreateSmoothBlendProc(TBlendVariant Variant) { return NewBlendProc(Variant, bkSmooth, 0); }

// Old is passed as A and New as B, so grey 255 shows the old picture, 0 the new one, and 127
// weighs 128, half of each.
void SmoothBlendRect(const TBlendProc& Proc, uint8_t* Work, const uint8_t* New, const uint8_t* Old, const uint8_t* Grey,
                     int PicRowBytes, int MaskRowBytes, int MaskWidth, int Height, const TRect& U, const TRect& N) {
  BlendRect(Proc, Work, Old, New, Grey, PicRowBytes, MaskRowBytes, MaskWidth, Height, 0, U, N);
}

TBlendProc CreateBandBlendProc(int BandWidth, bool Add) {
  return CreateBandBlendProc(BandWidth, Add, PreferredBlendVariant());
}
TBlendProc CreateBandBlendProc(int BandWidth, bool Add, TBlendVariant Variant) {
  return NewBlendProc(Variant, Add ? bkBandAdd : bkBandSub, BandWidth);
}

void BandBlendRect(const TBlendProc& SubProc, const TBlendProc& AddProc, uint8_t* Dst, const uint8_t* A, const uint8_t* B,
                   const uint8_t* Mask, int PicRowBytes, int MaskRowBytes, int MaskWidth, int Height, int Level,
                   const TRect& U, const TRect& N) {
  // The sign of Level selects the procedure and its size is the offset: level 30 subtracts 30 from
  // the mask values, level -30 adds 30. SubProc and AddProc must therefore have been created with
  // Add false and true.
  const TBlendProc& p = Level >= 0 ? SubProc : AddProc;
  int l = std::min(std::abs(Level), 255);
  BlendRect(p, Dst, A, B, Mask, PicRowBytes, MaskRowBytes, MaskWidth, Height, l, U, N);
}

// ---- Level masks -------------------------------------------------------------

namespace {

// Bit k set for each of the 16 mask bytes from M on that lies in Lo..Hi.
__attribute__((target("sse2"))) inline int LevelsInRange16(const uint8_t* M, __m128i Lo, __m128i Hi) {
  __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(M));
  // SSE2 has no unsigned byte comparison, so m >= Lo is tested as max(m, Lo) == m and m <= Hi as
  // min(m, Hi) == m.
  __m128i in = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(m, Lo), m), _mm_cmpeq_epi8(_mm_min_epu8(m, Hi), m));
  return _mm_movemask_epi8(in);
}

// Copies pixel i of each mask byte in range, 16 mask bytes tested at once
// where SSE2 allows, so that the many runs of bytes out of range go by fast.
template <class Copy>
__attribute__((target("sse2"))) void EachInRangeSSE2(const uint8_t* Mask, int Count, int Lo, int Hi, Copy copy) {
  const __m128i lo = _mm_set1_epi8(static_cast<char>(Lo)), hi = _mm_set1_epi8(static_cast<char>(Hi));
  int i = -Count;
  for (; i + 16 <= 0; i += 16)
    for (int bits = LevelsInRange16(Mask + i, lo, hi); bits; bits &= bits - 1) copy(i + __builtin_ctz(bits));
  // The last Count % 16 mask bytes are tested singly, so nothing past the end pointer is read.
  for (; i < 0; ++i)
    if (Lo <= Mask[i] && Mask[i] <= Hi) copy(i);
}

}  // namespace

// Dst, Src and Mask point just past their data, and Count pixels before them are tested. Both
// limits are inclusive, and pixels whose mask byte is out of range keep their old contents.
void CopyThroughLevelMask(uint8_t* Dst, const uint8_t* Src, const uint8_t* Mask, int Count, int Lo, int Hi,
                          TPixelFormat Format) {
  auto in = [Lo, Hi](uint8_t m) { return Lo <= m && m <= Hi; };
  auto each = [&](auto Bpp) {
    constexpr int bpp = decltype(Bpp)::value;
    auto copy = [&](int i) { std::memcpy(Dst + i * bpp, Src + i * bpp, bpp); };
    // Levels outside the bytes can never match, nor can an empty range.
    if (Lo > Hi || Hi < 0 || Lo > 255) return;
    if (HasSSE2) {
      // The limits are broadcast as bytes, so they are clamped first: -20..300 becomes 0..255,
      // where an unclamped 300 would turn into 44.
      EachInRangeSSE2(Mask, Count, std::max(Lo, 0), std::min(Hi, 255), copy);
      return;
    }
    for (int i = -Count; i < 0; ++i)
      if (in(Mask[i])) copy(i);
  };
  switch (Format) {
    case pf32bit: each(std::integral_constant<int, 4>()); break;
    case pf24bit: each(std::integral_constant<int, 3>()); break;
    case pf15bit:
    case pf16bit: each(std::integral_constant<int, 2>()); break;
    case pf8bit: each(std::integral_constant<int, 1>()); break;
    case pf4bit:
      // One picture byte answers to two mask bytes, the even index deciding the high nibble, which
      // is the left pixel. If just one of them is in range, the other nibble is preserved.
      for (int i = -(Count / 2); i < 0; ++i) {
        bool first = in(Mask[2 * i]), second = in(Mask[2 * i + 1]);
        if (first && second)
          Dst[i] = Src[i];
        else if (first)
          Dst[i] = static_cast<uint8_t>((Dst[i] & 0x0F) | (Src[i] & 0xF0));
        else if (second)
          Dst[i] = static_cast<uint8_t>((Dst[i] & 0xF0) | (Src[i] & 0x0F));
      }
      break;
    default: break;
  }
}
