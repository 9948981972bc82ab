// Metafiles, icons and the picture holder: files made here with GDI load,
// draw and convert to bitmaps; damaged ones raise EInvalidGraphic.
#include <gtest/gtest.h>

#include <cstring>

#include "GraphicFileWriters.h"
#include "GraphicsTestUtil.h"

using namespace vcl;
using filewriters::GreenIcon;

namespace {

TMemoryStream& Fill(TMemoryStream& m, const std::vector<uint8_t>& bytes) {
  // Tests use one stream for several files, so the old bytes go first; otherwise a shorter file
  // would keep the tail of a longer one. Returning the stream lets the call stand as the argument
  // of LoadFromStream.
  m.Clear();
  m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  return m;
}

// An enhanced metafile one inch square, red all over.
std::vector<uint8_t> RedEmf() {
  // The frame is in hundredths of a millimetre: 2540 is 25.4 mm, one inch. The drawing itself is
  // in pixels, so the filled square takes its side from the screen's pixels per inch.
  RECT frame{0, 0, 2540, 2540};
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  HDC screen = GetDC(nullptr);
  const int ppi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, ppi, ppi};
  FillRect(dc, &all, red);
  DeleteObject(red);
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  // The first call, with no buffer, returns the size; the second copies the bytes. After that the
  // handle is no longer needed.
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(h, 0, nullptr));
  GetEnhMetaFileBits(h, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(h);
  return bytes;
}

// A placeable Windows metafile of 100 x 50 units at 96 units an inch: a blue
// left half and a lime right half.
std::vector<uint8_t> PlaceableWmf() {
  HDC dc = CreateMetaFileA(nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, 100, 50, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255)), lime = CreateSolidBrush(RGB(0, 255, 0));
  // Without a pen a rectangle loses its last column and row, so the right edges 51 and 101 give
  // halves of exactly 50 units that meet at x = 50.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, blue);
  Rectangle(dc, 0, 0, 51, 51);
  SelectObject(dc, lime);
  Rectangle(dc, 50, 0, 101, 51);
  // The metafile is closed before the brushes are deleted, because lime is still selected in its
  // DC until then.
  HMETAFILE h = CloseMetaFile(dc);
  DeleteObject(blue);
  DeleteObject(lime);
  std::vector<uint8_t> body(GetMetaFileBitsEx(h, 0, nullptr));
  GetMetaFileBitsEx(h, static_cast<UINT>(body.size()), body.data());
  DeleteMetaFile(h);
  // Eleven 16-bit words: a two-word signature, a handle, the box (0, 0, 100, 50), the units per
  // inch, two reserved words and the checksum. The checksum is the XOR of the ten words before it.
  uint16_t head[11] = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 50, 96, 0, 0, 0};
  for (int i = 0; i < 10; ++i) head[10] ^= head[i];
  std::vector<uint8_t> file(22 + body.size());
  std::memcpy(file.data(), head, 22);
  std::memcpy(file.data() + 22, body.data(), body.size());
  return file;
}

using Cases = std::vector<std::pair<const char*, std::vector<uint8_t>>>;

// Every damaged file raises EInvalidGraphic from a fresh graphic of kind G.
template <class G>
void ExpectAllInvalid(const Cases& cases) {
  TMemoryStream m;
  for (auto& [name, bytes] : cases) {
    G g;
    EXPECT_THROW(g.LoadFromStream(Fill(m, bytes)), EInvalidGraphic) << name;
  }
}

TEST(Metafile, EnhancedMetafileLoadsAndDraws) {
  TMemoryStream m;
  TMetafile mf;
  mf.LoadFromStream(Fill(m, RedEmf()));
  HDC screen = GetDC(nullptr);
  const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // One inch should give the screen's pixels per inch; one pixel is allowed for rounding.
  EXPECT_NEAR(mf.Width(), ppi, 1);
  EXPECT_NEAR(mf.Height(), ppi, 1);
  EXPECT_TRUE(mf.Transparent());
  TBitmap b;
  MakeSolid(b, 40, 40, clWhite);
  b.Canvas()->StretchDraw(Rect(0, 0, 40, 40), &mf);
  EXPECT_EQ(At(b, 20, 20), clRed);
  TMemoryStream saved;
  mf.SaveToStream(saved);
  TMetafile again;
  // The copy is built from the stream's memory, so it has all the saved bytes whatever the
  // position of saved is.
  again.LoadFromStream(Fill(m, std::vector<uint8_t>(saved.Memory(), saved.Memory() + saved.Size())));
  EXPECT_EQ(again.Width(), mf.Width());
}

TEST(Metafile, PlaceableMetafileTakesItsSizeFromTheHeader) {
  TMemoryStream m;
  TMetafile mf;
  mf.LoadFromStream(Fill(m, PlaceableWmf()));
  HDC screen = GetDC(nullptr);
  const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // At 96 pixels an inch the width is 100, at 120 it is 125.
  EXPECT_EQ(mf.Width(), MulDiv(100, ppi, 96));
  EXPECT_EQ(mf.Height(), MulDiv(50, ppi, 96));
  TBitmap b;
  MakeSolid(b, 100, 50, clWhite);
  b.Canvas()->StretchDraw(Rect(0, 0, 100, 50), &mf);
  EXPECT_EQ(At(b, 20, 25), clBlue);
  EXPECT_EQ(At(b, 80, 25), clLime);
}

// Metafiles laid out by hand rather than by GDI load and draw their halves.
TEST(Metafile, HandWrittenMetafilesDrawTheirHalves) {
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"placeable", filewriters::Placeable(filewriters::HalvesWmf(), 8, 6, 96)},
      {"enhanced", filewriters::HalvesEmf()}};
  for (const auto& [name, bytes] : files) {
    TMemoryStream m;
    TMetafile mf;
    ASSERT_NO_THROW(mf.LoadFromStream(Fill(m, bytes))) << name;
    EXPECT_EQ(m.Position(), static_cast<int64_t>(bytes.size())) << name;
    TBitmap b;
    MakeSolid(b, 80, 60, clWhite);
    b.Canvas()->StretchDraw(Rect(0, 0, 80, 60), &mf);
    EXPECT_EQ(At(b, 20, 30), clRed) << name;
    EXPECT_EQ(At(b, 60, 30), clBlue) << name;
  }
}

TEST(Metafile, DamagedMetafilesRaiseInvalidGraphic) {
  Cases cases;
  std::vector<uint8_t> wmf = PlaceableWmf();
  std::vector<uint8_t> sum = wmf;
  // Byte 20 is the low byte of the checksum. The words it covers are unchanged, so it can no
  // longer match.
  sum[20] ^= 1;
  cases.push_back({"placeable checksum", sum});
  std::vector<uint8_t> rec = wmf;
  const uint32_t huge = 0x7FFFFFFF;
  // The first record follows the 22-byte placeable header and the 18-byte metafile header, and
  // starts with its size.
  std::memcpy(&rec[22 + 18], &huge, 4);  // first record's size
  cases.push_back({"record past the end", rec});
  cases.push_back({"placeable cut short", std::vector<uint8_t>(wmf.begin(), wmf.end() - 10)});
  std::vector<uint8_t> emf = RedEmf();
  cases.push_back({"enhanced cut short", std::vector<uint8_t>(emf.begin(), emf.end() - 8)});
  std::vector<uint8_t> sig = emf;
  // The enhanced header has its signature at offset 40, after the type, the size and two 16-byte
  // rectangles.
  sig[40] = 'X';
  cases.push_back({"enhanced signature", sig});
  std::vector<uint8_t> zero = emf;
  // The closing record is 20 bytes long and has its size at offset 4. A reader that steps by
  // record size would stand still on a 0.
  std::memset(&zero[emf.size() - 20 + 4], 0, 4);  // last record's size 0
  cases.push_back({"zero record size", zero});
  cases.push_back({"no metafile", std::vector<uint8_t>(100, 0x33)});
  ExpectAllInvalid<TMetafile>(cases);
}

TEST(Icon, LoadsAndDrawsWithItsMask) {
  TMemoryStream m;
  TIcon ic;
  ic.LoadFromStream(Fill(m, GreenIcon()));
  EXPECT_EQ(ic.Width(), 16);
  EXPECT_EQ(ic.Height(), 16);
  TBitmap b;
  MakeSolid(b, 16, 16, clRed);
  b.Canvas()->Draw(0, 0, &ic);
  EXPECT_EQ(At(b, 12, 8), clLime);
  // The left half has alpha 0 and its mask bits set, so the red underneath stays.
  EXPECT_EQ(At(b, 3, 8), clRed);
  TMemoryStream saved;
  ic.SaveToStream(saved);
  EXPECT_EQ(saved.Size(), static_cast<int64_t>(GreenIcon().size()));
}

TEST(Icon, DamagedIconsRaiseInvalidGraphic) {
  const std::vector<uint8_t> good = GreenIcon();
  Cases cases;
  std::vector<uint8_t> v = good;
  v[4] = 0;
  cases.push_back({"no entries", v});
  v = good;
  // The offset goes from 22 to 240. With 1128 bytes of image the end would be at 1368, past the
  // 1150 bytes of the file.
  v[6 + 12] = 0xF0;  // image offset past the end
  cases.push_back({"offset past the end", v});
  v = good;
  // Forty bytes cover just the image's header, leaving none for colours or mask.
  v[6 + 8] = 40, v[6 + 9] = 0, v[6 + 10] = 0, v[6 + 11] = 0;  // entry too small for its pixels
  cases.push_back({"entry smaller than its pixels", v});
  v = good;
  v[26] = 0;  // DIB width 0
  cases.push_back({"zero width", v});
  v = good;
  v[2] = 2;
  cases.push_back({"a cursor", v});
  // A hundred bytes hold all the headers but just 38 bytes of pixels.
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100)});
  ExpectAllInvalid<TIcon>(cases);
}

TEST(Picture, KeepsItsOwnCopyAndConvertsToABitmap) {
  TMemoryStream m;
  auto mf = std::make_unique<TMetafile>();
  mf->LoadFromStream(Fill(m, PlaceableWmf()));
  TPicture pic;
  int changes = 0;
  pic.OnChange = [&](TObject*) { ++changes; };
  pic.SetGraphic(mf.get());
  EXPECT_NE(pic.Graphic(), mf.get());
  // The source is destroyed before the picture is used, so everything below depends on the
  // picture's own copy.
  mf.reset();
  EXPECT_EQ(changes, 1);
  const int w = pic.Width(), h = pic.Height();
  EXPECT_GT(w, 0);
  TPicture copy;
  // Taken before the conversion below, so this picture still has a metafile, which the bitmap's
  // Assign has to draw later.
  copy.Assign(&pic);
  EXPECT_TRUE(dynamic_cast<TMetafile*>(copy.Graphic()));
  // This call changes the picture: the metafile is replaced by a bitmap of the same size, which
  // counts as a second change. Asking again returns the same object.
  TBitmap* b = pic.Bitmap();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(pic.Graphic(), b);
  EXPECT_EQ(b->Width(), w);
  EXPECT_EQ(b->Height(), h);
  EXPECT_EQ(At(*b, w / 5, h / 2), clBlue);
  EXPECT_EQ(At(*b, w * 4 / 5, h / 2), clLime);
  EXPECT_EQ(pic.Bitmap(), b) << "already a bitmap";
  // A bitmap takes a picture's graphic through Assign.
  TBitmap fromPicture;
  fromPicture.Assign(&copy);
  EXPECT_EQ(fromPicture.Width(), w);
  TPicture empty;
  // A picture without a graphic still returns a bitmap, an empty one, so the result can be used
  // without a null check.
  EXPECT_TRUE(empty.Bitmap()->Empty());
  pic.Assign(nullptr);
  EXPECT_EQ(pic.Graphic(), nullptr);
  TFont f;
  EXPECT_THROW(pic.Assign(&f), EConvertError);
}

}  // namespace
