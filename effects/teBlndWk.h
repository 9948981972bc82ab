// Blending two pictures into a third by a level: the cross-fade step, as an
// ordered stipple on palette displays, 8 bytes at a time with MMX, and as an
// integer loop specialised for the level elsewhere.
#pragma once
#include <cstdint>

#include "vcl/Graphics.h"

// The order in which the pixels of an 8x8 pattern are set, (x, y) each;
// after k entries k/64 of any area is covered, evenly spread.
extern const uint8_t StippleOrder[64][2];

// The start of a bottom-up picture's pixel memory: its bottom row, the rows
// following each other without gaps.
uint8_t* PictureBits(vcl::TBitmap* Picture);

// Sets pixel N (1..64, in StippleOrder) of the 8x8 pattern to black.
void SetStipplePixel(vcl::TBitmap* Pattern, int N);
// Copies Width x Height of Source onto Canvas from the top-left through the
// 8x8 Pattern brush, tiled from the top-left: the source where the pattern is
// black, the canvas kept where it is white.
void CopyThroughPattern(vcl::TCanvas* Canvas, vcl::TCanvas* Source, vcl::TBitmap* Pattern, int Width, int Height);
// Sets pattern pixels 1..Count, then copies A onto Dst where the pattern is
// black; elsewhere Dst keeps what it had. B is not used.
void BlendByStipple(vcl::TBitmap* Dst, vcl::TBitmap* A, vcl::TBitmap* B, vcl::TBitmap* Pattern, int Count);

// Every byte: b + floor((a - b) * Level / 256), Level 0..255. Runs the SSE2
// loop when the processor has SSE2, else the MMX loop when it has MMX, else
// their scalar twin.
void BlendPicturesMMX(void* DstBits, const void* ABits, const void* BBits, int Size, int Level);
// The three ways of BlendPicturesMMX, for tests that hold them to the same
// bytes.
void BlendBytesSSE2(void* DstBits, const void* ABits, const void* BBits, int Size, int Level);
void BlendBytesMMX(void* DstBits, const void* ABits, const void* BBits, int Size, int Level);
void BlendBytesScalar(void* DstBits, const void* ABits, const void* BBits, int Size, int Level);

// The integer blend by channel groups of 32-bit words. Level is in 32nds for
// pf15bit and pf16bit (1..31), else in 256ths (1..254). Above half the
// pictures change roles with the complementary weight. With EqualShare 10 or
// more, words equal in A and B are left as Dst holds them.
void BlendPicturesGenerated(void* DstBits, const void* ABits, const void* BBits, vcl::TPixelFormat PixelFormat,
                            int Size, int Level, int EqualShare);

// Makes Dst the blend of A (entering) and B (leaving) at Level: by Pattern
// when given (Level = pattern pixels), else by the integer or the MMX loop.
void BlendPictures(vcl::TBitmap* Dst, vcl::TBitmap* A, vcl::TBitmap* B, vcl::TBitmap* Pattern,
                   vcl::TPixelFormat PixelFormat, int Level, int EqualShare);

// How many of the first N 32-bit words are equal in P and Q.
int CountEqualDWords(const void* P, const void* Q, int N);
