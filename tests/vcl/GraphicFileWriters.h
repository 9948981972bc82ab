// BMP, run-length BMP, icon and metafile files written byte by byte from the
// formats' public layouts. Free of windows.h: the native fuzz seeds use them
// too.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace filewriters {

using TData = std::vector<uint8_t>;

inline void Put16(TData& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
inline void Put32(TData& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// BMP compressions.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

// A BMP file with a 40-byte header, then extra (masks or colour table), then pixels.
inline TData Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const TData& extra, const TData& pixels,
                 uint32_t clrUsed = 0) {
  TData f(54 + extra.size() + pixels.size());
  f[0] = 'B', f[1] = 'M';
  Put32(f, 2, static_cast<uint32_t>(54 + extra.size() + pixels.size()));
  Put32(f, 10, static_cast<uint32_t>(54 + extra.size()));
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<uint32_t>(w));
  Put32(f, 22, static_cast<uint32_t>(h));
  Put16(f, 26, 1);
  Put16(f, 28, bits);
  Put32(f, 30, compression);
  Put32(f, 46, clrUsed);
  std::copy(extra.begin(), extra.end(), f.begin() + 54);
  std::copy(pixels.begin(), pixels.end(), f.begin() + 54 + static_cast<std::ptrdiff_t>(extra.size()));
  return f;
}

// Writes run-length codes; absolute runs get their padding to 16 bits.
struct Rle {
  int Bits;
  TData B;
  Rle& Run(int n, uint8_t v) {
    B.insert(B.end(), {static_cast<uint8_t>(n), v});
    return *this;
  }
  // Pixel values, one a pixel (nibbles at 4 bits).
  Rle& Abs(const TData& px) {
    B.insert(B.end(), {0, static_cast<uint8_t>(px.size())});
    const size_t from = B.size();
    if (Bits == 8) B.insert(B.end(), px.begin(), px.end());
    else
      for (size_t i = 0; i < px.size(); i += 2)
        B.push_back(static_cast<uint8_t>(px[i] << 4 | (i + 1 < px.size() ? px[i + 1] : 0)));
    if ((B.size() - from) & 1) B.push_back(0);
    return *this;
  }
  Rle& Eol() { return Raw({0, 0}); }
  Rle& Eob() { return Raw({0, 1}); }
  Rle& Delta(int dx, int dy) { return Raw({0, 2, static_cast<uint8_t>(dx), static_cast<uint8_t>(dy)}); }
  Rle& Raw(const TData& bytes) {
    B.insert(B.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

// A grey ramp of 16 entries: index i is (17i, 17i, 17i).
inline TData Ramp() {
  TData t;
  for (int i = 0; i < 16; ++i)
    t.insert(t.end(), {static_cast<uint8_t>(17 * i), static_cast<uint8_t>(17 * i), static_cast<uint8_t>(17 * i), 0});
  return t;
}

// A run-length BMP of the codes over the ramp; its header claims the codes'
// size unless told another.
inline TData RleBmp(int w, int h, const Rle& r, uint32_t claimed = 0) {
  TData f = Bmp(w, h, static_cast<uint16_t>(r.Bits), r.Bits == 8 ? kRle8 : kRle4, Ramp(), r.B, 16);
  Put32(f, 34, claimed ? claimed : static_cast<uint32_t>(r.B.size()));
  return f;
}

// A 16 x 16 icon: 32-bit green, with its left half see-through.
inline TData GreenIcon() {
  const int n = 16, xorBytes = n * n * 4, andBytes = n * 4;
  const uint32_t size = 40 + xorBytes + andBytes;
  TData f(6 + 16 + size);
  Put16(f, 2, 1), Put16(f, 4, 1);
  f[6] = n, f[7] = n;
  Put16(f, 6 + 4, 1), Put16(f, 6 + 6, 32);
  Put32(f, 6 + 8, size), Put32(f, 6 + 12, 22);
  Put32(f, 22, 40), Put32(f, 26, n), Put32(f, 30, 2 * n), Put16(f, 34, 1), Put16(f, 36, 32);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      uint8_t* p = &f[62 + (y * n + x) * 4];
      p[1] = 0xFF;                 // green
      p[3] = x < 8 ? 0x00 : 0xFF;  // alpha
    }
  for (int y = 0; y < n; ++y) f[62 + xorBytes + y * 4] = 0xFF;  // mask: left 8 pixels see-through
  return f;
}

// Metafile records of 16-bit or 32-bit words, with the counts the headers want.
struct Records {
  TData D;
  unsigned Count = 0, Largest = 0;
  void Word(unsigned w, int bytes) {
    for (int i = 0; i < bytes; ++i) D.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
};

// An 8 x 6 Windows metafile: a red left half and a blue right half, each
// through a brush that is created, selected and deleted.
inline TData HalvesWmf() {
  Records r;
  auto record = [&](unsigned function, std::initializer_list<unsigned> words) {
    const unsigned size = 3 + static_cast<unsigned>(words.size());
    r.Word(size, 4), r.Word(function, 2);
    for (unsigned w : words) r.Word(w, 2);
    ++r.Count, r.Largest = std::max(r.Largest, size);
  };
  record(0x0103, {8});     // SetMapMode(MM_ANISOTROPIC)
  record(0x020B, {0, 0});  // SetWindowOrg
  record(0x020C, {6, 8});  // SetWindowExt(y, x)
  for (int half = 0; half < 2; ++half) {
    record(0x02FC, {0, half ? 0x0000u : 0x00FFu, half ? 0x00FFu : 0x0000u, 0});  // CreateBrushIndirect
    record(0x012D, {0});                                                           // SelectObject
    record(0x041B, {6, half ? 8u : 4u, 0, half ? 4u : 0u});                        // Rectangle(b, r, t, l)
    record(0x01F0, {0});                                                           // DeleteObject
  }
  record(0x0000, {});  // end
  Records h;
  h.Word(1, 2), h.Word(9, 2), h.Word(0x300, 2), h.Word(static_cast<unsigned>(9 + r.D.size() / 2), 4), h.Word(1, 2),
      h.Word(r.Largest, 4), h.Word(0, 2);
  h.D.insert(h.D.end(), r.D.begin(), r.D.end());
  return h.D;
}

// A Windows metafile behind a placeable header whose box is w x h units at
// inch units an inch.
inline TData Placeable(const TData& wmf, int w, int h, int inch) {
  uint16_t head[11] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                       static_cast<uint16_t>(inch), 0, 0, 0};
  for (int i = 0; i < 10; ++i) head[10] ^= head[i];
  TData f(22);
  for (int i = 0; i < 11; ++i) Put16(f, 2 * i, head[i]);
  f.insert(f.end(), wmf.begin(), wmf.end());
  return f;
}

// An enhanced metafile one inch square on a 1024 x 768 reference screen of
// 320 x 240 mm (82 x 82 of its pixels): a red left half and a blue right half.
inline TData HalvesEmf() {
  Records r;
  auto record = [&](unsigned type, std::initializer_list<uint32_t> words) {
    r.Word(type, 4), r.Word(8 + 4 * static_cast<unsigned>(words.size()), 4);
    for (uint32_t w : words) r.Word(w, 4);
    ++r.Count;
  };
  record(37, {0x80000008});  // SelectObject(NULL_PEN)
  for (int half = 0; half < 2; ++half) {
    record(39, {1, 0, half ? 0xFF0000u : 0x0000FFu, 0});  // CreateBrushIndirect(1, solid, colour)
    record(37, {1});                                      // SelectObject(1)
    record(43, {half ? 41u : 0u, 0, half ? 83u : 42u, 83});  // Rectangle(l, t, r, b)
    record(37, {0x80000000});                             // SelectObject(WHITE_BRUSH)
    record(40, {1});                                      // DeleteObject(1)
  }
  record(14, {0, 16, 20});  // end: no palette
  Records h;
  const unsigned bytes = 108 + static_cast<unsigned>(r.D.size());
  for (uint32_t w : std::initializer_list<uint32_t>{1, 108, 0, 0, 81, 81, 0, 0, 2540, 2540, 0x464D4520, 0x10000,
                                                    bytes, r.Count + 1})
    h.Word(w, 4);
  h.Word(2, 2), h.Word(0, 2);  // handles: the table's slot 0 and the brush
  for (uint32_t w : std::initializer_list<uint32_t>{0, 0, 0, 1024, 768, 320, 240, 0, 0, 0, 320000, 240000})
    h.Word(w, 4);
  h.D.insert(h.D.end(), r.D.begin(), r.D.end());
  return h.D;
}

}  // namespace filewriters
