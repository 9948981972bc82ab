// BMP files into and out of TBitmap: every format round-trips, hand-made
// files of the other layouts load, and damaged files give EInvalidGraphic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GraphicFileWriters.h"
#include "GraphicsTestUtil.h"
#include "vcl/BmpRle.h"

using namespace vcl;
using namespace filewriters;

namespace {

// Writing leaves the stream's position behind the last byte, so it goes back to 0 before the load.
// An exception from LoadFromStream passes through to the caller, which the damaged-file tests rely
// on.
void Load(TBitmap& b, const std::vector<uint8_t>& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  b.LoadFromStream(m);
}

// The parameter is the pixel format under test. The 13-pixel width makes rows end in padding at 1,
// 4, 8, 16 and 24 bits: 13 pixels of 24 bits are 39 bytes in a row of 40.
class BmpRoundTrip : public testing::TestWithParam<TPixelFormat> {};

TEST_P(BmpRoundTrip, SavedFileLoadsBackTheSamePixels) {
  TBitmap a;
  MakeSolid(a, 13, 5, clWhite, GetParam());
  a.Canvas()->Brush.Color = clBlack;
  a.Canvas()->FillRect(Rect(0, 0, 6, 2));
  a.Canvas()->SetPixel(12, 4, clBlack);
  TMemoryStream m;
  a.SaveToStream(m);
  // Taken before the tail is written, so it is the length of the BMP alone and the position a
  // loader must stop at.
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
  // Compares whole rows, padding included, so the bytes past the last pixel have to match as well.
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
  // The negative height marks the file as top-down. Each row is two pixels of 3 bytes plus 2 bytes
  // of padding, 8 in all.
  Load(b, Bmp(2, -2, 24, BI_RGB, {}, px));
  EXPECT_EQ(At(b, 0, 0), clRed);
  EXPECT_EQ(At(b, 1, 0), clLime);
  EXPECT_EQ(At(b, 0, 1), clBlue);
  EXPECT_EQ(At(b, 1, 1), clWhite);
  // 8 bits with a two-entry table; bottom-up.
  std::vector<uint8_t> table = {0, 0, 0, 0, 0, 255, 255, 0};  // black, yellow
  // The colour count of 2 has to be in the header: a count of 0 would mean a full table of 256
  // entries. The first four bytes are the bottom row, so 1, 0, 1 and a padding byte give yellow,
  // black, yellow at y = 1.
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
  // Pixels are little-endian words: 0x00, 0xF8 is 0xF800, all of the red mask, and 0x1F, 0x00 is
  // 0x001F, all of the blue one.
  Load(b, Bmp(2, 1, 16, BI_BITFIELDS, masks, {0x00, 0xF8, 0x1F, 0x00}));
  EXPECT_EQ(b.PixelFormat(), pf16bit);
  EXPECT_EQ(At(b, 0, 0), clRed);
  EXPECT_EQ(At(b, 1, 0), clBlue);
  // Other masks: a layout of its own.
  Put32(masks, 0, 0x0F00), Put32(masks, 4, 0x00F0), Put32(masks, 8, 0x000F);
  // Four bits a channel fit none of the named formats, hence pfCustom. The word 0x0F00 fills the
  // red mask and must come out as full red, not as the raw value 15.
  Load(b, Bmp(2, 1, 16, BI_BITFIELDS, masks, {0x00, 0x0F, 0x0F, 0x00}));
  EXPECT_EQ(b.PixelFormat(), pfCustom);
  EXPECT_EQ(At(b, 0, 0), clRed);
  // OS/2 core header: 12 bytes, three-byte colour entries.
  std::vector<uint8_t> f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,
                            12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0,
                            0, 0, 0, 255, 0, 0,  // black, blue
                            0x40, 0, 0, 0};
  // The pixel offset of 32 is 14 bytes of file header, 12 of core header and two 3-byte colours.
  // The file size field is left at 0, so loading must not depend on it. In the pixel byte 0x40 the
  // top bit is 0 and the next is 1: black, then blue.
  Load(b, f);
  EXPECT_EQ(b.PixelFormat(), pf1bit);
  EXPECT_EQ(At(b, 0, 0), clBlack);
  EXPECT_EQ(At(b, 1, 0), clBlue);
}

// The bitmap starts with a picture to show that loading from an empty stream clears it. Saving is
// the mirror image: an empty bitmap writes no bytes, not a header for a picture of no size.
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

// Each entry spoils one thing in an otherwise plausible file, so a failure points at one check.
// The good file is 70 bytes: 54 of headers and two rows of 8.
std::vector<Damage> DamagedFiles() {
  const std::vector<uint8_t> px(16, 0x80);
  std::vector<Damage> d;
  std::vector<uint8_t> good = Bmp(2, 2, 24, BI_RGB, {}, px);
  d.push_back({"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  // Cuts inside the info header: 14 bytes of file header and only 16 of the 40 that follow.
  d.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
  std::vector<uint8_t> magic = good;
  magic[0] = 'X';
  d.push_back({"bad magic", magic});
  d.push_back({"zero width", Bmp(0, 2, 24, BI_RGB, {}, px)});
  d.push_back({"zero height", Bmp(2, 0, 24, BI_RGB, {}, px)});
  // At 3 bytes a pixel this is about 10.8 billion bytes, more than 32-bit arithmetic holds; a
  // wrapped product could look small enough to accept.
  d.push_back({"huge dimensions", Bmp(60000, 60000, 24, BI_RGB, {}, px)});
  // INT32_MIN has no positive counterpart in 32 bits, so turning a top-down height positive by
  // plain negation overflows.
  d.push_back({"most negative height", Bmp(2, INT32_MIN, 24, BI_RGB, {}, px)});
  // The header asks for 360,000,000 bytes of pixels while the file carries 16.
  d.push_back({"cap-sized claim", Bmp(30000, 3000, 32, BI_RGB, {}, px)});
  d.push_back({"bit count 7", Bmp(2, 2, 7, BI_RGB, {}, px)});
  const std::vector<uint8_t> eob = {0, 1};
  d.push_back({"run-length top-down", Bmp(2, -2, 8, BI_RLE8, {}, eob)});
  d.push_back({"RLE8 at 4 bits", Bmp(2, 2, 4, BI_RLE8, {}, eob)});
  d.push_back({"RLE4 at 8 bits", Bmp(2, 2, 8, BI_RLE4, {}, eob)});
  d.push_back({"RLE8 at 24 bits", Bmp(2, 2, 24, BI_RLE8, {}, eob)});
  // Missing run-length codes are no error in themselves, so a short file does not rule out a huge
  // picture here; the dimensions have to be refused on their own.
  d.push_back({"run-length past the pixel cap", Bmp(60000, 60000, 8, BI_RLE8, {}, eob)});
  d.push_back({"zero bit masks", Bmp(2, 2, 16, BI_BITFIELDS, std::vector<uint8_t>(12), px)});
  d.push_back({"bitfields at 24 bits", Bmp(2, 2, 24, BI_BITFIELDS, std::vector<uint8_t>(12, 0xFF), px)});
  // 200 entries take 800 bytes, far beyond the end of this 70-byte file.
  d.push_back({"colour table past the end", Bmp(2, 2, 8, BI_RGB, {}, px, 200)});
  std::vector<uint8_t> hdr = good;
  // Offset 14 holds the info header's own size. The same copy is changed again below, to 20, which
  // is neither the 12 of a core header nor the 40 of an info header.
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
    // A failed load must leave the bitmap as it was, so the new picture may replace the old one
    // only once the file has proved good.
    EXPECT_EQ(b.Width(), 3) << d.Name << ": the old picture stays";
  }
}

// Run-length files ----------------------------------------------------------

// The pixel indices as hex digits, one string a row, the file's order
// (bottom row first).
std::vector<std::string> Indices(TBitmap& b) {
  std::vector<std::string> rows;
  const int bits = b.BitCount();
  for (int y = b.Height() - 1; y >= 0; --y) {
    const uint8_t* p = static_cast<const uint8_t*>(b.ScanLine(y));
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      // At 4 bits the left pixel of a pair is the high nibble. Anything but 8 bits is read as 4,
      // and only the low nibble of an index is shown, so test pictures keep their indices below
      // 16.
      int v = bits == 8 ? p[x] : (p[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
      row += "0123456789abcdef"[v & 0x0F];
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(BmpRle, EveryEscapePlacesItsPixelsAtBothDepths) {
  // 8 bits: a run, an odd absolute run (padded), end of line, a delta, and
  // the end of the bitmap before the top row.
  Rle r8{8, {}};
  // Traced: two 1s and 2, 3, 4 give 11234 with the sixth pixel left at 0. The end of line goes to
  // row 1, the delta to x = 1 in row 2, where 5 and 6 to 9 give 056789. The last row is never
  // reached and stays 0.
  r8.Run(2, 1).Abs({2, 3, 4}).Eol().Delta(1, 1).Run(1, 5).Abs({6, 7, 8, 9}).Eob();
  std::vector<uint8_t> file = RleBmp(6, 4, r8);
  const int64_t end = static_cast<int64_t>(file.size());
  file.insert(file.end(), {'t', 'a', 'i', 'l'});
  TMemoryStream m;
  m.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
  m.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(m);
  EXPECT_EQ(m.Position(), end) << "reads up to the end of the bitmap";
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(Indices(b), (std::vector<std::string>{"112340", "000000", "056789", "000000"}));
  EXPECT_EQ(At(b, 3, 3), static_cast<TColor>(RGB(51, 51, 51))) << "the file's palette";
  EXPECT_EQ(At(b, 5, 1), static_cast<TColor>(RGB(153, 153, 153)));

  // 4 bits: a run alternates its two nibbles, from wherever it starts;
  // absolute runs of 3 and 5 nibbles take 2 and 3 bytes (3 padded to 4).
  Rle r4{4, {}};
  // In the second row the run 0xAB starts at x = 1, in the low nibble of a byte, yet begins with
  // its own high nibble: f, then abab. The delta in the third row skips three pixels, which stay
  // 0.
  r4.Run(5, 0x12).Abs({3, 4, 5}).Eol().Run(1, 0xF0).Run(4, 0xAB).Abs({6, 7, 8, 9, 0xC}).Eol().Delta(3, 0).Run(3, 0xDE).Eob();
  Load(b, RleBmp(10, 3, r4));
  EXPECT_EQ(b.PixelFormat(), pf4bit);
  EXPECT_EQ(Indices(b), (std::vector<std::string>{"1212134500", "fabab6789c", "000ded0000"}));
  EXPECT_EQ(At(b, 0, 1), static_cast<TColor>(RGB(255, 255, 255)));
}

// Encodes rows (bottom first) as an encoder would: runs where values repeat
// (alternate, at 4 bits), absolute runs between them, an end of line per
// row and the end of the bitmap in place of the last one.
std::vector<uint8_t> Encode(const std::vector<std::vector<uint8_t>>& rows, int bits) {
  Rle r{bits, {}};
  for (size_t y = 0; y < rows.size(); ++y) {
    const std::vector<uint8_t>& px = rows[y];
    const size_t w = px.size();
    // Length of the run starting at i, at most 255 because the count is one byte. At 4 bits even
    // steps are compared with px[i] and odd ones with px[i + 1], so 1, 2, 1, 2, 3 gives 4, and any
    // two neighbours already count as 2.
    auto runAt = [&](size_t i) {
      size_t n = 1;
      while (i + n < w && n < 255 && px[i + n] == px[bits == 8 ? i : i + (n & 1)]) ++n;
      return n;
    };
    for (size_t i = 0; i < w;) {
      size_t n = runAt(i);
      // An absolute run needs at least three pixels, since the counts 0, 1 and 2 after a zero byte
      // mean end of line, end of bitmap and delta. With fewer than three pixels left in the row,
      // plain runs are the only choice.
      if (n >= 3 || w - i < 3) {
        r.Run(static_cast<int>(n), bits == 8 ? px[i] : static_cast<uint8_t>(px[i] << 4 | (n > 1 ? px[i + 1] : 0)));
        i += n;
        continue;
      }
      // Gathers pixels until a run of three or more begins, the row ends or the count is full. The
      // run at i is shorter than three here, so j moves at least one pixel and the outer loop
      // always advances.
      size_t j = i;
      while (j < w && j - i < 255 && runAt(j) < 3) ++j;
      if (j - i >= 3) {
        r.Abs(std::vector<uint8_t>(px.begin() + static_cast<std::ptrdiff_t>(i), px.begin() + static_cast<std::ptrdiff_t>(j)));
      } else {
        // One or two pixels before a longer run are too few for an absolute run and go out as runs
        // of one.
        for (size_t k = i; k < j; ++k) r.Run(1, bits == 8 ? px[k] : static_cast<uint8_t>(px[k] << 4));
      }
      i = j;
    }
    if (y + 1 < rows.size()) r.Eol();
  }
  r.Eob();
  return r.B;
}

TEST(BmpRle, EncodedPicturesDecodeToTheirPixels) {
  // The fixed seed makes the same pictures every time, so a failure can be repeated. The width of
  // 300 exceeds the 255 a single code can count and forces rows to be split.
  std::mt19937 rng(7);
  for (int bits : {8, 4})
    for (int w : {1, 2, 3, 5, 8, 13, 300})
      for (int h : {1, 4}) {
        std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
        for (auto& row : rows) {
          // Few values give runs, noise gives absolute runs.
          const uint32_t spread = rng() % 2 ? 2 : 16;
          for (int x = 0; x < w; ++x) row.push_back(static_cast<uint8_t>(rng() % spread));
        }
        Rle r{bits, Encode(rows, bits)};
        TBitmap b;
        Load(b, RleBmp(w, h, r));
        ASSERT_EQ(b.Width(), w);
        ASSERT_EQ(b.Height(), h);
        std::vector<std::string> want;
        for (const auto& row : rows) {
          std::string s;
          for (uint8_t v : row) s += "0123456789abcdef"[v];
          want.push_back(s);
        }
        EXPECT_EQ(Indices(b), want) << bits << " bits, " << w << "x" << h;
      }
}

struct HostileRle {
  const char* Name;
  int W, H;
  Rle Codes;
  uint32_t Claimed;  // biSizeImage; 0: the codes' own size
  std::vector<std::string> Want;  // bottom row first
};

// Codes that are wrong but readable as far as they go. Unlike the damaged headers above, they must
// load: pixels outside the picture are dropped and pixels never written have index 0.
std::vector<HostileRle> HostileStreams() {
  auto r8 = [] { return Rle{8, {}}; };
  auto r4 = [] { return Rle{4, {}}; };
  std::vector<HostileRle> t;
  t.push_back({"run past the row end is clipped, not wrapped", 3, 2, r8().Run(5, 7).Eol().Run(1, 9).Eob(), 0,
               {"777", "900"}});
  t.push_back({"4-bit run past the row end", 3, 2, r4().Run(255, 0x12).Eol().Run(1, 0x90).Eob(), 0,
               {"121", "900"}});
  // The two clipped values and the padding byte must still be read past, or the next code would
  // start in the middle of the data.
  t.push_back({"absolute run past the row end", 3, 2, r8().Abs({1, 2, 3, 4, 5}).Run(2, 6).Eol().Run(1, 9).Eob(), 0,
               {"123", "900"}});
  t.push_back({"runs after the row is full", 2, 1, r8().Run(2, 1).Run(200, 2).Abs({3, 3, 3}).Eob(), 0, {"11"}});
  // The delta lands at x = 10 in row 1, so the run there is dropped; the end of line then returns
  // to x = 0 in row 2, where the 3 shows.
  t.push_back({"delta past the row end clips the rest of the row", 3, 3,
               r8().Delta(10, 1).Run(2, 8).Eol().Run(1, 3).Eob(), 0, {"000", "000", "300"}});
  t.push_back({"delta past the picture end stops", 2, 3, r8().Run(1, 4).Delta(0, 3).Run(2, 6).Eob(), 0,
               {"40", "00", "00"}});
  t.push_back({"huge delta stops", 2, 2, r4().Run(2, 0x55).Delta(255, 255).Run(2, 0x66).Eob(), 0, {"55", "00"}});
  t.push_back({"data past the last row is not written", 2, 2,
               r8().Run(2, 1).Eol().Run(2, 2).Eol().Run(2, 3).Eol().Run(2, 4).Eob(), 0, {"11", "22"}});
  t.push_back({"missing end marker", 3, 3, r8().Run(3, 1).Eol().Run(3, 2), 0, {"111", "222", "000"}});
  t.push_back({"no data at all", 2, 2, r8(), 0, {"00", "00"}});
  t.push_back({"truncated absolute run keeps what is there", 4, 2, r8().Raw({0, 6, 5, 6}), 0, {"5600", "0000"}});
  t.push_back({"truncated 4-bit absolute run", 4, 1, r4().Raw({0, 8, 0x57}), 0, {"5700"}});
  t.push_back({"truncated run", 2, 1, r8().Run(1, 3).Raw({2}), 0, {"30"}});
  t.push_back({"truncated delta", 2, 2, r8().Run(1, 3).Raw({0, 2, 1}), 0, {"30", "00"}});
  // The pixels start at offset 118, and adding this claim to it in 32 bits would wrap round to
  // 102. The data really present has to set the limit.
  t.push_back({"huge claimed size", 2, 1, r8().Run(2, 5).Eob(), 0xFFFFFFF0u, {"55"}});
  // Four bytes cover the first run and its end of line, so the run of 6s is not read although it
  // is in the file.
  t.push_back({"claimed size cuts the data", 2, 2, r8().Run(2, 5).Eol().Run(2, 6).Eob(), 4, {"55", "00"}});
  return t;
}

TEST(BmpRle, HostileStreamsGiveDefinedPictures) {
  for (const HostileRle& c : HostileStreams()) {
    SCOPED_TRACE(c.Name);
    TBitmap b;
    ASSERT_NO_THROW(Load(b, RleBmp(c.W, c.H, c.Codes, c.Claimed)));
    ASSERT_EQ(b.Width(), c.W);
    EXPECT_EQ(Indices(b), c.Want);
  }
}

TEST(BmpRle, DecoderWritesOnlyIntoItsBuffer) {
  // The buffer holds one row of four bytes, though the caller claims more
  // rows and a wider picture: the guard bytes after it stay untouched.
  std::vector<uint8_t> mem(4 + 16, 0xAA);
  const std::vector<uint8_t> data = Rle{8, {}}.Run(255, 7).Eol().Run(255, 8).Eob().B;
  // The first run fills the four bytes and is clipped there, not at the claimed width of 1000. Row
  // 1 would start at offset 4, outside the span, so the second run writes nothing, yet its codes
  // are still consumed up to the end marker.
  TRleResult r = DecodeBmpRle(data, 8, 1000, 5, std::span<uint8_t>(mem.data(), 4), 4);
  EXPECT_EQ(r.Stop, rsEndOfBitmap);
  EXPECT_EQ(r.Consumed, data.size());
  EXPECT_EQ(std::vector<uint8_t>(mem.begin(), mem.begin() + 4), std::vector<uint8_t>(4, 7));
  EXPECT_EQ(std::count(mem.begin() + 4, mem.end(), 0xAA), 16);
  // What stopped decoding is reported.
  const std::vector<uint8_t> past = Rle{4, {}}.Delta(0, 9).Run(1, 0x10).B;
  // The delta to row 9 of a picture two rows high ends decoding at once: its four bytes count as
  // consumed, the run after it does not.
  r = DecodeBmpRle(past, 4, 2, 2, std::span<uint8_t>(mem.data(), 8), 4);
  EXPECT_EQ(r.Stop, rsPastPicture);
  EXPECT_EQ(r.Consumed, 4u);
  EXPECT_EQ(DecodeBmpRle({}, 4, 2, 2, std::span<uint8_t>(mem.data(), 8), 4).Stop, rsDataEnded);
}

}  // namespace
