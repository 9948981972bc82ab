// TBitmap on real DIB sections: row layout per pixel format, bottom-up
// addressing, copies, resizing and canvas drawing reaching the bits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/GdiHeadroom.h"
#include "vcl/Graphics.h"

using namespace vcl;

namespace {

struct RowCase {
  TPixelFormat Format;
  int Bits;
  int RowBytes;  // for a bitmap 10 pixels wide
};

class BitmapRows : public testing::TestWithParam<RowCase> {};

// A row takes 10 times the bit count, rounded up to whole groups of 32 bits. At 24 bits that is 30
// bytes padded to 32, and at 1 bit it is 10 bits padded to 4 bytes. The 15-bit format is stored in
// 16 bits per pixel, hence the same 20 bytes as pf16bit.
TEST_P(BitmapRows, RowsArePaddedToFourBytesAndBottomUp) {
  const RowCase c = GetParam();
  TBitmap b;
  b.SetPixelFormat(c.Format);
  b.SetSize(10, 3);
  ASSERT_NE(b.Handle(), nullptr);
  EXPECT_EQ(b.PixelFormat(), c.Format);
  EXPECT_EQ(b.BitCount(), c.Bits);
  DIBSECTION ds{};
  // GetObject fills the larger DIBSECTION only for a DIB section, so the returned size proves
  // which kind of bitmap this is.
  ASSERT_EQ(GetObject(b.Handle(), sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidthBytes, c.RowBytes);
  EXPECT_GT(ds.dsBmih.biHeight, 0) << "bottom-up DIB";
  EXPECT_EQ(ds.dsBm.bmBitsPixel, c.Bits);
  // Row 0 is the top row: the last one in memory.
  auto* bits = static_cast<uint8_t*>(ds.dsBm.bmBits);
  // The bits pointer is the lowest address, which in a bottom-up bitmap is the bottom row, here
  // row 2 of 3.
  EXPECT_EQ(b.ScanLine(2), bits);
  EXPECT_EQ(b.ScanLine(1), bits + c.RowBytes);
  EXPECT_EQ(b.ScanLine(0), bits + 2 * c.RowBytes);
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapRows,
                         testing::Values(RowCase{pf1bit, 1, 4}, RowCase{pf4bit, 4, 8}, RowCase{pf8bit, 8, 12},
                                         RowCase{pf15bit, 16, 20}, RowCase{pf16bit, 16, 20}, RowCase{pf24bit, 24, 32},
                                         RowCase{pf32bit, 32, 40}));

}  // namespace

#include "GraphicsTestUtil.h"

namespace {

TEST(Bitmap, DeviceFormatFollowsTheScreenDepth) {
  HDC dc = GetDC(nullptr);
  const int screen = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  TBitmap b;
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  b.SetSize(3, 3);
  // A 15-bit screen still stores its pixels in 16 bits.
  EXPECT_EQ(b.BitCount(), screen == 15 ? 16 : screen);
  EXPECT_NE(b.ScanLine(0), nullptr);  // a DIB section, so rows are reachable
}

TEST(Bitmap, ScanLineOutsideTheBitmapRaises) {
  TBitmap b;
  EXPECT_THROW(b.ScanLine(0), EInvalidGraphicOperation);  // empty
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 2);
  // With a height of 2 the valid rows are 0 and 1, so this is the first one past the end.
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
  EXPECT_THROW(b.SetPixelFormat(pfCustom), EInvalidGraphicOperation);
}

TEST(Bitmap, NewPixelsAreWhiteAndResizeKeepsTheTopLeft) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(b.ScanLine(y)[x], 0xFF);
  uint8_t* top = b.ScanLine(0);
  top[0] = 0x11, top[1] = 0x22, top[2] = 0x33;  // (0, 0) in B, G, R
  // The padded row grows from 12 bytes to 20 (18 rounded up), so the old pixels must be carried
  // over row by row; a flat copy would shift them.
  b.SetSize(6, 5);
  // A colour value holds blue in its high byte and red in its low one, so the bytes 11, 22, 33
  // read as 0x112233.
  EXPECT_EQ(At(b, 0, 0), 0x112233);
  EXPECT_EQ(At(b, 5, 4), clWhite);
  EXPECT_EQ(At(b, 3, 2), clWhite);
  // One zero dimension is enough to make the bitmap empty and give up its handle.
  b.SetSize(0, 5);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Handle(), nullptr);
}

TEST(Bitmap, FormatChangesKeepTheColours) {
  TBitmap b;
  MakeSolid(b, 5, 4, clRed, pf24bit);
  b.Canvas()->SetPixel(1, 1, clBlue);
  // The formats include two with fewer bits per channel. Pure red and blue survive them because
  // their channels are either zero or at full strength.
  for (TPixelFormat pf : {pf32bit, pf16bit, pf15bit, pf24bit}) {
    b.SetPixelFormat(pf);
    EXPECT_EQ(b.PixelFormat(), pf);
    EXPECT_EQ(At(b, 0, 0), clRed) << "format " << pf;
    EXPECT_EQ(At(b, 1, 1), clBlue) << "format " << pf;
  }
  b.SetPixelFormat(pf32bit);
  const uint8_t* row = b.ScanLine(1);
  // Four bytes per pixel put (1, 1) at offset 4, in the order blue, green, red, so its red is at
  // 6.
  EXPECT_EQ(row[4], 0xFF);  // blue byte of (1, 1)
  EXPECT_EQ(row[6], 0x00);  // its red byte
}

TEST(Bitmap, AssignMakesAnIndependentCopy) {
  TBitmap a;
  a.SetPixelFormat(pf8bit);
  a.SetSize(7, 3);
  a.Canvas()->SetPixel(2, 1, clBlack);
  a.SetTransparent(true);
  TBitmap b;
  b.Assign(&a);
  EXPECT_EQ(b.Width(), 7);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_TRUE(b.Transparent());
  EXPECT_NE(b.Handle(), a.Handle());
  EXPECT_NE(b.Palette(), a.Palette());
  // Seven one-byte pixels are padded to a row of 8 bytes.
  EXPECT_EQ(std::memcmp(a.ScanLine(2), b.ScanLine(2), 8), 0);
  EXPECT_EQ(At(b, 2, 1), clBlack);
  // The source is changed and then shrunk, so pixels shared with the copy would show up in the
  // next check.
  a.Canvas()->SetPixel(2, 1, clWhite);
  a.SetSize(1, 1);
  EXPECT_EQ(At(b, 2, 1), clBlack) << "the copy has its own pixels";
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, CanvasDrawingReachesTheBits) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(8, 8);
  TCanvas* c = b.Canvas();
  c->Brush.Color = clBlue;
  c->FillRect(Rect(0, 0, 4, 8));
  // The brush is picked up again when it changed between calls.
  c->Brush.Color = clLime;
  c->FillRect(Rect(4, 0, 8, 4));
  c->Pen.Color = clRed;
  c->MoveTo(0, 7);
  // LineTo leaves out its end point, so going to x = 8 draws up to the last pixel, 7.
  c->LineTo(8, 7);
  const uint8_t* row0 = b.ScanLine(0);
  EXPECT_EQ(row0[0], 0xFF);
  EXPECT_EQ(row0[1], 0x00);
  EXPECT_EQ(row0[2], 0x00);
  EXPECT_EQ(row0[4 * 3 + 1], 0xFF);  // (4, 0) lime
  EXPECT_EQ(row0[4 * 3 + 0], 0x00);
  const uint8_t* row7 = b.ScanLine(7);
  EXPECT_EQ(row7[3 * 3 + 2], 0xFF);  // (3, 7) red pen over the blue
  EXPECT_EQ(row7[3 * 3 + 0], 0x00);
  // Lies outside both rectangles and above the line, so it keeps the initial white.
  EXPECT_EQ(At(b, 6, 6), clWhite);
}

TEST(Bitmap, MonochromeIsBlackZeroWhiteOne) {
  TBitmap m;
  m.SetMonochrome(true);
  m.SetSize(8, 8);
  EXPECT_TRUE(m.Monochrome());
  EXPECT_EQ(m.PixelFormat(), pf1bit);
  EXPECT_EQ(m.ScanLine(0)[0], 0xFF) << "blank means white";
  m.Canvas()->Pen.Color = clBlack;
  m.Canvas()->MoveTo(0, 0);
  m.Canvas()->LineTo(4, 0);
  // The leftmost pixel is the highest bit. Black on pixels 0 to 3 clears the upper four bits of
  // 0xFF and leaves 0x0F.
  EXPECT_EQ(m.ScanLine(0)[0], 0x0F);
  // Drawn onto colour, 0 gives black and 1 white whatever the canvas colours.
  TBitmap c;
  MakeSolid(c, 8, 1, clRed);
  // GDI expands a one-bit source with the target's text and background colours, so yellow and blue
  // would show in the result if Draw let the canvas colours through.
  c.Canvas()->Font.Color = clYellow;
  c.Canvas()->Brush.Color = clBlue;
  c.Canvas()->Draw(0, 0, &m);
  EXPECT_EQ(At(c, 0, 0), clBlack);
  EXPECT_EQ(At(c, 5, 0), clWhite);
  m.SetMonochrome(false);
  EXPECT_FALSE(m.Monochrome());
  EXPECT_EQ(At(m, 0, 0), clBlack);
}

TEST(Bitmap, PaletteIsOwnedAndGivesTheColourTable) {
  // LOGPALETTE already contains one entry, so room for three more makes four.
  LOGPALETTE* lp = static_cast<LOGPALETTE*>(std::calloc(1, sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY)));
  lp->palVersion = 0x300;
  lp->palNumEntries = 4;
  lp->palPalEntry[0] = {10, 20, 30, 0};
  lp->palPalEntry[1] = {255, 0, 0, 0};
  lp->palPalEntry[2] = {0, 255, 0, 0};
  lp->palPalEntry[3] = {0, 0, 255, 0};
  HPALETTE pal = CreatePalette(lp);
  std::free(lp);
  // The order the bitmap set-up of the effects uses: format, palette, size.
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetPalette(pal);
  b.SetWidth(4);
  b.SetHeight(2);
  EXPECT_EQ(b.Palette(), pal);
  RGBQUAD q[4];
  {
    // GetDIBColorTable reads from the bitmap selected into a DC, and the canvas handle is such a
    // DC.
    HDC dc = b.Canvas()->Handle();
    ASSERT_EQ(GetDIBColorTable(dc, 0, 4, q), 4u);
  }
  EXPECT_EQ(q[0].rgbRed, 10);
  EXPECT_EQ(q[0].rgbBlue, 30);
  // Writes a table index, not a colour; entry 3 is the blue one.
  b.ScanLine(0)[1] = 3;
  EXPECT_EQ(At(b, 1, 0), clBlue);
  b.Canvas()->SetPixel(2, 0, clLime);  // nearest table entry
  // Lime equals entry 2 exactly, so that index is what gets stored.
  EXPECT_EQ(b.ScanLine(0)[2], 2);
  // Ownership of the palette passes back to the caller, which is why the test deletes it itself.
  EXPECT_EQ(b.ReleasePalette(), pal);
  EXPECT_NE(b.Palette(), pal);  // a new one from the colour table
  EXPECT_TRUE(DeleteObject(pal)) << "released, so still alive";
}

TEST(Bitmap, HandlesCanBeReleasedAndAdopted) {
  TBitmap a;
  MakeSolid(a, 3, 2, clAqua);
  // From here until SetHandle below, no bitmap object owns the handle.
  HBITMAP h = a.ReleaseHandle();
  EXPECT_TRUE(a.Empty());
  TBitmap b;
  b.SetHandle(h);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(At(b, 2, 1), clAqua);
  // A device bitmap becomes a DIB section of its depth.
  HDC screen = GetDC(nullptr);
  HBITMAP ddb = CreateCompatibleBitmap(screen, 5, 4);
  ReleaseDC(nullptr, screen);
  // Replaces the adopted bitmap; the device bitmap gives no access to its bits, so only the
  // conversion makes the ScanLine call below possible.
  b.SetHandle(ddb);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_NE(b.ScanLine(3), nullptr);
}

TEST(Bitmap, OversizedBitmapsRaiseOutOfResources) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  // 20000 x 20000 pixels of 4 bytes each ask for 1.6 billion bytes.
  EXPECT_THROW(b.SetSize(20000, 20000), EOutOfResources);
  EXPECT_TRUE(b.Empty() || b.Handle() == nullptr);
  // A failed resize must leave the object usable for a smaller size.
  b.SetSize(2, 2);
  EXPECT_EQ(At(b, 1, 1), clWhite);
}

// Takes every GDI handle but Left for as long as it lives.
class GdiHog {
 public:
  explicit GdiHog(int Left) {
    while (HRGN r = CreateRectRgn(0, 0, 1, 1)) FRgns.push_back(r);
    for (int i = 0; i < Left && !FRgns.empty(); ++i) {
      DeleteObject(FRgns.back());
      FRgns.pop_back();
    }
  }
  ~GdiHog() {
    for (HRGN r : FRgns) DeleteObject(r);
  }
  GdiHog(const GdiHog&) = delete;
  GdiHog& operator=(const GdiHog&) = delete;

 private:
  std::vector<HRGN> FRgns;
};

HPALETTE FourColours() {
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 4;
  lp->palPalEntry[1] = {255, 0, 0, 0};
  return CreatePalette(lp);
}

// With one GDI handle left, each of these makes one object and then fails to
// make a second: the first must not outlive the failure.
TEST(Bitmap, RunningOutOfGdiHandlesHalfwayLeavesNoObjectBehind) {
  TBitmap paletted;
  paletted.SetPixelFormat(pf8bit);
  paletted.SetPalette(FourColours());
  paletted.SetSize(4, 4);
  HDC screen = GetDC(nullptr);
  HBITMAP device = CreateCompatibleBitmap(screen, 5, 4);
  ReleaseDC(nullptr, screen);
  struct Case {
    const char* What;
    std::function<void(TBitmap&)> Prepare, Fail;
  };
  const Case cases[] = {
      // the palette's copy takes the last handle, the DIB finds none
      {"a copy of a bitmap with a palette", {}, [&](TBitmap& b) { b.Assign(&paletted); }},
      // the DIB takes it, the memory DC to copy into finds none
      {"a device bitmap adopted", {}, [&](TBitmap& b) { b.SetHandle(device); }},
      // the new DIB takes it, the DC to copy the old picture into finds none
      {"a resize that keeps the picture", [](TBitmap& b) { MakeSolid(b, 4, 4, clRed); },
       [](TBitmap& b) { b.SetSize(8, 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TBitmap b;
    if (c.Prepare) c.Prepare(b);
    const int before = GdiHeadroom();
    {
      GdiHog hog(1);
      EXPECT_THROW(c.Fail(b), EOutOfResources);
    }
    EXPECT_EQ(GdiHeadroom(), before) << "a GDI object was left behind";
  }
  DeleteObject(device);
}

}  // namespace

namespace {

TEST(Bitmap, HandleIsFreeForAnotherDC) {
  TBitmap b;
  MakeSolid(b, 4, 4, clBlue);  // the canvas DC holds the bitmap now
  HDC dc = CreateCompatibleDC(nullptr);
  // Asking for the handle has to take the bitmap out of the canvas DC first, since SelectObject
  // otherwise returns null.
  HGDIOBJ old = SelectObject(dc, b.Handle());
  EXPECT_NE(old, nullptr) << "a bitmap can be in one DC only";
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255));
  // Takes the bitmap out of this DC again so that the canvas can select it for the drawing that
  // follows.
  SelectObject(dc, old);
  DeleteDC(dc);
  b.Canvas()->SetPixel(2, 2, clRed);
  EXPECT_EQ(At(b, 2, 2), clRed);
}

}  // namespace
