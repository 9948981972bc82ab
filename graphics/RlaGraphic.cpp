// Wavefront RLA and RPF: a 740-byte header, a table of scan-line offsets
// (bottom line first) and per channel a run-length coded line.
#include <cstring>

#include "GraphicFormats.h"

namespace gfx {
namespace {

constexpr size_t HeaderSize = 740;

// Big-endian, high byte first. The cast makes the 16-bit pattern signed, so FF FE reads as -2 and
// window edges may be negative.
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }

bool CanLoadRLA(const uint8_t* Head, size_t HeadSize, uint64_t) {
  if (HeadSize < HeaderSize) return false;
  int left = S16(Head + 8), right = S16(Head + 10), bottom = S16(Head + 12), top = S16(Head + 14);
  int channels = S16(Head + 20), mattes = S16(Head + 22);
  // S16 gives -2 for the mark FF FE, which would never equal the int 0xFFFE, hence the cast back
  // to unsigned.
  return static_cast<uint16_t>(S16(Head + 26)) == 0xFFFE && right >= left && top >= bottom &&
         (channels == 1 || channels == 3) && mattes >= 0 && mattes <= 1;
}

// Signed counts: n >= 0 repeats the next byte n + 1 times, n < 0 copies -n bytes.
void UnpackLine(TByteReader& r, size_t packed, uint8_t* out, size_t need) {
  // Once this holds, end lies within the data, and the checks against end below keep a line from
  // reading into the next one.
  if (packed > r.Remaining()) r.Fail("truncated");
  size_t end = r.Position() + packed, n = 0;
  // For example 02 50 FE 10 20 gives 50 three times, then 10 and 20 as they are: five pixels from
  // five bytes.
  while (n < need) {
    if (r.Position() >= end) r.Fail("short line");
    int8_t c = static_cast<int8_t>(r.U8());
    if (c >= 0) {
      size_t k = static_cast<size_t>(c) + 1;
      if (k > need - n || r.Position() >= end) r.Fail("run past the line");
      std::memset(out + n, r.U8(), k);
      n += k;
    } else {
      // c is promoted to int before the negation, so -128 becomes 128 instead of overflowing.
      size_t k = static_cast<size_t>(-c);
      if (k > need - n || r.Position() + k > end) r.Fail("run past the line");
      std::memcpy(out + n, r.Take(k), k);
      n += k;
    }
  }
  // Packed bytes left over once the line is full are skipped, so the next channel's length is read
  // from the right place.
  r.Seek(end);
}

void DecodeRLA(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "RLA");
  const uint8_t* h = r.Take(HeaderSize);
  // Both edges belong to the picture, hence the + 1: left 0 and right 639 make 640 columns.
  int width = S16(h + 10) - S16(h + 8) + 1, height = S16(h + 14) - S16(h + 12) + 1;
  int channels = S16(h + 20), mattes = S16(h + 22), bits = S16(h + 658);
  // A run of two bytes gives at most 128 pixels.
  CheckPixelsForData(width, height, Size, 64, "RLA");
  if (bits != 8 && bits != 0) r.Fail("unsupported channel depth");
  if (channels != 1 && channels != 3) r.Fail("unsupported channel count");
  const uint8_t* offsets = r.Take(static_cast<size_t>(height) * 4);
  Image.Allocate(width, height, "RLA");
  int planes = channels + (mattes > 0 ? 1 : 0);
  std::vector<uint8_t> line(static_cast<size_t>(width) * planes);
  for (int i = 0; i < height; ++i) {
    const uint8_t* o = offsets + 4 * i;
    // One seek per scan line is enough: its planes follow one another, each with its own 16-bit
    // length in front.
    r.Seek(static_cast<uint32_t>(o[0]) << 24 | o[1] << 16 | o[2] << 8 | o[3]);
    for (int c = 0; c < planes; ++c) {
      size_t packed = r.U16BE();
      UnpackLine(r, packed, line.data() + static_cast<size_t>(c) * width, static_cast<size_t>(width));
    }
    // With 480 lines, entry 0 of the table lands on y = 479.
    int y = height - 1 - i;
    for (int x = 0; x < width; ++x) {
      uint8_t red = line[x];
      uint8_t green = channels == 3 ? line[width + x] : red, blue = channels == 3 ? line[2 * width + x] : red;
      uint8_t a = planes > channels ? line[static_cast<size_t>(channels) * width + x] : 255;
      Image.SetPixel(x, y, red, green, blue, a);
    }
  }
  Image.DetectAlpha();
}

}  // namespace

const TGraphicFormat RLAFormat = {"RLA", CanLoadRLA, DecodeRLA};

}  // namespace gfx
