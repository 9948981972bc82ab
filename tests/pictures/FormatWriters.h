// Writers for the formats no Debian tool writes (Autodesk cel, RLA, Paint
// Shop Pro) and for binary EPS wrappers, each from the format's public layout.
// Pure byte writing, free of windows.h: the native fuzz seeds use them too.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Patterns.h"

namespace fixtures {

struct TBytes {
  std::vector<uint8_t> D;
  void U8(unsigned v) { D.push_back(static_cast<uint8_t>(v)); }
  void U16LE(unsigned v) { U8(v & 255), U8(v >> 8 & 255); }
  void U32LE(uint32_t v) { U16LE(v & 0xFFFF), U16LE(v >> 16); }
  void U16BE(unsigned v) { U8(v >> 8 & 255), U8(v & 255); }
  void U32BE(uint32_t v) { U16BE(v >> 16), U16BE(v & 0xFFFF); }
  void Raw(const void* p, size_t n) { D.insert(D.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
  void Zeros(size_t n) { D.insert(D.end(), n, 0); }
  void PutU32BE(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) D[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
  void PutU32LE(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) D[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
};

// Colours of the 8 x 6 pattern in 6 bits, one colour-table entry per pixel.
inline std::vector<uint8_t> AutodeskCel() {
  TBytes b;
  b.U16LE(0x9119), b.U16LE(8), b.U16LE(6), b.U16LE(0), b.U16LE(0), b.U8(8), b.U8(0), b.U32LE(48), b.Zeros(16);
  for (int i = 0; i < 256; ++i) {
    TRGB c = i < 48 ? Pattern(i % 8, i / 8) : TRGB{0, 0, 0};
    b.U8(c.R >> 2), b.U8(c.G >> 2), b.U8(c.B >> 2);
  }
  for (int i = 0; i < 48; ++i) b.U8(i);
  return b.D;
}
inline uint8_t Six(int v) { return static_cast<uint8_t>((v >> 2) << 2 | (v >> 2) >> 4); }

// RLA with the pattern, one channel a line; each line is a literal run of
// five bytes and a repeat of its sixth byte over the last three pixels.
inline std::vector<uint8_t> Rla() {
  TBytes b;
  b.Zeros(740);
  auto put16 = [&](size_t at, int v) { b.D[at] = static_cast<uint8_t>(v >> 8), b.D[at + 1] = static_cast<uint8_t>(v); };
  put16(0, 0), put16(2, 7), put16(4, 0), put16(6, 5);    // window
  put16(8, 0), put16(10, 7), put16(12, 0), put16(14, 5);  // active window
  put16(20, 3), put16(22, 0), put16(26, 0xFFFE), put16(658, 8);
  size_t table = b.D.size();
  b.Zeros(6 * 4);
  for (int i = 0; i < 6; ++i) {
    int y = 5 - i;  // bottom line first
    b.PutU32BE(table + 4 * i, static_cast<uint32_t>(b.D.size()));
    for (int ch = 0; ch < 3; ++ch) {
      auto v = [&](int x) { TRGB c = Pattern(x < 5 ? x : 5, y); return ch == 0 ? c.R : ch == 1 ? c.G : c.B; };
      b.U16BE(1 + 5 + 2);
      b.U8(static_cast<uint8_t>(-5));
      for (int x = 0; x < 5; ++x) b.U8(v(x));
      b.U8(2), b.U8(v(5));
    }
  }
  return b.D;
}
// What the RLA fixture holds: pixels 5..7 of a line repeat pixel 5.
inline TRGB RlaPattern(int x, int y) { return Pattern(x < 5 ? x : 5, y); }

// Paint Shop Pro: 24 bits, one layer covering the canvas, one channel per
// colour. File version 3 (Paint Shop Pro 5) gives each block header the
// length of its first chunk; later versions open each chunk with its own
// length. Each channel's rows are plain or padded to four bytes, by its own
// choice.
struct TPspSpec {
  unsigned Version = 5;
  int Width = 8, Height = 6;
  unsigned Compression = 1;  // 0 none, 1 run-length
  bool Padded[3] = {false, false, false};  // red, green, blue
  TRGB (*Pixel)(int x, int y) = Pattern;
};

inline std::vector<uint8_t> Psp(const TPspSpec& spec) {
  const bool v3 = spec.Version <= 3;
  const int w = spec.Width, h = spec.Height;
  TBytes b;
  const char sig[] = "Paint Shop Pro Image File\n\x1a";
  b.Raw(sig, sizeof sig - 1);
  b.Zeros(32 - (sizeof sig - 1));
  b.U16LE(spec.Version), b.U16LE(0);
  auto header = [&](TBytes& out, unsigned id, size_t initial, size_t total) {
    out.Raw("~BK\0", 4), out.U16LE(id);
    if (v3) out.U32LE(static_cast<uint32_t>(initial));
    out.U32LE(static_cast<uint32_t>(total));
  };
  TBytes attr;
  if (!v3) attr.U32LE(46);
  attr.U32LE(static_cast<uint32_t>(w)), attr.U32LE(static_cast<uint32_t>(h)), attr.Zeros(8), attr.U8(0),
      attr.U16LE(spec.Compression), attr.U16LE(24), attr.U16LE(1), attr.U32LE(1u << 24), attr.U8(0),
      attr.U32LE(static_cast<uint32_t>(w * h * 3)), attr.U32LE(0), attr.U16LE(1);
  if (!v3) attr.U32LE(0);
  header(b, 0, attr.D.size(), attr.D.size());
  b.Raw(attr.D.data(), attr.D.size());
  TBytes info;
  const char name[] = "Background";
  if (v3) {
    info.Raw(name, sizeof name), info.Zeros(256 - sizeof name), info.U8(1);
  } else {
    info.U32LE(0), info.U16LE(sizeof name - 1), info.Raw(name, sizeof name - 1), info.U8(1);
  }
  for (int r = 0; r < 2; ++r)
    info.U32LE(0), info.U32LE(0), info.U32LE(static_cast<uint32_t>(w)), info.U32LE(static_cast<uint32_t>(h));
  info.Zeros(8);
  if (v3) info.U16LE(1), info.U16LE(3);  // bitmap and channel counts end the version 3 layer chunk
  else info.PutU32LE(0, static_cast<uint32_t>(info.D.size()));
  TBytes layer;
  layer.Raw(info.D.data(), info.D.size());
  if (!v3) layer.U32LE(8), layer.U16LE(1), layer.U16LE(3);
  for (int ch = 1; ch <= 3; ++ch) {
    const size_t rowBytes = spec.Padded[ch - 1] ? (static_cast<size_t>(w) + 3) & ~size_t(3) : static_cast<size_t>(w);
    TBytes packed;
    for (int y = 0; y < h; ++y) {
      std::vector<uint8_t> row(rowBytes, 0);
      for (int x = 0; x < w; ++x) {
        TRGB c = spec.Pixel(x, y);
        row[x] = static_cast<uint8_t>(ch == 1 ? c.R : ch == 2 ? c.G : c.B);
      }
      if (spec.Compression == 0) {
        packed.Raw(row.data(), row.size());
        continue;
      }
      for (size_t at = 0; at < row.size(); at += 128) {  // literal runs of up to 128 bytes
        size_t n = std::min<size_t>(128, row.size() - at);
        packed.U8(static_cast<unsigned>(n));
        packed.Raw(row.data() + at, n);
      }
    }
    TBytes chan;
    if (!v3) chan.U32LE(16);
    chan.U32LE(static_cast<uint32_t>(packed.D.size())), chan.U32LE(static_cast<uint32_t>(rowBytes * h)), chan.U16LE(0),
        chan.U16LE(static_cast<unsigned>(ch));
    size_t initial = chan.D.size();
    chan.Raw(packed.D.data(), packed.D.size());
    header(layer, 5, initial, chan.D.size());
    layer.Raw(chan.D.data(), chan.D.size());
  }
  TBytes start;
  header(start, 4, info.D.size(), layer.D.size());
  start.Raw(layer.D.data(), layer.D.size());
  header(b, 3, 0, start.D.size());
  b.Raw(start.D.data(), start.D.size());
  return b.D;
}
// The 8 x 6 pattern with run-length channels.
inline std::vector<uint8_t> Psp(unsigned version) {
  TPspSpec spec;
  spec.Version = version;
  return Psp(spec);
}

// Photoshop, uncompressed, 8 bits a sample, no colour table: Planes[c]
// holds channel c's samples row by row.
inline std::vector<uint8_t> PsdRaw(int w, int h, unsigned mode, const std::vector<std::vector<uint8_t>>& planes) {
  TBytes b;
  b.Raw("8BPS", 4), b.U16BE(1), b.Zeros(6), b.U16BE(static_cast<unsigned>(planes.size()));
  b.U32BE(static_cast<uint32_t>(h)), b.U32BE(static_cast<uint32_t>(w)), b.U16BE(8), b.U16BE(mode);
  b.U32BE(0), b.U32BE(0), b.U32BE(0), b.U16BE(0);  // mode data, resources, layers; raw samples
  for (const std::vector<uint8_t>& p : planes) b.Raw(p.data(), p.size());
  return b.D;
}

// Targa that stb_image does not read fully: 16 bits with the attribute bit,
// rows top-down and pixels right to left.
inline std::vector<uint8_t> Targa16() {
  TBytes b;
  b.U8(0), b.U8(0), b.U8(2), b.Zeros(9), b.U16LE(8), b.U16LE(6), b.U8(16), b.U8(0x20 | 0x10 | 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 7; x >= 0; --x) {
      TRGB c = Pattern(x, y);
      b.U16LE(0x8000u | (c.R >> 3) << 10 | (c.G >> 3) << 5 | (c.B >> 3));
    }
  return b.D;
}
inline uint8_t Five(int v) { return static_cast<uint8_t>((v >> 3) << 3 | (v >> 3) >> 2); }

// A binary EPS header around a TIFF or a Windows metafile preview, with a
// token PostScript part that gives the bounding box.
inline std::vector<uint8_t> Eps(const std::vector<uint8_t>& preview, bool metafile) {
  TBytes b;
  const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 6\n";
  uint32_t at = static_cast<uint32_t>(30 + ps.size()), len = static_cast<uint32_t>(preview.size());
  b.U8(0xC5), b.U8(0xD0), b.U8(0xD3), b.U8(0xC6);
  b.U32LE(30), b.U32LE(static_cast<uint32_t>(ps.size()));
  b.U32LE(metafile ? at : 0), b.U32LE(metafile ? len : 0), b.U32LE(metafile ? 0 : at), b.U32LE(metafile ? 0 : len);
  b.U16LE(0xFFFF);
  b.Raw(ps.data(), ps.size());
  b.Raw(preview.data(), preview.size());
  return b.D;
}

}  // namespace fixtures
