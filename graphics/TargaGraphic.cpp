// Targa: stb_image first; our reader takes the variants stb refuses or
// decodes only in part (right-to-left rows, 16-bit indices, attribute bits).
#include "GraphicFormats.h"
#include "StbDecode.h"

namespace gfx {
namespace {

struct TTargaHeader {
  uint8_t IdLength, ColorMapType, ImageType;
  uint16_t MapStart, MapLength;
  uint8_t MapBits;
  uint16_t Width, Height;
  uint8_t Bits, Descriptor;
};

// Needs 18 readable bytes at p. The fields are little-endian and put together byte by byte, since
// the file's layout has no padding and the struct may have some. Bytes 8 to 11 are not kept.
TTargaHeader ReadHeader(const uint8_t* p) {
  TTargaHeader h;
  h.IdLength = p[0];
  h.ColorMapType = p[1];
  h.ImageType = p[2];
  h.MapStart = static_cast<uint16_t>(p[3] | p[4] << 8);
  h.MapLength = static_cast<uint16_t>(p[5] | p[6] << 8);
  h.MapBits = p[7];
  h.Width = static_cast<uint16_t>(p[12] | p[13] << 8);
  h.Height = static_cast<uint16_t>(p[14] | p[15] << 8);
  h.Bits = p[16];
  h.Descriptor = p[17];
  return h;
}

bool ValidMapBits(uint8_t b) { return b == 15 || b == 16 || b == 24 || b == 32; }

bool CanLoadTarga(const uint8_t* Head, size_t HeadSize, uint64_t Size) {
  if (HeadSize < 18) return false;
  TTargaHeader h = ReadHeader(Head);
  if (h.ColorMapType > 1 || h.Width == 0 || h.Height == 0 || (h.Descriptor & 0xC0)) return false;
  if (h.ColorMapType == 1 && (!ValidMapBits(h.MapBits) || h.MapLength == 0)) return false;
  // Bit 3 only marks run-length coding: type 10 becomes 2 and is judged like its uncompressed
  // twin.
  switch (h.ImageType & ~8) {
    case 1: return h.ColorMapType == 1 && (h.Bits == 8 || h.Bits == 16);
    case 2: return h.Bits == 15 || h.Bits == 16 || h.Bits == 24 || h.Bits == 32;
    case 3: return h.Bits == 8 || h.Bits == 16;
    default: return false;
  }
}

struct TColor4 {
  uint8_t B, G, R, A;
};

TColor4 Unpack(const uint8_t* p, int bits, bool useAttribute) {
  switch (bits) {
    case 15:
    case 16: {
      unsigned v = p[0] | p[1] << 8;
      // Copies the top bits into the low ones so that the full range is reached: 31 becomes 255,
      // 16 becomes 132 and 0 stays 0.
      auto c5 = [](unsigned x) { return static_cast<uint8_t>((x << 3) | (x >> 2)); };
      // A clear top bit means transparent only in 16-bit data whose header declares attribute
      // bits; 15-bit data is always opaque.
      uint8_t a = (bits == 16 && useAttribute && !(v & 0x8000)) ? 0 : 255;
      return {c5(v & 31), c5((v >> 5) & 31), c5((v >> 10) & 31), a};
    }
    case 24: return {p[0], p[1], p[2], 255};
    default: return {p[0], p[1], p[2], useAttribute ? p[3] : uint8_t(255)};
  }
}

void DecodeOwnTarga(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "Targa");
  TTargaHeader h = ReadHeader(r.Take(18));
  // From here on, the image kind and bit depths are among those the code below handles.
  if (!CanLoadTarga(Data, Size, Size)) r.Fail("unsupported variant");
  r.Skip(h.IdLength);
  bool attribute = (h.Descriptor & 15) != 0;
  std::vector<TColor4> map;
  if (h.ColorMapType == 1) {
    int mb = (h.MapBits + 7) / 8;
    const uint8_t* m = r.Take(static_cast<size_t>(h.MapLength) * mb);
    // Entries below MapStart are filled with opaque black, so a pixel's index addresses the map
    // directly: start 16 and length 240 make 256 entries.
    map.resize(h.MapStart + h.MapLength, TColor4{0, 0, 0, 255});
    for (int i = 0; i < h.MapLength; ++i) map[h.MapStart + i] = Unpack(m + i * mb, h.MapBits, attribute);
  }
  int kind = h.ImageType & ~8;
  bool rle = h.ImageType & 8;
  // Rounds up to whole bytes, so 15-bit pixels take 2.
  int pb = (h.Bits + 7) / 8;
  // A run packet gives at most 128 pixels for 1 + pb bytes.
  CheckPixelsForData(h.Width, h.Height, r.Remaining(), rle ? 128 / (1 + pb) + 1 : 1, "Targa");
  Image.Allocate(h.Width, h.Height, "Targa");
  auto pixel = [&](const uint8_t* p) -> TColor4 {
    if (kind == 1) {
      unsigned i = pb == 1 ? p[0] : static_cast<unsigned>(p[0] | p[1] << 8);
      // An index beyond the map gives opaque black instead of failing the picture.
      return i < map.size() ? map[i] : TColor4{0, 0, 0, 255};
    }
    if (kind == 3) return {p[0], p[0], p[0], pb == 2 && attribute ? p[1] : uint8_t(255)};
    return Unpack(p, h.Bits, attribute);
  };
  bool topDown = h.Descriptor & 0x20, rightToLeft = h.Descriptor & 0x10;
  size_t total = static_cast<size_t>(h.Width) * h.Height;
  // Turns the position in the stream into a place in the picture. At 4 by 3 pixels, n = 1 is x 1,
  // y 0; bottom-up storage makes that y 2, and right-to-left storage x 2.
  auto put = [&](size_t n, TColor4 c) {
    int x = static_cast<int>(n % h.Width), y = static_cast<int>(n / h.Width);
    if (!topDown) y = h.Height - 1 - y;
    if (rightToLeft) x = h.Width - 1 - x;
    Image.SetPixel(x, y, c.R, c.G, c.B, c.A);
  };
  size_t n = 0;
  // n counts through the whole picture and not per row, so a packet may run on into the next row.
  while (n < total) {
    size_t count = 1;
    bool run = false;
    if (rle) {
      uint8_t packet = r.U8();
      count = (packet & 127) + 1u;
      run = packet & 128;
    }
    // The last packet may promise more pixels than are left; the surplus is dropped.
    count = std::min(count, total - n);
    if (run) {
      // A run stores its pixel once, so it is taken and converted outside the loop.
      TColor4 c = pixel(r.Take(pb));
      for (size_t i = 0; i < count; ++i) put(n++, c);
    } else {
      for (size_t i = 0; i < count; ++i) put(n++, pixel(r.Take(pb)));
    }
  }
  Image.DetectAlpha();
}

void DecodeTarga(const uint8_t* Data, size_t Size, TRawImage& Image) {
  // ReadHeader does not check the length itself, so this has to come first.
  if (Size < 18) RaiseInvalid("Targa", "truncated");
  TTargaHeader h = ReadHeader(Data);
  CheckPixelsForData(h.Width, h.Height, Size, 128, "Targa");
  // stb_image ignores the horizontal origin bit, the 16-bit attribute bit, a
  // colour map's first index and a 32-bit picture's "no alpha" mark.
  bool stbFull = !(h.Descriptor & 0x10) && h.Bits != 16 && h.MapStart == 0 &&
                 !(h.Bits == 32 && (h.Descriptor & 15) == 0);
  // If stb_image refuses the file, our reader starts over from Data and allocates the image
  // itself.
  if (stbFull && StbDecode(Data, Size, Image, "Targa")) return;
  DecodeOwnTarga(Data, Size, Image);
}

}  // namespace

const TGraphicFormat TargaFormat = {"Targa", CanLoadTarga, DecodeTarga};

}  // namespace gfx
