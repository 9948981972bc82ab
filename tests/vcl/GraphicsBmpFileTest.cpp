// BMP files into and out of TBitmap: every format round-trips, hand-made
// files of the other layouts load, and damaged files give EInvalidGraphic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GraphicsTestUtil.h"

using namespace vcl;

namespace {

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// A BMP file with a 40-byte header, then extra (masks or colour table), then pixels.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                         const std::vector<uint8_t>& extra, const std::vector<uint8_t>& pixels,
                         uint32_t clrUsed = 0) {
  std::vector<uint8_t> f(54 + extra.size() + pixels.size());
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

void Load(TBitmap& b, const std::vector<uint8_t>& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  b.LoadFromStream(m);
}

class BmpRoundTrip : public testing::TestWithParam<TPixelFormat> {};

TEST_P(BmpRoundTrip, SavedFileLoadsBackTheSamePixels) {
  TBitmap a;
  MakeSolid(a, 13, 5, clWhite, GetParam());
  a.Canvas()->Brush.Color = clBlack;
  a.Canvas()->FillRect(Rect(0, 0, 6, 2));
  a.Canvas()->SetPixel(12, 4, clBlack);
  TMemoryStream m;
  a.SaveToStream(m);
  const int64_t end = m.Size();
  m.WriteBuffer("tail", 4);  // a BMP inside a longer stream
  m.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(m);
  EXPECT_EQ(m.Position(), end) << "reads exactly the file";
  EXPECT_EQ(b.PixelFormat(), GetParam());
  ASSERT_EQ(b.Width(), 13);
  ASSERT_EQ(b.Height(), 5);
  const int row = DibRowBytes(13, b.BitCount());
  for (int y = 0; y < 5; ++y) EXPECT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), row), 0) << "row " << y;
  EXPECT_EQ(At(b, 0, 0), clBlack);
  EXPECT_EQ(At(b, 12, 4), clBlack);
  EXPECT_EQ(At(b, 7, 3), clWhite);
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpRoundTrip,
                         testing::Values(pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit));

TEST(BmpFile, TopDownAndIndexedFilesLoadRightWayUp) {
  // 2 x 2, 24 bits, top-down: the first row in the file is the top row.
  std::vector<uint8_t> px = {0, 0, 255, 0, 255, 0, 0, 0,  // red, lime, padding
                             255, 0, 0, 255, 255, 255, 0, 0};  // blue, white
  TBitmap b;
  Load(b, Bmp(2, -2, 24, BI_RGB, {}, px));
  EXPECT_EQ(At(b, 0, 0), clRed);
  EXPECT_EQ(At(b, 1, 0), clLime);
  EXPECT_EQ(At(b, 0, 1), clBlue);
  EXPECT_EQ(At(b, 1, 1), clWhite);
  // 8 bits with a two-entry table; bottom-up.
  std::vector<uint8_t> table = {0, 0, 0, 0, 0, 255, 255, 0};  // black, yellow
  Load(b, Bmp(3, 2, 8, BI_RGB, table, {1, 0, 1, 0, 0, 0, 0, 0}, 2));
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(At(b, 0, 1), clYellow);
  EXPECT_EQ(At(b, 1, 1), clBlack);
  EXPECT_EQ(At(b, 0, 0), clBlack);
  PALETTEENTRY pe[2];
  ASSERT_EQ(GetPaletteEntries(b.Palette(), 0, 2, pe), 2u);
  EXPECT_EQ(pe[1].peRed, 255);
  EXPECT_EQ(pe[1].peBlue, 0);
}

TEST(BmpFile, BitfieldAndCoreHeaderFilesLoad) {
  std::vector<uint8_t> masks(12);
  Put32(masks, 0, 0xF800), Put32(masks, 4, 0x07E0), Put32(masks, 8, 0x001F);
  TBitmap b;
  Load(b, Bmp(2, 1, 16, BI_BITFIELDS, masks, {0x00, 0xF8, 0x1F, 0x00}));
  EXPECT_EQ(b.PixelFormat(), pf16bit);
  EXPECT_EQ(At(b, 0, 0), clRed);
  EXPECT_EQ(At(b, 1, 0), clBlue);
  // Other masks: a layout of its own.
  Put32(masks, 0, 0x0F00), Put32(masks, 4, 0x00F0), Put32(masks, 8, 0x000F);
  Load(b, Bmp(2, 1, 16, BI_BITFIELDS, masks, {0x00, 0x0F, 0x0F, 0x00}));
  EXPECT_EQ(b.PixelFormat(), pfCustom);
  EXPECT_EQ(At(b, 0, 0), clRed);
  // OS/2 core header: 12 bytes, three-byte colour entries.
  std::vector<uint8_t> f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,
                            12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0,
                            0, 0, 0, 255, 0, 0,  // black, blue
                            0x40, 0, 0, 0};
  Load(b, f);
  EXPECT_EQ(b.PixelFormat(), pf1bit);
  EXPECT_EQ(At(b, 0, 0), clBlack);
  EXPECT_EQ(At(b, 1, 0), clBlue);
}

TEST(BmpFile, EmptyStreamGivesAnEmptyBitmap) {
  TBitmap b;
  MakeSolid(b, 2, 2, clRed);
  TMemoryStream m;
  b.LoadFromStream(m);
  EXPECT_TRUE(b.Empty());
  TMemoryStream out;
  b.SaveToStream(out);
  EXPECT_EQ(out.Size(), 0);
}

struct Damage {
  const char* Name;
  std::vector<uint8_t> Bytes;
};

std::vector<Damage> DamagedFiles() {
  const std::vector<uint8_t> px(16, 0x80);
  std::vector<Damage> d;
  std::vector<uint8_t> good = Bmp(2, 2, 24, BI_RGB, {}, px);
  d.push_back({"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  d.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
  std::vector<uint8_t> magic = good;
  magic[0] = 'X';
  d.push_back({"bad magic", magic});
  d.push_back({"zero width", Bmp(0, 2, 24, BI_RGB, {}, px)});
  d.push_back({"zero height", Bmp(2, 0, 24, BI_RGB, {}, px)});
  d.push_back({"huge dimensions", Bmp(60000, 60000, 24, BI_RGB, {}, px)});
  d.push_back({"most negative height", Bmp(2, INT32_MIN, 24, BI_RGB, {}, px)});
  d.push_back({"cap-sized claim", Bmp(30000, 3000, 32, BI_RGB, {}, px)});
  d.push_back({"bit count 7", Bmp(2, 2, 7, BI_RGB, {}, px)});
  d.push_back({"run-length data", Bmp(2, 2, 8, BI_RLE8, std::vector<uint8_t>(1024), px)});
  d.push_back({"zero bit masks", Bmp(2, 2, 16, BI_BITFIELDS, std::vector<uint8_t>(12), px)});
  d.push_back({"bitfields at 24 bits", Bmp(2, 2, 24, BI_BITFIELDS, std::vector<uint8_t>(12, 0xFF), px)});
  d.push_back({"colour table past the end", Bmp(2, 2, 8, BI_RGB, {}, px, 200)});
  std::vector<uint8_t> hdr = good;
  Put32(hdr, 14, 5000);
  d.push_back({"header bigger than the file", hdr});
  Put32(hdr, 14, 20);
  d.push_back({"header too small", hdr});
  return d;
}

TEST(BmpFile, DamagedFilesRaiseInvalidGraphic) {
  for (const Damage& d : DamagedFiles()) {
    TBitmap b;
    MakeSolid(b, 3, 3, clRed);
    EXPECT_THROW(Load(b, d.Bytes), EInvalidGraphic) << d.Name;
    EXPECT_EQ(b.Width(), 3) << d.Name << ": the old picture stays";
  }
}

}  // namespace
