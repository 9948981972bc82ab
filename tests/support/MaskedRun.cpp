/*
 * Looks up transitions by kind and style, and compares pixels in the bitmaps' own memory, so that
 * formats from 1 to 32 bits are checked without colour conversion. GdiFlush comes before such
 * reads because GDI may still hold batched drawing.
 */
#include "tests/support/MaskedRun.h"

#include <cstdio>
#include <cstring>

#include "player/TransitionUnit.h"

using namespace vcl;

namespace maskedtest {

int TransitionNumberOf(int Kind, int Style, int SubStyle) {
  for (int i = 0; i < TransitionTableCount; ++i)
    if (TransitionTable[i].Kind == Kind && TransitionTable[i].Style == Style && TransitionTable[i].SubStyle == SubStyle)
      return i;
  return -1;
}

bool SamePixel(TBitmap* A, TBitmap* B, int X, int Y) {
  GdiFlush();
  // A's depth is used for both bitmaps, so they must share one format.
  int bits = A->BitCount();
  const uint8_t* a = A->ScanLine(Y);
  const uint8_t* b = B->ScanLine(Y);
  // XOR leaves a bit set where the two differ, and the leftmost pixel is the high bit: X = 10
  // tests 0x20 of byte 1.
  if (bits == 1) return ((a[X / 8] ^ b[X / 8]) & (0x80 >> (X % 8))) == 0;
  if (bits == 4) {
    uint8_t m = (X % 2) ? 0x0F : 0xF0;
    return (a[X / 2] & m) == (b[X / 2] & m);
  }
  int n = bits / 8;
  return std::memcmp(a + X * n, b + X * n, static_cast<size_t>(n)) == 0;
}

bool MaskBlack(TBitmap* Mask, int X, int Y) {
  GdiFlush();
  return !(Mask->ScanLine(Y)[X / 8] & (0x80 >> (X % 8)));
}

std::string FirstWrongPixel(const MaskedPass& Pass, const std::function<bool(int X, int Y)>& Revealed, TBitmap* Of) {
  if (!Of) Of = Pass.Work();
  for (int y = 0; y < Pass.Height; ++y)
    for (int x = 0; x < Pass.Width; ++x) {
      bool want = Revealed(x, y);
      // The old side is OldCopy because in hard mode the effect paints over Old itself.
      if (!SamePixel(Of, want ? Pass.New.get() : Pass.OldCopy.get(), x, y)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d,%d (want %s)", x, y, want ? "new" : "old");
        return buf;
      }
    }
  return {};
}

}  // namespace maskedtest
