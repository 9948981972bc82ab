/*
 * Sizes metafile data from its header, then checks that its records stay within that size.
 * MetafileFileBytes tells the two kinds apart by the first four bytes and answers the length, or 0
 * for a refused header. ReadMetafile starts from that length and walks the records with the
 * checker for the kind found. The order matters: the walks index from the start of the metafile
 * without checking the header again.
 */
#include "MetafileFormat.h"

#include <cstdlib>

#include "LittleEndian.h"

namespace vcl {
namespace {

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableBytes = 22;
constexpr size_t WmfHeaderBytes = 18;
constexpr uint32_t EmrHeader = 1, EmrEof = 14;
constexpr uint32_t EnhMetaSignature = 0x464D4520;  // " EMF"
// An enhanced header with its description and palette fields, less the
// OpenGL and millimetre fields that later versions added.
constexpr int64_t EnhHeaderMinFile = 96;


// Every record of the enhanced metafile lies inside it.
bool EmfRecordsFit(const uint8_t* p, uint32_t n) {
  uint32_t off = 0;
  while (off + 8 <= n) {
    const uint32_t type = U32LE(p + off), size = U32LE(p + off + 4);
    // A size under 8 could not cover the type and size fields, and 0 would loop forever. The
    // subtraction cannot wrap, since the loop test keeps off below n.
    if (size < 8 || size % 4 != 0 || size > n - off) return false;
    off += size;
    if (type == EmrEof) return true;
  }
  return off == n;
}

// Every record of the Windows metafile lies inside it.
bool WmfRecordsFit(const uint8_t* p, uint32_t n) {
  uint32_t off = WmfHeaderBytes;
  while (off + 6 <= n) {
    const uint32_t words = U32LE(p + off);
    const uint16_t func = U16LE(p + off + 4);
    // Sizes count 16-bit words, so 3 is the bare size and function fields. Comparing before
    // doubling keeps words * 2 from overflowing: with n = 24 and off = 18, at most 3 words are
    // taken.
    if (words < 3 || words > (n - off) / 2) return false;
    off += words * 2;
    if (func == 0) return true;  // META_EOF
  }
  return off == n;
}

}  // namespace

int64_t MetafileFileBytes(std::span<const uint8_t> Head, int64_t Avail) {
  const uint8_t* h = Head.data();
  auto have = [&](int64_t n) { return n <= Avail && n <= static_cast<int64_t>(Head.size()); };
  if (!have(PlaceableBytes)) return 0;
  if (U32LE(h) == PlaceableKey) {
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= U16LE(h + 2 * i);
    // The first ten words XORed together must give the eleventh. A zero Inch is refused here,
    // which keeps TMetafileImage's promise.
    if (sum != U16LE(h + 20) || U16LE(h + 14) == 0) return 0;
    if (!have(PlaceableBytes + WmfHeaderBytes)) return 0;
    // Widened before doubling, so a huge count cannot wrap. A count of 50 words makes 100 bytes,
    // and 122 are answered with the placeable header.
    const int64_t bytes = static_cast<int64_t>(U32LE(h + PlaceableBytes + 6)) * 2;
    if (bytes < static_cast<int64_t>(WmfHeaderBytes) || bytes > Avail - static_cast<int64_t>(PlaceableBytes) ||
        bytes > MaxMetafileBytes)
      return 0;
    return static_cast<int64_t>(PlaceableBytes) + bytes;
  }
  if (U32LE(h) != EmrHeader || Avail < EnhHeaderMinFile || !have(MetafileHeadBytes)) return 0;
  const uint32_t hsize = U32LE(h + 4), sig = U32LE(h + 40), nbytes = U32LE(h + 48);
  if (sig != EnhMetaSignature || hsize < MetafileHeadBytes || hsize > nbytes || nbytes > Avail ||
      nbytes > MaxMetafileBytes)
    return 0;
  return nbytes;
}

std::optional<TMetafileImage> ReadMetafile(std::span<const uint8_t> File) {
  const int64_t n = MetafileFileBytes(File, static_cast<int64_t>(File.size()));
  if (n == 0) return std::nullopt;
  const uint8_t* f = File.data();
  TMetafileImage m;
  if (U32LE(f) == PlaceableKey) {
    m.Placeable = true;
    m.BitsAt = PlaceableBytes;
    m.BitsBytes = static_cast<size_t>(n) - PlaceableBytes;
    if (!WmfRecordsFit(f + m.BitsAt, static_cast<uint32_t>(m.BitsBytes))) return std::nullopt;
    // The box in units of 1/Inch of an inch.
    auto box = [&](size_t at) { return static_cast<int16_t>(U16LE(f + at)); };
    // Corners are signed and may come in either order: -100 and 300 give 400, and so do 300 and
    // -100.
    m.BoxWidth = std::abs(box(10) - box(6));
    m.BoxHeight = std::abs(box(12) - box(8));
    m.Inch = U16LE(f + 14);
    return m;
  }
  m.BitsBytes = static_cast<size_t>(n);
  if (!EmfRecordsFit(f, static_cast<uint32_t>(n))) return std::nullopt;
  return m;
}

}  // namespace vcl
