// Reuse of the pixel memory of large bitmaps. Under this Wine the first touch
// of a fresh DIB section's pages costs about 2.5 ms a megapixel; a DIB kept
// from a freed bitmap costs nothing. A bitmap of the same size and format
// then takes it, refilled as a fresh one would be. Off until a size is set:
// only the playback window, which knows what its slide changes take again,
// turns it on.
#pragma once
#include <windows.h>

#include <cstdint>

#include "GraphicsBitmap.h"

namespace vcl {

// Keeps up to Count freed DIBs of Width x Height (16 bits a pixel or more)
// for reuse; a Count of 0 gives back every kept one and keeps none.
void SetBitmapReuse(int Count, int Width, int Height);
// How many DIBs are kept now.
int KeptBitmaps();

// For TBitmap: a kept DIB of this format and size, or nullptr. Zero refills
// it with zero bytes, as a fresh DIB comes; without it the caller writes
// every pixel. A bitmap larger than the kept ones (a photo among screen-size
// bitmaps) first takes every kept DIB back to the system: the peak of
// memory comes with the largest bitmaps, and the kept ones must not add to
// it.
HBITMAP TakeKeptDib(const TBitmap::DibFormat& Format, int Width, int Height, bool Zero, uint8_t*& Pixels);
// Keeps a DIB that a bitmap gives up; false when it is not kept (the caller
// deletes it).
bool KeepDib(HBITMAP Dib, uint8_t* Pixels, const TBitmap::DibFormat& Format, int Width, int Height);

}  // namespace vcl
