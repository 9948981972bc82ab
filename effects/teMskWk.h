// Pixel workers of the masked effects: copying through 1-bit masks, mask
// arithmetic, the split of an update area into row spans, grey masks and the
// blends by them. Bitmaps are bottom-up DIBs addressed by a pointer just past
// their pixel memory and negative pixel indices; the mask and the pictures of
// one run are equally wide in pixels, so one index reaches all of them.
#pragma once
#include <windows.h>

#include <cstdint>

#include "vcl/Graphics.h"

// Just past the pixel memory of a DIB (the end of its top row).
uint8_t* PixelsEnd(vcl::TBitmap* Bitmap);
// Bytes of one row of the bitmap's DIB.
int RowBytesOf(const vcl::TBitmap* Bitmap);

// A piece of an update area: walk from -Count (relative to the piece's end)
// upwards, Width pixels, then Skip pixels, until the index reaches 0.
struct RowSpan {
  int32_t Offset = 0;  // bytes from the end of the pixel memory to the end of the piece in its top row
  int32_t Width = 0;
  int32_t Skip = 0;
  int32_t Count = 0;
};

// Bytes per pixel of a format (pf1bit 1/8 ... pf32bit 4; 0 for device and custom).
float BytesPerPixelOf(vcl::TPixelFormat Format);

// 1 = whole rows, 2 = one band, 3 = four pieces around the unchanged rectangle.
// Widens U and narrows N to the alignment (both are changed).
int SplitUpdateRect(int W, int Allowance, int Align, vcl::TRect& U, vcl::TRect& N, vcl::TPixelFormat Format);
// One span for kinds 1 and 2, four (above, right, left, below) for kind 3.
void CalcRectSpans(int Kind, RowSpan* Spans, int RowBytes, const vcl::TRect& U, const vcl::TRect& N,
                   vcl::TPixelFormat Format);
// Kind and spans for a worker: U clipped to the rows of the bitmap, then split
// with allowance 0; answers the number of spans (1 or 4).
int UpdateSpans(RowSpan* Spans, int WidthPixels, int Height, int RowBytes, int Align, vcl::TPixelFormat SplitFormat,
                vcl::TPixelFormat SpanFormat, vcl::TRect U, vcl::TRect N);
// Calls Run(first index, width) for every row run of a span; indices are
// relative to the span's end and count pixels.
template <class F>
void ForEachRun(const RowSpan& S, F&& Run) {
  if (S.Count <= 0 || S.Width <= 0) return;
  for (int32_t i = -S.Count; i < 0; i += S.Width + S.Skip) Run(i, S.Width);
}

// A grey logical palette (entry i = red, green and blue i); the bitmap that
// receives it owns it.
HPALETTE CreateGrayPalette();

// Each new pixel whose mask bit is black goes to the work bitmap, within U
// less N.
void CopyThroughMask(uint8_t* Work, const uint8_t* New, const uint8_t* Mask, int MaskWidth, int PicRowBytes,
                     int MaskRowBytes, int Height, vcl::TPixelFormat Format, const vcl::TRect& U,
                     const vcl::TRect& N);
// Complements every 32-bit word from Mask + 4 * Words (Words negative) to Mask.
void InvertMask(uint8_t* Mask, int Words);
// Per word of U less N: Prev := Prev and Mask; Mask := Mask or not old Prev.
void CombineMasks(vcl::TBitmap* Mask, vcl::TBitmap* Prev, int RowBytes, const vcl::TRect& U, const vcl::TRect& N);

// Every grey value below 255 within U less N drops by X, not below 0.
void FadeGreyMask(uint8_t* Grey, int RowBytes, int Width, int Height, int X, const vcl::TRect& U,
                  const vcl::TRect& N);
// Where the previous mask is below 255 the value becomes it less X, not below 0.
void FadeFromPrevGreyMask(uint8_t* Grey, const uint8_t* PrevGrey, int RowBytes, int Width, int Height, int X,
                          const vcl::TRect& U, const vcl::TRect& N);

enum class TBlendVariant : uint8_t { Scalar, MMX, MMXExtensions, SSE2 };
enum TBlendKind : uint8_t { bkSmooth, bkBandSub, bkBandAdd };
// A routine blending 8 32-bit pixels a time by 8 weights. The variant is fixed
// when it is made.
struct TBlendProc {
  TBlendVariant Variant;
  TBlendKind Kind;
  int Shift;      // band: w = t << Shift
  int BandWidth;  // band: t is at most this
};
// The variant the processor allows (SSE2 first, then the extensions).
TBlendVariant PreferredBlendVariant();
// Whether graded blends may run: MMX and a display of 15 to 32 bits.
bool MachineAllowsSmoothing();
TBlendProc CreateSmoothBlendProc();
TBlendProc CreateSmoothBlendProc(TBlendVariant Variant);
// Old and new by the grey mask into the work bitmap within U less N: grey m
// weighs the old picture by (m + 1) / 256 (0 for m = 0).
void SmoothBlendRect(const TBlendProc& Proc, uint8_t* Work, const uint8_t* New, const uint8_t* Old, const uint8_t* Grey,
                     int PicRowBytes, int MaskRowBytes, int MaskWidth, int Height, const vcl::TRect& U,
                     const vcl::TRect& N);

// Every source pixel of the Count pixels before the end pointers whose mask
// byte lies in Lo..Hi goes to the destination.
void CopyThroughLevelMask(uint8_t* Dst, const uint8_t* Src, const uint8_t* Mask, int Count, int Lo, int Hi,
                          vcl::TPixelFormat Format);
// BandWidth is a power of two from 4 to 128; Add selects the adding variant.
TBlendProc CreateBandBlendProc(int BandWidth, bool Add);
TBlendProc CreateBandBlendProc(int BandWidth, bool Add, TBlendVariant Variant);
// A by weight t * 256 / BandWidth over B, t = m - L (subtracting, L >= 0) or
// m + |L| (adding, L < 0), clamped to 0..BandWidth.
void BandBlendRect(const TBlendProc& SubProc, const TBlendProc& AddProc, uint8_t* Dst, const uint8_t* A, const uint8_t* B,
                   const uint8_t* Mask, int PicRowBytes, int MaskRowBytes, int MaskWidth, int Height, int Level,
                   const vcl::TRect& U, const vcl::TRect& N);
