// TImageList keeps what it is given, refuses images once its strip cannot
// grow, and empties when its image size changes.
#include <gtest/gtest.h>

#include "GraphicsTestUtil.h"
#include "vcl/ImgList.h"

using namespace vcl;

namespace {

const TColor Colors[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua, clGray};

// The source bitmap dies at the end of each pass, so the list has to hold its own pixels. The list
// must start empty, because Add is expected to return i. A failed ASSERT leaves only this helper,
// not the test that called it.
void AddSolids(TImageList& l, int n) {
  for (int i = 0; i < n; ++i) {
    TBitmap b;
    // Even images are 24-bit and odd ones 32-bit, so one list has to take both formats.
    MakeSolid(b, l.Width(), l.Height(), Colors[i % 7], i % 2 ? pf32bit : pf24bit);
    b.Canvas()->SetPixel(0, 0, clBlack);  // a corner mark shows the placement
    ASSERT_EQ(l.Add(&b, nullptr), i);
  }
}

void ExpectImages(const TImageList& l, int n) {
  ASSERT_EQ(l.Count(), n);
  for (int i = 0; i < n; ++i) {
    TBitmap got;
    ASSERT_TRUE(l.GetBitmap(i, &got));
    EXPECT_EQ(got.Width(), l.Width());
    EXPECT_EQ(got.Height(), l.Height());
    EXPECT_EQ(At(got, 0, 0), clBlack) << "image " << i;
    EXPECT_EQ(At(got, 1, 0), Colors[i % 7]) << "image " << i;
    EXPECT_EQ(At(got, l.Width() - 1, l.Height() - 1), Colors[i % 7]) << "image " << i;
  }
}

class ImageList : public testing::Test {
 protected:
  // MaxBytes is static and shared by all lists; a limit lowered in one test would otherwise reach
  // the next.
  void TearDown() override { TImageList::MaxBytes = Saved; }
  int64_t Saved = TImageList::MaxBytes;
};

TEST_F(ImageList, KeepsItsImagesAcrossGrowth) {
  TImageList l;
  l.SetMasked(false);
  l.SetWidth(12);
  l.SetHeight(9);
  l.AllocBy = 2;
  AddSolids(l, 7);
  ExpectImages(l, 7);
  EXPECT_FALSE(l.GetBitmap(7, nullptr));
  TBitmap none;
  EXPECT_FALSE(l.GetBitmap(7, &none));
  EXPECT_FALSE(l.GetBitmap(-1, &none));
}

TEST_F(ImageList, RefusesAnImageWhenItCannotGrow) {
  // A 60-pixel row at 24 bits takes 180 bytes, so an image needs 10800 and the limit is 54000.
  TImageList::MaxBytes = 5 * DibRowBytes(60, 24) * 60;  // room for five 60 x 60 images
  TImageList l;
  l.SetMasked(false);
  l.SetWidth(60);
  l.SetHeight(60);
  // Growing by 64 images at once would need 691200 bytes, far over the limit, yet the first five
  // must still fit.
  l.AllocBy = 64;
  AddSolids(l, 5);
  TBitmap extra;
  MakeSolid(extra, 60, 60, clWhite);
  EXPECT_EQ(l.Add(&extra, nullptr), -1);
  // The second try shows that a refused Add leaves the list as it was.
  EXPECT_EQ(l.Add(&extra, nullptr), -1);
  ExpectImages(l, 5);
  EXPECT_EQ(l.Add(nullptr, nullptr), -1);
}

TEST_F(ImageList, SettingTheSizeEmptiesIt) {
  TImageList l;
  l.SetWidth(10);
  l.SetHeight(10);
  AddSolids(l, 3);
  l.SetWidth(10);
  EXPECT_EQ(l.Count(), 3) << "the same width changes nothing";
  l.SetHeight(20);
  EXPECT_EQ(l.Count(), 0);
  AddSolids(l, 2);
  l.SetWidth(5);
  EXPECT_EQ(l.Count(), 0);
  AddSolids(l, 1);
  ExpectImages(l, 1);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

TEST_F(ImageList, AssignCopiesTheImages) {
  TImageList a;
  a.SetMasked(false);
  a.SetWidth(8);
  a.SetHeight(6);
  AddSolids(a, 4);
  TImageList b;
  b.Assign(&a);
  // Clearing the source before looking at b shows that the copy shares no images with it.
  a.Clear();
  EXPECT_EQ(b.Width(), 8);
  EXPECT_EQ(b.Height(), 6);
  ExpectImages(b, 4);
  AddSolids(a, 1);
  TBitmap next;
  MakeSolid(next, 8, 6, Colors[4]);
  next.Canvas()->SetPixel(0, 0, clBlack);
  EXPECT_EQ(b.Add(&next, nullptr), 4) << "the copy goes on growing on its own";
  ExpectImages(b, 5);
  TFont f;
  EXPECT_THROW(b.Assign(&f), EConvertError);
}

TEST_F(ImageList, LargerImagesAreCutAndMasksLetTheBackgroundThrough) {
  TImageList l;
  l.SetWidth(4);
  l.SetHeight(4);
  EXPECT_TRUE(l.Masked());
  TBitmap image;
  MakeSolid(image, 10, 10, clRed);
  TBitmap mask;
  mask.SetMonochrome(true);
  mask.SetSize(4, 4);  // white: see-through
  mask.Canvas()->Brush.Color = clBlack;
  mask.Canvas()->FillRect(Rect(0, 0, 2, 4));  // left half opaque
  ASSERT_EQ(l.Add(&image, &mask), 0);
  TBitmap dst;
  MakeSolid(dst, 6, 4, clBlue);
  // Drawn at x = 1, the opaque mask columns 0 and 1 land on 1 and 2, and the see-through ones
  // leave 3 and 4 blue. Column 5 stays blue because the 10-pixel image was cut to 4.
  l.Draw(dst.Canvas(), 1, 0, 0);
  EXPECT_EQ(At(dst, 0, 0), clBlue);
  EXPECT_EQ(At(dst, 1, 0), clRed);
  EXPECT_EQ(At(dst, 2, 3), clRed);
  EXPECT_EQ(At(dst, 3, 0), clBlue);
  EXPECT_EQ(At(dst, 4, 3), clBlue);
  EXPECT_EQ(At(dst, 5, 0), clBlue);
}

}  // namespace
