#include "BmpFormat.h"

#include <algorithm>

#include "LittleEndian.h"

namespace vcl {
namespace {

constexpr uint32_t CoreHeaderBytes = 12;  // BITMAPCOREHEADER
constexpr uint32_t InfoHeaderBytes = 40;  // BITMAPINFOHEADER
constexpr uint32_t MaskedHeaderBytes = 52;  // a V2 header: the masks inside it


}  // namespace

// Every size read is checked against the file before anything relies on it.
std::optional<TBmpLayout> ReadBmpLayout(std::span<const uint8_t> Head, int64_t FileSize) {
  // Head must hold what the checks against FileSize let through; a shorter
  // one is refused rather than read past.
  auto have = [&](int64_t end) { return end <= FileSize && end <= static_cast<int64_t>(Head.size()); };
  const uint8_t* f = Head.data();
  if (!have(18) || f[0] != 'B' || f[1] != 'M') return std::nullopt;
  const uint32_t offBits = U32LE(f + 10);
  const uint32_t hdrSize = U32LE(f + 14);
  const bool core = hdrSize == CoreHeaderBytes;
  if (!core && (hdrSize < InfoHeaderBytes || hdrSize > 1024)) return std::nullopt;
  if (!have(14 + static_cast<int64_t>(hdrSize))) return std::nullopt;
  const uint8_t* h = f + 14;  // the header, its size field first
  int64_t used = 14 + hdrSize;

  TBmpLayout L;
  int32_t w, hgt;
  uint32_t bits, compression = bmpRgb, clrUsed = 0;
  if (core) {
    w = static_cast<int32_t>(U16LE(h + 4));
    hgt = static_cast<int32_t>(U16LE(h + 6));
    bits = U16LE(h + 10);
  } else {
    w = static_cast<int32_t>(U32LE(h + 4));
    hgt = static_cast<int32_t>(U32LE(h + 8));
    bits = U16LE(h + 14);
    compression = U32LE(h + 16);
    clrUsed = U32LE(h + 32);
  }
  L.TopDown = hgt < 0;
  if (L.TopDown) hgt = hgt == INT32_MIN ? 0 : -hgt;
  if (w <= 0 || hgt <= 0 || w > 0xFFFF || hgt > 0xFFFF) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  L.Width = w, L.Height = hgt, L.Bits = static_cast<uint16_t>(bits);

  const bool rle = !core && (compression == bmpRle8 || compression == bmpRle4);
  if (compression == bmpBitfields) {
    if (bits != 16 && bits != 32) return std::nullopt;
    const uint8_t* m = h + InfoHeaderBytes;
    if (hdrSize < MaskedHeaderBytes) {
      if (!have(used + 12)) return std::nullopt;
      m = f + used;
      used += 12;
    }
    for (int i = 0; i < 3; ++i) L.Masks[i] = U32LE(m + 4 * i);
    if (!L.Masks[0] || !L.Masks[1] || !L.Masks[2]) return std::nullopt;
  } else if (rle) {
    // Run-length data is stored bottom-up only, at its own depth.
    if (L.TopDown || bits != (compression == bmpRle8 ? 8u : 4u)) return std::nullopt;
  } else if (compression != bmpRgb) {
    return std::nullopt;  // embedded JPEG/PNG data is not read
  }
  L.Compression = compression;

  // Colour table: entries for indexed formats, optional (and skipped) otherwise.
  const uint32_t entry = core ? 3 : 4;
  uint32_t count = clrUsed;
  if (bits <= 8 && (count == 0 || count > (1u << bits))) count = 1u << bits;
  if (core && bits > 8) count = 0;
  if (count > 256 || !have(used + static_cast<int64_t>(count) * entry)) return std::nullopt;
  if (bits <= 8)
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = f + used + i * entry;
      L.Colors.push_back({e[0], e[1], e[2], 0});
    }
  used += static_cast<int64_t>(count) * entry;

  const int64_t image = static_cast<int64_t>(DibRowBytes(w, static_cast<int>(bits))) * hgt;
  if (image > MaxBitmapBytes) return std::nullopt;
  if (rle) {
    // The claimed size is trusted no further than the file and what the
    // most wasteful encoder writes (a run per pixel, an end of line per row).
    L.DataAt = offBits > used && offBits < FileSize ? offBits : used;
    const int64_t wasteful = 2 * static_cast<int64_t>(w) * hgt + 4 * static_cast<int64_t>(hgt) + 2;
    L.DataBytes = std::min({FileSize - L.DataAt, wasteful, MaxBitmapBytes});
    const uint32_t claimed = U32LE(h + 20);
    if (claimed) L.DataBytes = std::min<int64_t>(L.DataBytes, claimed);
    return L;
  }
  L.DataAt = offBits > used && offBits + image <= FileSize ? offBits : used;
  if (L.DataAt + image > FileSize) return std::nullopt;
  L.DataBytes = image;
  return L;
}

}  // namespace vcl
