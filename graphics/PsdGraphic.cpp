// Photoshop (psd/pdd) composite image: stb_image for 8- and 16-bit RGB
// without alpha, our reader for the rest (RGB with alpha, and the modes stb
// refuses: bitmap, grey, indexed, CMYK, duotone).
#include <cstring>

#include "GraphicFormats.h"
#include "StbDecode.h"

namespace gfx {
namespace {

enum { psdBitmap = 0, psdGray = 1, psdIndexed = 2, psdRGB = 3, psdCMYK = 4, psdDuotone = 8 };

bool CanLoadPSD(const uint8_t* Head, size_t HeadSize, uint64_t) {
  return HeadSize >= 26 && std::memcmp(Head, "8BPS", 4) == 0 && Head[4] == 0 && Head[5] == 1;
}

// Unpacks one PackBits row into exactly Out.size() bytes.
void UnpackBits(TByteReader& r, size_t packed, uint8_t* out, size_t need) {
  size_t end = r.Position() + packed;
  if (packed > r.Remaining()) r.Fail("truncated");
  size_t n = 0;
  while (n < need && r.Position() < end) {
    int8_t c = static_cast<int8_t>(r.U8());
    if (c >= 0) {
      size_t k = static_cast<size_t>(c) + 1;
      if (k > need - n || r.Position() + k > end) r.Fail("run past the row");
      std::memcpy(out + n, r.Take(k), k);
      n += k;
    } else if (c != -128) {
      size_t k = static_cast<size_t>(1 - c);
      if (k > need - n || r.Position() >= end) r.Fail("run past the row");
      std::memset(out + n, r.U8(), k);
      n += k;
    }
  }
  if (n < need) r.Fail("short row");
  r.Seek(end);
}

// Photoshop keeps a transparent composite blended over white; this takes the
// white out again as stb_image does for the pictures it reads, clamped,
// since damaged colours may lie below the matte.
uint8_t NoMatte(uint8_t colour, uint8_t alpha) {
  float a = alpha / 255.0f;
  float ra = 1.0f / a;
  float v = colour * ra + 255.0f * (1 - ra);
  return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v);
}

void DecodeOwnPSD(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "Photoshop");
  r.Skip(12);
  unsigned channels = r.U16BE();
  uint32_t height = r.U32BE(), width = r.U32BE();
  unsigned depth = r.U16BE(), mode = r.U16BE();
  if (channels < 1 || channels > 56) r.Fail("invalid channel count");
  // PackBits: at most 128 bytes from two, of up to 8 pixels each.
  CheckPixelsForData(width, height, Size, 128 * 8 / 2, "Photoshop");
  if (!(depth == 1 && mode == psdBitmap) && depth != 8 && depth != 16) r.Fail("unsupported depth");
  unsigned need = mode == psdRGB ? 3 : mode == psdCMYK ? 4 : 1;
  if (mode != psdBitmap && mode != psdGray && mode != psdIndexed && mode != psdRGB && mode != psdCMYK &&
      mode != psdDuotone)
    r.Fail("unsupported colour mode");
  if (channels < need) r.Fail("too few channels");
  uint32_t modeLen = r.U32BE();
  const uint8_t* palette = nullptr;
  if (mode == psdIndexed) {
    if (modeLen < 768) r.Fail("no colour table");
    palette = r.Take(modeLen);
  } else {
    r.Skip(modeLen);
  }
  r.Skip(r.U32BE());  // image resources
  r.Skip(r.U32BE());  // layers and masks
  unsigned compression = r.U16BE();
  if (compression > 1) r.Fail("unsupported compression");
  // The channels we draw: colour, then one alpha channel where present.
  unsigned used = std::min(channels, need + (mode == psdRGB || mode == psdGray ? 1u : 0u));
  size_t rowBytes = depth == 1 ? (width + 7) / 8 : static_cast<size_t>(width) * depth / 8;
  std::vector<uint16_t> counts;
  if (compression == 1) {
    const uint8_t* c = r.Take(static_cast<size_t>(channels) * height * 2);
    counts.resize(static_cast<size_t>(channels) * height);
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<uint16_t>(c[2 * i] << 8 | c[2 * i + 1]);
  } else if (rowBytes * height * used > r.Remaining()) {
    r.Fail("truncated");
  }
  Image.Allocate(static_cast<int>(width), static_cast<int>(height), "Photoshop");
  std::vector<uint8_t> planes(static_cast<size_t>(width) * height * used);
  std::vector<uint8_t> row(rowBytes);
  for (unsigned ch = 0; ch < used; ++ch) {
    uint8_t* plane = planes.data() + static_cast<size_t>(ch) * width * height;
    for (uint32_t y = 0; y < height; ++y) {
      if (compression == 1) UnpackBits(r, counts[static_cast<size_t>(ch) * height + y], row.data(), rowBytes);
      else std::memcpy(row.data(), r.Take(rowBytes), rowBytes);
      uint8_t* out = plane + static_cast<size_t>(y) * width;
      for (uint32_t x = 0; x < width; ++x) {
        if (depth == 1) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;  // set bits are black
        else if (depth == 16) out[x] = row[2 * x];
        else out[x] = row[x];
      }
    }
  }
  size_t n = static_cast<size_t>(width) * height;
  auto at = [&](unsigned ch, size_t i) { return planes[ch * n + i]; };
  for (size_t i = 0; i < n; ++i) {
    int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
    uint8_t a = used > need ? at(need, i) : 255;
    switch (mode) {
      case psdRGB: {
        uint8_t red = at(0, i), green = at(1, i), blue = at(2, i);
        if (a != 0 && a != 255) red = NoMatte(red, a), green = NoMatte(green, a), blue = NoMatte(blue, a);
        Image.SetPixel(x, y, red, green, blue, a);
        break;
      }
      case psdIndexed: {
        unsigned k = at(0, i);
        Image.SetPixel(x, y, palette[k], palette[256 + k], palette[512 + k]);
        break;
      }
      case psdCMYK: {
        // Stored inverted: 255 is no ink.
        unsigned k = at(3, i);
        Image.SetPixel(x, y, static_cast<uint8_t>(at(0, i) * k / 255), static_cast<uint8_t>(at(1, i) * k / 255),
                       static_cast<uint8_t>(at(2, i) * k / 255));
        break;
      }
      default: Image.SetPixel(x, y, at(0, i), at(0, i), at(0, i), a);
    }
  }
  Image.DetectAlpha();
}

void DecodePSD(const uint8_t* Data, size_t Size, TRawImage& Image) {
  if (Size >= 22) {
    auto be32 = [&](size_t at) { return static_cast<int64_t>(Data[at]) << 24 | Data[at + 1] << 16 | Data[at + 2] << 8 | Data[at + 3]; };
    CheckPixelsForData(be32(18), be32(14), Size, 128 * 8 / 2, "Photoshop");
  }
  // stb_image takes RGB without alpha only: its matte removal converts
  // out-of-range values of damaged colours, which is undefined.
  if (Size >= 26 && Data[24] == 0 && Data[25] == psdRGB && Data[12] == 0 && Data[13] == 3 &&
      StbDecode(Data, Size, Image, "Photoshop"))
    return;
  DecodeOwnPSD(Data, Size, Image);
}

}  // namespace

const TGraphicFormat PSDFormat = {"Photoshop", CanLoadPSD, DecodePSD};

}  // namespace gfx
