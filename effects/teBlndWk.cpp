/*
 * Makes one picture out of two at a given level. BlendPictures is the entry: a pattern leads to a
 * GDI copy through a brush, 15- and 16-bit pixels or a processor without MMX lead to the integer
 * loop over 32-bit words, and the rest goes to the byte loops. The three byte loops compute the
 * same floor formula and leave the same tail bytes alone, so the processor's features do not
 * change the result. Where a path leaves pixels untouched, Dst must already hold the right ones.
 */
#include "effects/teBlndWk.h"

#include <emmintrin.h>
#include <mmintrin.h>

#include <cstring>

#include "effects/teRender.h"

using namespace vcl;

// Entries come in fours that repeat one position in the four 4x4 quarters, which keeps the cover
// even. The first 16 have both coordinates even and the next 16 both odd, so after 32 entries the
// pattern is a checkerboard.
const uint8_t StippleOrder[64][2] = {
    {4, 4}, {0, 0}, {4, 0}, {0, 4}, {6, 6}, {2, 2}, {6, 2}, {2, 6}, {6, 4}, {2, 0}, {6, 0}, {2, 4}, {4, 6},
    {0, 2}, {4, 2}, {0, 6}, {5, 7}, {1, 3}, {5, 3}, {1, 7}, {7, 5}, {3, 1}, {7, 1}, {3, 5}, {7, 7}, {3, 3},
    {7, 3}, {3, 7}, {5, 5}, {1, 1}, {5, 1}, {1, 5}, {5, 4}, {1, 0}, {5, 0}, {1, 4}, {7, 6}, {3, 2}, {7, 2},
    {3, 6}, {7, 4}, {3, 0}, {7, 0}, {3, 4}, {5, 6}, {1, 2}, {5, 2}, {1, 6}, {6, 7}, {2, 3}, {6, 3}, {2, 7},
    {4, 5}, {0, 1}, {4, 1}, {0, 5}, {4, 7}, {0, 3}, {4, 3}, {0, 7}, {6, 5}, {2, 1}, {6, 1}, {2, 5}};

uint8_t* PictureBits(TBitmap* Picture) {
  if (!Picture || Picture->Height() <= 0 || Picture->Width() <= 0) return nullptr;
  return Picture->ScanLine(Picture->Height() - 1);
}

void SetStipplePixel(TBitmap* Pattern, int N) {
  if (N < 1 || N > 64) return;
  Pattern->Canvas()->SetPixel(StippleOrder[N - 1][0], StippleOrder[N - 1][1], clBlack);
}

void CopyThroughPattern(TCanvas* Canvas, TCanvas* Source, TBitmap* Pattern, int Width, int Height) {
  Canvas->Brush.SetBitmap(Pattern);
  Canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csBrushValid);
  HDC dc = Canvas->Handle();
  // The pattern's black pixels take the text colour: the source shows there.
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  // Black and white turn the pattern into all-zero and all-one bits, which a bitwise raster
  // operation needs to choose between source and canvas without mixing them.
  COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, 0, 0, Width, Height, Source->Handle(), 0, 0, 0x00AC0744);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  // The pattern belongs to the caller, who may delete it later, so the brush must not keep it.
  Canvas->Brush.SetBitmap(nullptr);
  Canvas->Refresh();
}

void BlendByStipple(TBitmap* Dst, TBitmap* A, TBitmap*, TBitmap* Pattern, int Count) {
  // Setting starts again at pixel 1, so steps that were skipped are caught up; setting a pixel
  // that is already black changes nothing.
  for (int n = 1; n <= Count && n <= 64; ++n) SetStipplePixel(Pattern, n);
  CopyThroughPattern(Dst->Canvas(), A->Canvas(), Pattern, Dst->Width(), Dst->Height());
}

namespace {

// The two channel groups of a 32-bit word, each channel with room to grow.
struct TChannelGroups {
  uint32_t Low, High;
  int Shift;  // the high group is moved down by this before and back after
};
// Unused bits between the channels of a group take the growth of the product. The byte group
// leaves 8, enough for any factor up to 255; the other two leave at least 5, enough for the odd
// factors of their levels, which stay at 15 or below.
constexpr TChannelGroups BytesGroups{0x00FF00FF, 0xFF00FF00, 8};
constexpr TChannelGroups Groups15{0x03E07C1F, 0x7C1F03E0, 5};
constexpr TChannelGroups Groups16{0x07E0F81F, 0xF81F07E0, 5};

// Every other format is blended bytewise. This also suits 24-bit pixels, which straddle the words,
// because each byte is blended by itself.
const TChannelGroups& GroupsFor(TPixelFormat PixelFormat) {
  if (PixelFormat == pf15bit) return Groups15;
  if (PixelFormat == pf16bit) return Groups16;
  return BytesGroups;
}

// W = M x 2^(8 - S) with M odd, so that floor(x * W / 256) = (x * M) >> S.
struct TWeightSplit {
  uint32_t M;
  int S;
};
// Example: 96 is 3 x 2^5, so M is 3 and S is 3, and x * 96 / 256 becomes x * 3 / 8. Weight 0 has
// no set bit to find and would loop forever; its zero factor makes the blend return Q.
TWeightSplit SplitWeight(int W) {
  if (W <= 0) return {0, 0};
  int tz = 0;
  while (!((W >> tz) & 1)) ++tz;
  return {static_cast<uint32_t>(W) >> tz, 8 - tz};
}

// P - Q may borrow from the next channel, but adding Q back cancels the borrow, and the mask drops
// fraction bits that slid down from the channel above. With P 0, Q 100 and weight 64 (M 1, S 2)
// the channel ends at 100 - 25 = 75.
inline uint32_t BlendGroup(uint32_t P, uint32_t Q, uint32_t Mask, TWeightSplit Wt) {
  uint32_t product = ((P - Q) * Wt.M) >> Wt.S;
  return (product + Q) & Mask;
}

// Q + floor((P - Q) * W / 256) for every channel of the word.
inline uint32_t BlendWord(uint32_t P, uint32_t Q, const TChannelGroups& G, TWeightSplit Wt) {
  const uint32_t highMask = G.High >> G.Shift;
  uint32_t lo = BlendGroup(P & G.Low, Q & G.Low, G.Low, Wt);
  uint32_t hi = BlendGroup((P & G.High) >> G.Shift, (Q & G.High) >> G.Shift, highMask, Wt);
  return lo | (hi << G.Shift);
}

// Copying the bytes allows any alignment and keeps clear of the aliasing rules.
inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StoreWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

constexpr int BlockBytes = 4096;

// Touches a block at a stride of 32 bytes so that it is in the cache.
void PreRead(const uint8_t* p, int Bytes) {
  // Volatile keeps the compiler from dropping loads whose sum nobody uses.
  volatile uint32_t sink = 0;
  for (int i = 0; i < Bytes; i += 32) sink = sink + LoadWord(p + i);
}

__attribute__((target("mmx"))) inline __m64 BlendUnit(__m64 a, __m64 b, __m64 level) {
  // (a - b) x Level in 16 bits keeps bits 8..15 of the true product, which
  // are floor((a - b) x Level / 256) modulo 256: adding b bytewise is exact.
  const __m64 zero = _mm_setzero_si64();
  __m64 lo = _mm_mullo_pi16(_mm_sub_pi16(_mm_unpacklo_pi8(a, zero), _mm_unpacklo_pi8(b, zero)), level);
  __m64 hi = _mm_mullo_pi16(_mm_sub_pi16(_mm_unpackhi_pi8(a, zero), _mm_unpackhi_pi8(b, zero)), level);
  // The logical shift leaves 0..255 in each lane, so the saturating pack changes nothing. For a 0,
  // b 100 and level 64 the product is -6400, stored as 0xE700; its high byte 231 plus 100 wraps to
  // 75.
  return _mm_add_pi8(_mm_packs_pu16(_mm_srli_pi16(lo, 8), _mm_srli_pi16(hi, 8)), b);
}

__attribute__((target("mmx"))) void BlendUnits(uint8_t* d, const uint8_t* a, const uint8_t* b, int Units,
                                               __m64 level, bool Stream) {
  for (int i = 0; i < Units; ++i, d += 8, a += 8, b += 8) {
    __m64 va, vb;
    std::memcpy(&va, a, 8);
    std::memcpy(&vb, b, 8);
    __m64 r = BlendUnit(va, vb, level);
    // Streamed stores go around the cache and are weakly ordered, so the calling function ends
    // with a fence.
    if (Stream)
      __asm__ volatile("movntq %1, %0" : "=m"(*reinterpret_cast<__m64*>(d)) : "y"(r));
    else
      std::memcpy(d, &r, 8);
  }
}

__attribute__((target("sse2"))) inline __m128i BlendUnit16(__m128i a, __m128i b, __m128i level) {
  // The same 16-bit products as the 8-byte unit, twice as wide.
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), level);
  __m128i hi = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), level);
  return _mm_add_epi8(_mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)), b);
}

__attribute__((target("sse2"))) void BlendUnits16(uint8_t* d, const uint8_t* a, const uint8_t* b, int Units,
                                                  __m128i level, bool Stream) {
  for (int i = 0; i < Units; ++i, d += 16, a += 16, b += 16) {
    __m128i r = BlendUnit16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), level);
    if (Stream)
      _mm_stream_si128(reinterpret_cast<__m128i*>(d), r);
    else
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r);
  }
}

// The shift must round down, not toward zero, to match the vector loops: a 10, b 20 and level 100
// give -1000 >> 8 = -4 and so 16, where a division would give 17.
inline uint8_t BlendByte(uint8_t a, uint8_t b, int Level) {
  return static_cast<uint8_t>(b + (((a - b) * Level) >> 8));
}

}  // namespace

__attribute__((target("sse2"))) void BlendBytesSSE2(void* DstBits, const void* ABits, const void* BBits, int Size,
                                                    int Level) {
  if (Size <= 0) return;
  auto* d = static_cast<uint8_t*>(DstBits);
  auto* a = static_cast<const uint8_t*>(ABits);
  auto* b = static_cast<const uint8_t*>(BBits);
  // Stores past the cache need a 16-byte aligned destination; bitmap memory
  // always is, a buffer of a test may not be.
  const bool stream = (reinterpret_cast<uintptr_t>(d) & 15) == 0;
  const __m128i level = _mm_set1_epi16(static_cast<short>(Level));
  int units = Size / 16;
  BlendUnits16(d, a, b, units, level, stream);
  if (stream) _mm_sfence();
  // The bytes the 8-byte loop and its last word would cover.
  const int bytes = (Size / 8) * 8 + ((Size % 8) >= 4 ? 4 : 0);
  // With Size 30 the wide loop does 16 bytes and this one goes on to byte 28; the last 2 stay as
  // they were, just as in the MMX loop.
  for (int i = units * 16; i < bytes; ++i) d[i] = BlendByte(a[i], b[i], Level);
}

__attribute__((target("mmx"))) void BlendBytesMMX(void* DstBits, const void* ABits, const void* BBits, int Size,
                                                  int Level) {
  if (Size <= 0) return;
  auto* d = static_cast<uint8_t*>(DstBits);
  auto* a = static_cast<const uint8_t*>(ABits);
  auto* b = static_cast<const uint8_t*>(BBits);
  const bool stream = HasMMXExtensions;
  const __m64 level = _mm_set1_pi16(static_cast<short>(Level));
  int done = 0;
  // Both sources are read ahead one block at a time, so that the blend itself finds its input in
  // the cache.
  for (; done + BlockBytes <= Size; done += BlockBytes) {
    PreRead(b + done, BlockBytes);
    PreRead(a + done, BlockBytes);
    BlendUnits(d + done, a + done, b + done, BlockBytes / 8, level, stream);
  }
  int units = (Size - done) / 8;
  BlendUnits(d + done, a + done, b + done, units, level, stream);
  done += units * 8;
  // MMX registers share the x87 state, which has to be released before any later floating-point
  // code runs on it.
  _mm_empty();
  if (Size - done >= 4)
    StoreWord(d + done, BlendWord(LoadWord(a + done), LoadWord(b + done), BytesGroups, SplitWeight(Level)));
  if (stream) __asm__ volatile("sfence" ::: "memory");
}

void BlendBytesScalar(void* DstBits, const void* ABits, const void* BBits, int Size, int Level) {
  auto* d = static_cast<uint8_t*>(DstBits);
  auto* a = static_cast<const uint8_t*>(ABits);
  auto* b = static_cast<const uint8_t*>(BBits);
  // Whole 8-byte units and one last 4-byte word, as the MMX loop covers.
  const int bytes = (Size / 8) * 8 + ((Size % 8) >= 4 ? 4 : 0);
  for (int i = 0; i < bytes; ++i) d[i] = BlendByte(a[i], b[i], Level);
}

void BlendPicturesMMX(void* DstBits, const void* ABits, const void* BBits, int Size, int Level) {
  if (HasMMX && HasSSE2)
    BlendBytesSSE2(DstBits, ABits, BBits, Size, Level);
  else if (HasMMX)
    BlendBytesMMX(DstBits, ABits, BBits, Size, Level);
  else
    BlendBytesScalar(DstBits, ABits, BBits, Size, Level);
}

void BlendPicturesGenerated(void* DstBits, const void* ABits, const void* BBits, TPixelFormat PixelFormat, int Size,
                            int Level, int EqualShare) {
  const bool sixteen = PixelFormat == pf15bit || PixelFormat == pf16bit;
  const TChannelGroups& g = GroupsFor(PixelFormat);
  // Brings 32nds to the 256ths that SplitWeight expects.
  int w = sixteen ? Level * 8 : Level;
  auto* d = static_cast<uint8_t*>(DstBits);
  auto* p = static_cast<const uint8_t*>(ABits);
  auto* q = static_cast<const uint8_t*>(BBits);
  if (w > 128) {
    // The weighted picture changes roles so that the odd factor stays small.
    std::swap(p, q);
    // A 16-bit level of 31 gives weight 248 with factor 31; after the exchange it is weight 8 with
    // factor 1. At the top levels, 32 and 255, the weight becomes 0 and the result is exactly the
    // entering picture.
    w = (sixteen ? 256 : 255) - w;
  }
  const TWeightSplit wt = SplitWeight(w);
  const bool skipEqual = EqualShare >= 10;
  const int words = Size / 4;
  for (int i = 0; i < words; ++i) {
    uint32_t pw = LoadWord(p + i * 4), qw = LoadWord(q + i * 4);
    // Equal words blend to themselves at any level, so skipping them is right as long as Dst
    // already holds them, which TBlendTransition::Initialize sees to by copying the old picture.
    if (skipEqual && pw == qw) continue;
    StoreWord(d + i * 4, BlendWord(pw, qw, g, wt));
  }
}

void BlendPictures(TBitmap* Dst, TBitmap* A, TBitmap* B, TBitmap* Pattern, TPixelFormat PixelFormat, int Level,
                   int EqualShare) {
  if (Pattern) {
    BlendByStipple(Dst, A, B, Pattern, Level);
    return;
  }
  const int rowBytes = BytesPerScanline(A, PixelFormat, 32);
  // The three buffers must hold Size bytes each; anything else is left alone.
  for (TBitmap* bmp : {Dst, A, B})
    if (bmp->Width() != A->Width() || bmp->Height() != Dst->Height() ||
        DibRowBytes(bmp->Width(), bmp->BitCount()) != rowBytes)
      return;
  const int size = rowBytes * Dst->Height();
  uint8_t* d = PictureBits(Dst);
  uint8_t* a = PictureBits(A);
  uint8_t* b = PictureBits(B);
  if (!d || !a || !b) return;
  // Channels of 15- and 16-bit pixels cross byte borders, so the byte loops cannot blend them.
  if (PixelFormat == pf15bit || PixelFormat == pf16bit || !HasMMX)
    BlendPicturesGenerated(d, a, b, PixelFormat, size, Level, EqualShare);
  else
    BlendPicturesMMX(d, a, b, size, Level);
}

// Both buffers must hold N * 4 bytes; the caller cuts N to the smaller picture.
int CountEqualDWords(const void* P, const void* Q, int N) {
  auto* p = static_cast<const uint8_t*>(P);
  auto* q = static_cast<const uint8_t*>(Q);
  int n = 0;
  for (int i = 0; i < N; ++i)
    if (LoadWord(p + i * 4) == LoadWord(q + i * 4)) ++n;
  return n;
}
