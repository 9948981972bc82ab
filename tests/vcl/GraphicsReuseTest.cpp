// Kept DIBs of freed bitmaps: the next bitmap of their size takes the same
// memory, refilled as a fresh one comes, and nothing else is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "tests/vcl/GraphicsTestUtil.h"
#include "vcl/BitmapReuse.h"
#include "vcl/Graphics.h"

using namespace vcl;

namespace {

constexpr int W = 640, H = 480;  // 1.2 MB at 32 bits a pixel

// Turns reuse on for one test and off (everything given back) after it.
struct Reuse {
  explicit Reuse(int Count) { SetBitmapReuse(Count, W, H); }
  ~Reuse() { SetBitmapReuse(0, 0, 0); }
};

// A bitmap of W x H in the format's bits, painted all over with a colour
// that no fresh bitmap has; answers its pixel memory.
const uint8_t* FreedLastSlide(TPixelFormat Format) {
  TBitmap b;
  MakeSolid(b, W, H, clRed, Format);
  return b.ScanLine(H - 1);
}

// Whether two bitmaps of one size and format hold the same bytes.
bool SameBytes(TBitmap& A, TBitmap& B) {
  const size_t bytes = static_cast<size_t>(DibRowBytes(A.Width(), A.BitCount())) * A.Height();
  return A.Width() == B.Width() && A.Height() == B.Height() && A.BitCount() == B.BitCount() &&
         std::memcmp(A.ScanLine(A.Height() - 1), B.ScanLine(B.Height() - 1), bytes) == 0;
}

// A bitmap made while nothing is kept.
std::unique_ptr<TBitmap> Fresh(TPixelFormat Format) {
  SetBitmapReuse(0, 0, 0);
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(Format);
  b->SetSize(W, H);
  return b;
}

}  // namespace

TEST(BitmapReuse, TheNextBitmapOfTheSizeTakesTheMemoryRefilledWhite) {
  for (TPixelFormat pf : {pf32bit, pf24bit, pf16bit}) {
    std::unique_ptr<TBitmap> fresh = Fresh(pf);
    Reuse on(2);
    const uint8_t* memory = FreedLastSlide(pf);
    ASSERT_EQ(KeptBitmaps(), 1);
    TBitmap next;
    next.SetPixelFormat(pf);
    next.SetSize(W, H);
    EXPECT_EQ(KeptBitmaps(), 0);
    EXPECT_EQ(next.ScanLine(H - 1), memory) << "the same DIB";
    // White, as a new bitmap is: nothing of the last slide's red.
    EXPECT_TRUE(SameBytes(next, *fresh)) << pf;
  }
}

TEST(BitmapReuse, CopiesAndConversionsIntoKeptMemoryHoldOnlyTheirOwnPixels) {
  Reuse on(2);
  TBitmap source;
  MakeSolid(source, W, H, clBlue, pf32bit);
  // A copy through Assign.
  const uint8_t* memory = FreedLastSlide(pf32bit);
  TBitmap copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.ScanLine(H - 1), memory);
  EXPECT_EQ(At(copy, 0, 0), clBlue);
  EXPECT_EQ(At(copy, W - 1, H - 1), clBlue);
  // A device bitmap adopted as a DIB of its depth.
  HDC screen = GetDC(nullptr);
  HBITMAP device = CreateCompatibleBitmap(screen, W, H);
  ReleaseDC(nullptr, screen);
  memory = FreedLastSlide(pf32bit);
  TBitmap adopted;
  adopted.SetHandle(device);
  if (adopted.BitCount() == 32) EXPECT_EQ(adopted.ScanLine(H - 1), memory);
  // A new device bitmap is black here.
  EXPECT_EQ(At(adopted, 0, 0), clBlack);
  EXPECT_EQ(At(adopted, W - 1, H - 1), clBlack);
}

TEST(BitmapReuse, OnlyTheSizeAndNoMoreThanTheCountAreKept) {
  Reuse on(2);
  {
    TBitmap a, b, c, other, mono;
    MakeSolid(a, W, H, clRed, pf32bit);
    MakeSolid(b, W, H, clRed, pf32bit);
    MakeSolid(c, W, H, clRed, pf32bit);
    MakeSolid(other, W, H + 1, clRed, pf32bit);
    mono.SetMonochrome(true);
    mono.SetSize(W * 8, H * 4);  // 1.2 MB, but a colour table
  }
  EXPECT_EQ(KeptBitmaps(), 2);
  // Another size takes nothing and keeps what is kept: it is smaller.
  TBitmap small;
  MakeSolid(small, W / 2, H, clRed, pf32bit);
  EXPECT_EQ(KeptBitmaps(), 2);
  // A larger one (a photo) first gives the kept memory back.
  TBitmap photo;
  photo.SetPixelFormat(pf24bit);
  photo.SetSize(2 * W, 2 * H);
  EXPECT_EQ(KeptBitmaps(), 0);
  FreedLastSlide(pf32bit);
  EXPECT_EQ(KeptBitmaps(), 1);
  SetBitmapReuse(0, 0, 0);
  EXPECT_EQ(KeptBitmaps(), 0);
}

TEST(BitmapReuse, ADibSelectedElsewhereIsNotKept) {
  Reuse on(2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = nullptr;
  HBITMAP dib = nullptr;
  {
    TBitmap b;
    MakeSolid(b, W, H, clRed, pf32bit);
    dib = b.Handle();
    old = SelectObject(dc, dib);
  }
  EXPECT_EQ(KeptBitmaps(), 0);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}
