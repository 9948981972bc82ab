// Paint Shop Pro image: the general attributes, the colour table and the
// channels of the first raster layer (uncompressed, run-length or deflate).
#include <zlib.h>

#include <cstring>

#include "GraphicFormats.h"

namespace gfx {
namespace {

const char PspSignature[] = "Paint Shop Pro Image File\n\x1a";
enum { blkImage = 0, blkColor = 2, blkLayerStart = 3, blkLayer = 4, blkChannel = 5 };

bool CanLoadPSP(const uint8_t* Head, size_t HeadSize, uint64_t) {
  // 36 bytes take in the signature and the version fields that the decoder reads from offset 32.
  return HeadSize >= 36 && std::memcmp(Head, PspSignature, sizeof PspSignature - 1) == 0;
}

// Start and End are absolute positions in the file, so they can be passed straight to Seek.
struct TBlock {
  unsigned Id;
  size_t Start, End;  // the block's content, after its header
  size_t InitialLength;  // version 3 only
};

// Shares the caller's reader by reference: each call moves the position that DecodePSP itself
// reads from. Major picks between the two header layouts.
struct TPspReader {
  TByteReader& R;
  unsigned Major;

  // Reads the block header at the reader's position.
  TBlock Next(size_t limit) {
    const uint8_t* m = R.Take(4);
    if (std::memcmp(m, "~BK\0", 4) != 0) R.Fail("invalid block");
    TBlock b{R.U16LE(), 0, 0, 0};
    // Up to version 3 the header carries two lengths, making it 14 bytes; later it has only the
    // total and is 10 bytes.
    if (Major <= 3) b.InitialLength = R.U32LE();
    uint32_t total = R.U32LE();
    b.Start = R.Position();
    if (total > limit - b.Start) R.Fail("block past its end");
    b.End = b.Start + total;
    return b;
  }
  // Version 4 and later open each chunk with its own length.
  size_t ChunkEnd(const TBlock& b) {
    // The start is taken before the length is read, so a chunk's length counts its own four bytes:
    // one of 20 opened at 100 ends at 120.
    size_t start = R.Position();
    size_t len = Major <= 3 ? b.InitialLength : R.U32LE();
    if (len > b.End - start) R.Fail("chunk past its block");
    return start + len;
  }
};

// The caller sizes out beforehand, and the data must fill it exactly or the reader fails. Source
// bytes left over after the copy or the runs are ignored.
void Unpack(unsigned compression, const uint8_t* src, size_t srcLen, std::vector<uint8_t>& out, TByteReader& r) {
  if (compression == 0) {
    if (srcLen < out.size()) r.Fail("short channel");
    std::memcpy(out.data(), src, out.size());
  } else if (compression == 1) {
    // Counts above 128 repeat the next byte count - 128 times; others copy.
    size_t n = 0, i = 0;
    while (n < out.size()) {
      if (i >= srcLen) r.Fail("short channel");
      unsigned c = src[i++];
      // 130 followed by 7 writes two sevens, while 3 copies the next three bytes. A zero copies
      // nothing, but the loop still advances because the count itself was consumed.
      if (c > 128) {
        size_t k = c - 128;
        if (i >= srcLen || k > out.size() - n) r.Fail("run past the channel");
        std::memset(out.data() + n, src[i++], k);
        n += k;
      } else {
        size_t k = c;
        if (k > srcLen - i || k > out.size() - n) r.Fail("run past the channel");
        std::memcpy(out.data() + n, src + i, k);
        n += k;
        i += k;
      }
    }
  } else if (compression == 2) {
    uLongf len = static_cast<uLongf>(out.size());
    // len goes in as the buffer's capacity and comes back as the bytes produced, so comparing it
    // catches a stream that ends early.
    if (uncompress(out.data(), &len, src, static_cast<uLong>(srcLen)) != Z_OK || len != out.size())
      r.Fail("damaged channel");
  } else {
    r.Fail("unsupported compression");
  }
}

// Walks the top-level blocks, collecting attributes and palette, and returns once the first layer
// is drawn. Both are therefore used only if they come before the layer block.
void DecodePSP(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "Paint Shop Pro");
  r.Seek(32);
  TPspReader psp{r, r.U16LE()};
  r.Skip(2);
  int32_t width = 0, height = 0;
  unsigned compression = 0, bits = 0;
  bool grey = false, haveAttributes = false;
  std::vector<uint8_t> palette;  // B, G, R, reserved
  // Ten bytes are the smallest block header: marker 4, id 2, length 4. A shorter tail is ignored.
  while (r.Remaining() >= 10) {
    TBlock b = psp.Next(Size);
    if (b.Id == blkImage) {
      size_t end = psp.ChunkEnd(b);
      width = static_cast<int32_t>(r.U32LE());
      height = static_cast<int32_t>(r.U32LE());
      r.Skip(9);
      compression = r.U16LE();
      bits = r.U16LE();
      r.Skip(6);
      grey = r.U8() != 0;
      if (r.Position() > end) r.Fail("short attributes");
      // Sizes are read as signed, so a value with the top bit set turns negative and is rejected
      // here, before Allocate runs.
      CheckPixelsForData(width, height, Size, DeflatePixelsPerByte, "Paint Shop Pro");
      if (bits != 1 && bits != 4 && bits != 8 && bits != 24) r.Fail("unsupported bit depth");
      haveAttributes = true;
    } else if (b.Id == blkColor) {
      size_t end = psp.Major <= 3 ? r.Position() : psp.ChunkEnd(b);
      uint32_t count = r.U32LE();
      // From version 4 the count lies inside a chunk, and the table begins where that chunk ends.
      if (psp.Major > 3) r.Seek(end);
      // Bounds the table at 1024 bytes, and keeps count * 4 from overflowing.
      if (count > 256) r.Fail("invalid colour count");
      const uint8_t* p = r.Take(count * 4);
      palette.assign(p, p + count * 4);
    } else if (b.Id == blkLayerStart) {
      if (!haveAttributes) r.Fail("no image attributes");
      TBlock layer = psp.Next(b.End);
      if (layer.Id != blkLayer) r.Fail("layer expected");
      size_t infoEnd = psp.ChunkEnd(layer);
      if (psp.Major <= 3) {
        r.Skip(256 + 1 + 16);
      } else {
        // Later versions store a two-byte length and that many bytes where version 3 has a fixed
        // 256.
        r.Skip(r.U16LE());
        r.Skip(1 + 16);
      }
      int32_t left = static_cast<int32_t>(r.U32LE()), top = static_cast<int32_t>(r.U32LE());
      int32_t right = static_cast<int32_t>(r.U32LE()), bottom = static_cast<int32_t>(r.U32LE());
      r.Seek(infoEnd);
      if (psp.Major > 3) r.Seek(psp.ChunkEnd(layer));  // the bitmap counts
      // Widened before subtracting, because the corners come from the file and their difference
      // may not fit in 32 bits.
      int64_t lw = static_cast<int64_t>(right) - left, lh = static_cast<int64_t>(bottom) - top;
      // A layer may extend past the canvas, but no further than the file's
      // bytes could fill at the best compression.
      CheckPixelsForData(lw, lh, Size, DeflatePixelsPerByte, "Paint Shop Pro");
      Image.Allocate(width, height, "Paint Shop Pro");
      // The canvas starts white and opaque, which is what remains wherever the layer does not
      // reach.
      std::fill(Image.Pixels.begin(), Image.Pixels.end(), 255);
      // Bytes per row of one channel. Ten pixels at 4 bits give 47 / 8 = 5; at 24 bits, 247 / 8 =
      // 30, then a third of that, 10.
      size_t plain = (static_cast<size_t>(lw) * bits + 7) / 8 / (bits == 24 ? 3 : 1);
      // Indexed by channel type: 1 to 3 hold red, green and blue at 24 bits, and 0 holds the
      // indexes at lower depths.
      std::vector<std::vector<uint8_t>> planes(4);
      // Each channel chooses its own padding, so each keeps its own row size.
      size_t rowBytes[4] = {plain, plain, plain, plain};
      while (r.Position() + 10 <= layer.End) {
        TBlock ch = psp.Next(layer.End);
        if (ch.Id != blkChannel) {
          r.Seek(ch.End);
          continue;
        }
        size_t end = psp.ChunkEnd(ch);
        uint32_t packed = r.U32LE(), unpacked = r.U32LE();
        unsigned bitmapType = r.U16LE(), channelType = r.U16LE();
        r.Seek(end);
        // The packed length is only believed as far as the block reaches.
        const size_t available = std::min<size_t>(packed, ch.End - r.Position());
        const uint8_t* src = r.Take(available);
        // Moves on before decoding, so that both the continue below and the next pass start at the
        // following block. src stays valid, as it points into the file's data.
        r.Seek(ch.End);
        if (bitmapType != 0 || channelType > 3) continue;
        // Rows come plain or padded to four bytes.
        size_t padded = (plain + 3) & ~size_t(3);
        // With plain = 10 and four rows, only 48 or 40 bytes are accepted. This also bounds the
        // resize below and the row offsets used when drawing.
        if (unpacked == padded * lh) rowBytes[channelType] = padded;
        else if (unpacked == plain * lh) rowBytes[channelType] = plain;
        else r.Fail("channel size does not match the layer");
        planes[channelType].resize(unpacked);
        Unpack(compression, src, available, planes[channelType], r);
      }
      bool rgb = bits == 24;
      if (rgb ? planes[1].empty() || planes[2].empty() || planes[3].empty() : planes[0].empty())
        r.Fail("missing channel");
      for (int64_t y = 0; y < lh; ++y) {
        int64_t ty = top + y;
        // Rows and columns off the canvas are skipped, not treated as damage: with left = -5, the
        // layer's column 5 is the first one drawn.
        if (ty < 0 || ty >= height) continue;
        for (int64_t x = 0; x < lw; ++x) {
          int64_t tx = left + x;
          if (tx < 0 || tx >= width) continue;
          size_t at = static_cast<size_t>(x);
          auto row = [&](unsigned c) { return static_cast<size_t>(y) * rowBytes[c]; };
          if (rgb) {
            Image.SetPixel(static_cast<int>(tx), static_cast<int>(ty), planes[1][row(1) + at], planes[2][row(2) + at],
                           planes[3][row(3) + at]);
            continue;
          }
          // bits is 1, 4 or 8 here, since 24 has already continued; 8 / 24 would give zero and
          // break the modulo. At 4 bits, x = 3 reads the low half of byte 1.
          unsigned perByte = 8 / bits;
          unsigned shift = 8 - bits * (static_cast<unsigned>(x) % perByte + 1);
          unsigned index = (planes[0][row(0) + at / perByte] >> shift) & ((1u << bits) - 1);
          if (grey && palette.empty()) {
            // Stretches the index to the full range: at 4 bits, 1 becomes 17 and 15 becomes 255.
            uint8_t v = static_cast<uint8_t>(index * 255 / ((1u << bits) - 1));
            Image.SetPixel(static_cast<int>(tx), static_cast<int>(ty), v, v, v);
          } else if (index * 4 + 3 < palette.size()) {
            const uint8_t* c = palette.data() + index * 4;
            Image.SetPixel(static_cast<int>(tx), static_cast<int>(ty), c[2], c[1], c[0]);
          } else {
            // An index beyond the palette is drawn black instead of failing the picture.
            Image.SetPixel(static_cast<int>(tx), static_cast<int>(ty), 0, 0, 0);
          }
        }
      }
      return;
    }
    // Skips whatever was not read of this block, including the whole content of ids not handled
    // above.
    r.Seek(b.End);
  }
  r.Fail("no layer");
}

}  // namespace

const TGraphicFormat PSPFormat = {"Paint Shop Pro", CanLoadPSP, DecodePSP};

}  // namespace gfx
