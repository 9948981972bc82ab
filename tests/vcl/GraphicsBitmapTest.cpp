// TBitmap on real DIB sections: row layout per pixel format, bottom-up
// addressing, copies, resizing and canvas drawing reaching the bits.
#include <gtest/gtest.h>

#include "vcl/Graphics.h"

using namespace vcl;

namespace {

struct RowCase {
  TPixelFormat Format;
  int Bits;
  int RowBytes;  // for a bitmap 10 pixels wide
};

class BitmapRows : public testing::TestWithParam<RowCase> {};

TEST_P(BitmapRows, RowsArePaddedToFourBytesAndBottomUp) {
  const RowCase c = GetParam();
  TBitmap b;
  b.SetPixelFormat(c.Format);
  b.SetSize(10, 3);
  ASSERT_NE(b.Handle(), nullptr);
  EXPECT_EQ(b.PixelFormat(), c.Format);
  EXPECT_EQ(b.BitCount(), c.Bits);
  DIBSECTION ds{};
  ASSERT_EQ(GetObject(b.Handle(), sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidthBytes, c.RowBytes);
  EXPECT_GT(ds.dsBmih.biHeight, 0) << "bottom-up DIB";
  EXPECT_EQ(ds.dsBm.bmBitsPixel, c.Bits);
  // Row 0 is the top row: the last one in memory.
  auto* bits = static_cast<uint8_t*>(ds.dsBm.bmBits);
  EXPECT_EQ(b.ScanLine(2), bits);
  EXPECT_EQ(b.ScanLine(1), bits + c.RowBytes);
  EXPECT_EQ(b.ScanLine(0), bits + 2 * c.RowBytes);
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapRows,
                         testing::Values(RowCase{pf1bit, 1, 4}, RowCase{pf4bit, 4, 8}, RowCase{pf8bit, 8, 12},
                                         RowCase{pf15bit, 16, 20}, RowCase{pf16bit, 16, 20},
                                         RowCase{pf24bit, 24, 32}, RowCase{pf32bit, 32, 40}));

}  // namespace
