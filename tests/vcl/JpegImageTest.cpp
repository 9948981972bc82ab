// TJPEGImage: a JPEG encoded here with libjpeg decodes to the colours it was
// made of, at 24 bits and through the quantised 8-bit palette; damaged files
// raise EInvalidGraphic.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include <jpeglib.h>

#include "GraphicsTestUtil.h"
#include "vcl/Jpeg.h"

using namespace vcl;

namespace {

// Four 16 x 16 blocks side by side: red, lime, blue, white.
const TColor BlockColors[4] = {clRed, clLime, clBlue, clWhite};

// Builds the test file in memory. The default libjpeg colour setup halves the chroma resolution
// both ways and codes 16 x 16 pixel units, so blocks of that size keep their colours from bleeding
// into each other. The standard error manager ends the process on a fatal error, so there is no
// failure return.
std::vector<uint8_t> EncodeBlocks(bool gray = false) {
  const int w = 64, h = 16;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates this buffer and may replace it as it grows. The pointer and size are final
  // only after jpeg_finish_compress, and the caller has to free the buffer.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = gray ? 1 : 3;
  c.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults are chosen from in_color_space, so that must be set before this call, and the
  // quality after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(w * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x) {
      const TColor col = BlockColors[x / 16];
      if (gray) {
        row[x] = static_cast<uint8_t>(x / 16 * 80);  // 0, 80, 160, 240
      } else {
        // TColor keeps red in its low byte, so the shifts give the R, G, B order that JCS_RGB
        // expects.
        row[x * 3] = col & 0xFF;
        row[x * 3 + 1] = (col >> 8) & 0xFF;
        row[x * 3 + 2] = (col >> 16) & 0xFF;
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> data(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return data;
}

void Load(TJPEGImage& j, const std::vector<uint8_t>& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Writing leaves the position at the end, so the load would find nothing without this. The
  // stream is gone when Load returns; an image that decodes later must keep the bytes itself.
  m.SetPosition(0);
  j.LoadFromStream(m);
}

// The 8-bit path depends on the display depth; each test sets what it needs.
class Jpeg : public testing::Test {
 protected:
  // DisplayBits is static, so it is put back for the tests that follow.
  void TearDown() override { TJPEGImage::DisplayBits = 0; }
};

TEST_F(Jpeg, DecodesToTheColoursAt24Bits) {
  TJPEGImage::DisplayBits = 32;
  TJPEGImage j;
  Load(j, EncodeBlocks());
  EXPECT_EQ(j.Width(), 64);
  EXPECT_EQ(j.Height(), 16);
  TBitmap* b = j.Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelFormat(), pf24bit);
  for (int i = 0; i < 4; ++i) {
    for (int y : {2, 8, 13}) {
      // Samples are taken mid-block, at columns 8, 24, 40 and 56, away from the edges where
      // compression blurs most. Rows are stored blue first, hence the swap below.
      const uint8_t* p = b->ScanLine(y) + (i * 16 + 8) * 3;
      const TColor got = p[2] | (p[1] << 8) | (p[0] << 16);
      EXPECT_TRUE(Near(got, BlockColors[i], 12)) << "block " << i << " row " << y << std::hex << " got " << got;
    }
  }
}

TEST_F(Jpeg, PaletteDisplaysGetAQuantisedEightBitBitmap) {
  // Either side alone must lead to 8 bits: a palette display with a 24-bit request, or an 8-bit
  // request on a 32-bit display.
  for (auto [displayBits, format] : {std::pair{8, jf24Bit}, std::pair{32, jf8Bit}}) {
    TJPEGImage::DisplayBits = displayBits;
    TJPEGImage j;
    j.SetPixelFormat(format);
    Load(j, EncodeBlocks());
    TBitmap* b = j.Bitmap();
    EXPECT_EQ(b->PixelFormat(), pf8bit);
    HPALETTE pal = j.Palette();
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal, b->Palette());
    EXPECT_LE(GetPaletteEntries(pal, 0, 0, nullptr), 256u);
    for (int i = 0; i < 4; ++i) {
      PALETTEENTRY pe;
      ASSERT_EQ(GetPaletteEntries(pal, b->ScanLine(8)[i * 16 + 8], 1, &pe), 1u);
      // The tolerance is twice that of the 24-bit test, since quantising adds its own error to the
      // JPEG loss.
      EXPECT_TRUE(Near(RGB(pe.peRed, pe.peGreen, pe.peBlue), BlockColors[i], 24)) << "block " << i;
      EXPECT_EQ(At(*b, i * 16 + 8, 8), RGB(pe.peRed, pe.peGreen, pe.peBlue)) << "table follows the palette";
    }
  }
}

TEST_F(Jpeg, GreyImagesUseAGreyRampAtEightBits) {
  TJPEGImage::DisplayBits = 8;
  TJPEGImage j;
  Load(j, EncodeBlocks(true));
  TBitmap* b = j.Bitmap();
  EXPECT_EQ(b->PixelFormat(), pf8bit);
  // In a grey ramp the index is the grey level itself, so the blocks read about 0, 80, 160 and
  // 240.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b->ScanLine(8)[i * 16 + 8], i * 80, 6) << "block " << i;
  EXPECT_EQ(At(*b, 40, 8), RGB(b->ScanLine(8)[40], b->ScanLine(8)[40], b->ScanLine(8)[40]));
}

TEST_F(Jpeg, PictureBitmapTakesTheDecodedImage) {
  TJPEGImage::DisplayBits = 32;
  TJPEGImage j;
  Load(j, EncodeBlocks());
  TPicture pic;
  pic.Bitmap()->Assign(&j);
  EXPECT_EQ(pic.Width(), 64);
  EXPECT_EQ(pic.Bitmap()->PixelFormat(), pf24bit);
  EXPECT_TRUE(Near(At(*pic.Bitmap(), 24, 8), clLime, 12));
  // Drawing decodes on demand, also into another format.
  TJPEGImage k;
  k.Assign(&j);
  TBitmap dst;
  MakeSolid(dst, 64, 16, clBlack, pf32bit);
  dst.Canvas()->Draw(0, 0, &k);
  EXPECT_TRUE(Near(At(dst, 56, 4), clWhite, 12));
  TMemoryStream saved;
  k.SaveToStream(saved);
  // Saving must give back a file of the original length; encoding the same blocks again yields the
  // same bytes to compare with.
  EXPECT_EQ(saved.Size(), static_cast<int64_t>(EncodeBlocks().size()));
}

TEST_F(Jpeg, DecodesOnAWorkerThread) {
  TJPEGImage::DisplayBits = 32;
  std::unique_ptr<TBitmap> loaded;
  // The image is destroyed on the worker, so the bitmap must stand on its own when the test thread
  // draws it. The join comes before that use.
  std::thread([&] {
    TJPEGImage j;
    Load(j, EncodeBlocks());
    loaded = std::make_unique<TBitmap>();
    loaded->Assign(&j);
  }).join();
  TBitmap dst;
  MakeSolid(dst, 64, 16, clBlack);
  dst.Canvas()->Draw(0, 0, loaded.get());
  EXPECT_TRUE(Near(At(dst, 40, 8), clBlue, 12));
}

TEST_F(Jpeg, DamagedFilesRaiseInvalidGraphic) {
  const std::vector<uint8_t> good = EncodeBlocks();
  TJPEGImage j;
  EXPECT_THROW(Load(j, {}), EInvalidGraphic);
  // The first 20 bytes hold just the start marker and the JFIF segment, so no frame header is
  // reached.
  EXPECT_THROW(Load(j, std::vector<uint8_t>(good.begin(), good.begin() + 20)), EInvalidGraphic);
  EXPECT_THROW(Load(j, std::vector<uint8_t>(200, 0x42)), EInvalidGraphic);
  // A frame header claiming 65000 x 65000 pixels is refused before decoding.
  std::vector<uint8_t> huge = good;
  for (size_t i = 0; i + 9 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      // After the two marker bytes come two of length and one of precision, so height starts at i
      // + 5 and width at i + 7, high byte first; 0xFDE8 is 65000.
      huge[i + 5] = 0xFD, huge[i + 6] = 0xE8, huge[i + 7] = 0xFD, huge[i + 8] = 0xE8;
      break;
    }
  EXPECT_THROW(Load(j, huge), EInvalidGraphic);
  EXPECT_TRUE(j.Empty());
  // Cut-off scan data still decodes to a picture of the full size.
  TJPEGImage::DisplayBits = 32;
  // Finds the start-of-scan marker. Its header takes 14 bytes for three components, so the cut at
  // 40 leaves 26 bytes of coded data.
  size_t sos = 0;
  while (sos + 1 < good.size() && !(good[sos] == 0xFF && good[sos + 1] == 0xDA)) ++sos;
  ASSERT_LT(sos + 40, good.size());
  // The same object failed to load several times above and must still take a new file.
  Load(j, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sos + 40)));
  EXPECT_EQ(j.Bitmap()->Width(), 64);
  EXPECT_EQ(j.Bitmap()->Height(), 16);
}

}  // namespace
