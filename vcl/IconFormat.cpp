/*
 * Measures an icon file from its raw bytes and picks and checks one entry, without copying image
 * data. The three functions build on each other: ReadIcon calls IconFileBytes, which calls
 * IconDirectoryBytes, so each relies on the bounds the one before has checked. Damage is answered
 * with 0 or nullopt, not with an exception.
 */
#include "IconFormat.h"

#include <algorithm>
#include <cstring>

#include "BmpFormat.h"
#include "LittleEndian.h"

namespace vcl {
namespace {

constexpr size_t EntryBytes = 16;
constexpr uint32_t InfoHeaderBytes = 40;  // BITMAPINFOHEADER


}  // namespace

int64_t IconDirectoryBytes(std::span<const uint8_t> Head, int64_t Avail) {
  if (Avail < static_cast<int64_t>(IconHeadBytes) || Head.size() < IconHeadBytes) return 0;
  const uint16_t reserved = U16LE(Head.data()), type = U16LE(Head.data() + 2), count = U16LE(Head.data() + 4);
  const int64_t bytes = static_cast<int64_t>(IconHeadBytes + EntryBytes * count);
  if (reserved != 0 || type != 1 || count == 0 || bytes > Avail) return 0;
  return bytes;
}

int64_t IconFileBytes(std::span<const uint8_t> Head, int64_t Avail) {
  const int64_t dir = IconDirectoryBytes(Head, Avail);
  // The loop below reads every entry, so Head must hold the whole directory first.
  if (dir == 0 || static_cast<int64_t>(Head.size()) < dir) return 0;
  const uint16_t count = U16LE(Head.data() + 4);
  int64_t end = dir;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = Head.data() + IconHeadBytes + EntryBytes * i;
    // Images may lie in any order, so the furthest end counts. The sum is made in 64 bits: offset
    // 0xFFFFFFFF plus size 1 would wrap to 0 in 32 bits and pass the limit below.
    end = std::max(end, static_cast<int64_t>(U32LE(e + 12)) + U32LE(e + 8));
  }
  if (end > Avail || end > MaxIconBytes) return 0;
  return end;
}

std::optional<TIconImage> ReadIcon(std::span<const uint8_t> File, int Want) {
  const int64_t end = IconFileBytes(File, static_cast<int64_t>(File.size()));
  if (end == 0) return std::nullopt;
  const uint8_t* data = File.data();
  const uint16_t count = U16LE(data + 4);
  size_t best = 0;
  int bestScore = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + IconHeadBytes + EntryBytes * i;
    // A byte cannot hold 256, so the directory writes it as 0.
    const int w = e[0] ? e[0] : 256;
    // The system icon size first, then the largest; deeper colour breaks ties.
    const int score = (w == Want ? 1 << 20 : 0) + w * 64 + U16LE(e + 6);
    // With Want 32, a 32-pixel entry at 32 bits scores 1048576 + 2048 + 32 and beats a 256-pixel
    // one at 16384 + 32. On equal scores the earlier entry stays.
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  const uint8_t* e = data + IconHeadBytes + EntryBytes * best;
  TIconImage icon;
  icon.Width = e[0] ? e[0] : 256;
  icon.Height = e[1] ? e[1] : 256;
  const uint32_t size = U32LE(e + 8), off = U32LE(e + 12);
  // The image may not overlap the directory, and the PNG signature compare below needs 8 bytes.
  // IconFileBytes has already checked that it ends within the file.
  if (off < IconHeadBytes + EntryBytes * count || size < 8) return std::nullopt;
  icon.At = off, icon.Bytes = size;
  const uint8_t* img = data + off;
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(img, png, 8) == 0) return icon;
  // A DIB: header, colour table, colour rows and mask rows must fit the entry.
  if (size < InfoHeaderBytes) return std::nullopt;
  const uint32_t biSize = U32LE(img), clrUsed = U32LE(img + 32);
  const int32_t biWidth = static_cast<int32_t>(U32LE(img + 4)), biHeight = static_cast<int32_t>(U32LE(img + 8));
  const int bits = U16LE(img + 14);
  if (biSize < InfoHeaderBytes || biWidth <= 0 || biWidth > 256 || biHeight <= 0 || biHeight > 512 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return std::nullopt;
  // The header's height counts colour rows and mask rows together: a 32-pixel icon says 64.
  const int rows = biHeight / 2;
  // A colour count of 0, or one not below the maximum, means the full table: 256 entries at 8
  // bits.
  const int64_t colors = bits <= 8 ? (clrUsed && clrUsed < (1u << bits) ? clrUsed : 1u << bits) : 0;
  // For 32 x 32 at 8 bits: 40 + 256 * 4 + 32 * 32 + 4 * 32 = 2216 bytes.
  const int64_t need = biSize + colors * 4 + static_cast<int64_t>(DibRowBytes(biWidth, bits)) * rows +
                       static_cast<int64_t>(DibRowBytes(biWidth, 1)) * rows;
  if (need > size) return std::nullopt;
  return icon;
}

}  // namespace vcl
