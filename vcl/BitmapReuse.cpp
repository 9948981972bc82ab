/*
 * Holds a pool of freed DIB sections, all of one set size, behind a single lock. SetBitmapReuse
 * fixes the size and the limit, KeepDib puts a DIB in, and TakeKeptDib hands one out or, for a
 * bigger request, empties the pool. While a DIB is in the pool the pool owns its handle; once
 * taken, it belongs to the caller.
 */
#include "BitmapReuse.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace vcl {

namespace {

struct TKeptDib {
  HBITMAP Dib;
  uint8_t* Pixels;
  TBitmap::DibFormat Format;
};

struct TKept {
  std::mutex Lock;
  int Count = 0, Width = 0, Height = 0;
  HDC Probe = nullptr;
  std::vector<TKeptDib> Dibs;
};

// Never deleted, so a bitmap freed while the program exits still finds the lock and the list.
TKept& Kept() {
  static TKept* k = new TKept;
  return *k;
}

int64_t DibBytes(const TBitmap::DibFormat& f, int w, int h) { return static_cast<int64_t>(DibRowBytes(w, f.Bits)) * h; }

void GiveBackAll(TKept& k) {
  for (const TKeptDib& d : k.Dibs) DeleteObject(d.Dib);
  k.Dibs.clear();
}

}  // namespace

void SetBitmapReuse(int Count, int Width, int Height) {
  TKept& k = Kept();
  std::lock_guard<std::mutex> g(k.Lock);
  if (Count <= 0 || Width != k.Width || Height != k.Height) GiveBackAll(k);
  k.Count = std::max(Count, 0);
  k.Width = Width;
  k.Height = Height;
}

int KeptBitmaps() {
  TKept& k = Kept();
  std::lock_guard<std::mutex> g(k.Lock);
  return static_cast<int>(k.Dibs.size());
}

HBITMAP TakeKeptDib(const TBitmap::DibFormat& Format, int Width, int Height, bool Zero, uint8_t*& Pixels) {
  TKept& k = Kept();
  std::lock_guard<std::mutex> g(k.Lock);
  if (k.Dibs.empty()) return nullptr;
  if (Width == k.Width && Height == k.Height) {
    for (size_t i = 0; i < k.Dibs.size(); ++i) {
      // Colours need no comparing, since KeepDib refuses a DIB with a colour table.
      const TBitmap::DibFormat& f = k.Dibs[i].Format;
      if (f.Bits != Format.Bits || f.Compression != Format.Compression ||
          !std::equal(f.Masks, f.Masks + 3, Format.Masks))
        continue;
      TKeptDib d = k.Dibs[i];
      k.Dibs.erase(k.Dibs.begin() + static_cast<ptrdiff_t>(i));
      if (Zero) std::memset(d.Pixels, 0, static_cast<size_t>(DibBytes(d.Format, Width, Height)));
      Pixels = d.Pixels;
      return d.Dib;
    }
  }
  // Compared in bytes: with 1920 x 1080 at 32 bits kept (8294400 bytes), a request for that size
  // at 24 bits (6220800) leaves the pool alone, while 4000 x 3000 at 24 bits (36000000) empties
  // it.
  int64_t largest = 0;
  for (const TKeptDib& d : k.Dibs) largest = std::max(largest, DibBytes(d.Format, k.Width, k.Height));
  if (DibBytes(Format, Width, Height) > largest) GiveBackAll(k);
  return nullptr;
}

bool KeepDib(HBITMAP Dib, uint8_t* Pixels, const TBitmap::DibFormat& Format, int Width, int Height) {
  TKept& k = Kept();
  if (!Dib || !Pixels || Format.Bits < 16 || !Format.Colors.empty()) return false;
  std::lock_guard<std::mutex> g(k.Lock);
  if (Width != k.Width || Height != k.Height || static_cast<int>(k.Dibs.size()) >= k.Count) return false;
  // A DIB still selected into someone else's DC (its handle was handed out)
  // cannot be given to another bitmap.
  if (!k.Probe) k.Probe = CreateCompatibleDC(nullptr);
  HGDIOBJ old = k.Probe ? SelectObject(k.Probe, Dib) : nullptr;
  if (!old) return false;
  // Selected out again at once, because GDI does not delete a bitmap that is selected into a DC.
  SelectObject(k.Probe, old);
  k.Dibs.push_back({Dib, Pixels, Format});
  return true;
}

}  // namespace vcl
