// Rendering windows into bitmaps off-screen, on real windows.
#include <gtest/gtest.h>

#include "effects/TransEff.h"
#include "effects/teRender.h"
#include "tests/engine/Stage.h"

using namespace vcl;
using namespace enginetest;
using testpics::PixelAt;

namespace {

// A child window that paints itself in one colour.
class Swatch : public TCustomControl {
 public:
  Swatch(TWinControl* Parent, const TRect& R, TColor C) : TCustomControl(Parent), FFill(C) {
    SetParent(Parent);
    SetBounds(R.Left, R.Top, R.Width(), R.Height());
  }

 protected:
  void Paint() override {
    Canvas()->Brush.Color = FFill;
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  }

 private:
  TColor FFill;
};

}  // namespace

TEST(Render, CoveredImageRendersItsOwnPixels) {
  Stage s;
  TForm cover(nullptr);
  cover.BorderStyle = bsNone;
  cover.SetColor(clYellow);
  cover.SetBounds(95, 95, 60, 50);  // over most of the image
  cover.Show();
  Pump();
  ASSERT_TRUE(IsWindowAreaObscured(s.Wnd(), nullptr, Rect(110, 108, 150, 138)));
  std::unique_ptr<TBitmap> b(RenderControlToBitmap(s.Form.get(), Rect(10, 8, 50, 38), true, false, pf32bit));
  ASSERT_NE(b, nullptr);
  auto want = testpics::Coded(40, 30, 1);
  EXPECT_EQ(testpics::FirstDifference(b.get(), want.get()), "");
  // Outside the image the form's own colour.
  std::unique_ptr<TBitmap> edge(RenderControlToBitmap(s.Form.get(), Rect(0, 0, 4, 4), true, false, pf32bit));
  EXPECT_EQ(PixelAt(edge.get(), 0, 0), clBlue);
  EXPECT_EQ(RenderControlToBitmap(s.Image, Rect(0, 0, 4, 4)), nullptr);  // no window of its own
}

TEST(Render, ObscuredTests) {
  Stage s;
  TRect target = Rect(110, 108, 150, 138);
  EXPECT_FALSE(IsWindowAreaObscured(s.Wnd(), nullptr, target));
  EXPECT_FALSE(IsWindowAreaObscured(nullptr, nullptr, target));
  TForm touching(nullptr);  // shares only an edge with the target
  touching.BorderStyle = bsNone;
  touching.SetBounds(150, 108, 20, 20);
  touching.Show();
  Pump();
  EXPECT_FALSE(IsWindowAreaObscured(s.Wnd(), nullptr, target));
  touching.SetBounds(149, 108, 20, 20);
  Pump();
  EXPECT_TRUE(IsWindowAreaObscured(s.Wnd(), nullptr, target));
  EXPECT_FALSE(IsWindowAreaObscured(s.Wnd(), touching.Handle(), target));  // the excepted window never counts
  touching.Hide();
  Pump();
  // A child's area that its parent cuts off counts as covered.
  Swatch child(s.Form.get(), Rect(60, 40, 100, 80), clRed);
  Pump();
  EXPECT_TRUE(IsWindowAreaObscured(child.Handle(), nullptr, Rect(160, 140, 200, 180)));
  EXPECT_FALSE(IsWindowAreaObscured(child.Handle(), nullptr, Rect(160, 140, 180, 160)));
  // Partly off the screen.
  EXPECT_TRUE(IsWindowAreaObscured(s.Wnd(), nullptr, Rect(-5, 0, 10, 10)));
}

TEST(Render, RenderWindowAndHiddenChildrenAreNeverPainted) {
  Stage s;
  Swatch hidden(s.Form.get(), Rect(12, 10, 30, 20), clRed);
  hidden.Hide();
  Swatch shown(s.Form.get(), Rect(60, 40, 70, 50), clLime);
  Pump();
  TFlickerFreeTransition e;
  ASSERT_TRUE(e.Prepare(s.Image, Rect(0, 0, 40, 30)));
  // Draw on the render window, which lies over the image: none of it may
  // appear in a rendering.
  TCanvas* rc = e.RenderWindow()->Canvas();
  rc->Brush.Color = clFuchsia;
  rc->FillRect(Rect(0, 0, 40, 30));
  std::unique_ptr<TBitmap> b(RenderControlToBitmap(s.Form.get(), Rect(0, 0, 80, 60), true, false, pf32bit));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(PixelAt(b.get(), 10 + x, 8 + y), testpics::CodedColor(x, y, 1));
  EXPECT_EQ(PixelAt(b.get(), 65, 45), clLime);
  e.UnPrepare();
}

TEST(Render, StopWindowCutsItAndTheSiblingsAbove) {
  Stage s;
  Swatch a(s.Form.get(), Rect(0, 40, 10, 50), clRed);
  Swatch b(s.Form.get(), Rect(20, 40, 30, 50), clLime);
  Swatch c(s.Form.get(), Rect(40, 40, 50, 50), clYellow);
  // a at the bottom of the Z order, c on top.
  SetWindowPos(b.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(c.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();
  std::unique_ptr<TBitmap> all(
      RenderWindowToBitmap(s.Wnd(), nullptr, s.Form.get(), Rect(0, 0, 80, 60), true, false, pf32bit));
  EXPECT_EQ(PixelAt(all.get(), 5, 45), clRed);
  EXPECT_EQ(PixelAt(all.get(), 25, 45), clLime);
  EXPECT_EQ(PixelAt(all.get(), 45, 45), clYellow);
  std::unique_ptr<TBitmap> cut(
      RenderWindowToBitmap(s.Wnd(), b.Handle(), s.Form.get(), Rect(0, 0, 80, 60), true, false, pf32bit));
  EXPECT_EQ(PixelAt(cut.get(), 5, 45), clRed);
  EXPECT_EQ(PixelAt(cut.get(), 25, 45), clBlue);
  EXPECT_EQ(PixelAt(cut.get(), 45, 45), clBlue);
  // The stop window itself gives an untouched bitmap.
  std::unique_ptr<TBitmap> none(
      RenderWindowToBitmap(s.Wnd(), s.Wnd(), s.Form.get(), Rect(0, 0, 8, 8), true, false, pf32bit));
  EXPECT_EQ(PixelAt(none.get(), 0, 0), clWhite);
}

TEST(Render, RefreshCodesComeAndGo) {
  Stage s;
  s.Form->Tag = -1;  // in use, and of the refresh-code form
  s.Form->HelpContext = 12;
  std::unique_ptr<TBitmap> b(RenderControlToBitmap(s.Form.get(), Rect(0, 0, 8, 8)));
  EXPECT_EQ(s.Form->HelpContext, 12);  // both in use: no code stored
  RefreshAfterTransition(s.Wnd());
  EXPECT_EQ(s.Form->Tag, 0);  // read as a code and cleared
  s.Form->HelpContext = 0;
  for (int i = 0; i < 3; ++i) b = RenderControlToBitmap(s.Form.get(), Rect(0, 0, 8, 8));
  EXPECT_EQ(s.Form->HelpContext, -17);
  RefreshAfterTransition(s.Wnd());
  EXPECT_EQ(s.Form->HelpContext, 0);
  s.Form->HelpContext = 5;
  b = RenderControlToBitmap(s.Form.get(), Rect(0, 0, 8, 8));
  EXPECT_EQ(s.Form->Tag, -17);
  RefreshAfterTransition(s.Wnd());
  EXPECT_EQ(s.Form->Tag, 0);
  EXPECT_EQ(s.Form->HelpContext, 5);
}

TEST(Render, SolidAndCapturedBitmaps) {
  Stage s;
  std::unique_ptr<TBitmap> solid(CreateSolidBitmap(s.Form.get(), 6, 4, clNone, nullptr, pf24bit));
  EXPECT_EQ(solid->Width(), 6);
  EXPECT_EQ(solid->PixelFormat(), pf24bit);
  EXPECT_EQ(PixelAt(solid.get(), 5, 3), clBlue);
  std::unique_ptr<TBitmap> grab(CaptureScreenRect(Rect(110, 108, 150, 138), pf32bit));
  auto want = testpics::Coded(40, 30, 1);
  EXPECT_EQ(testpics::FirstDifference(grab.get(), want.get()), "");
  TBitmap mono;
  SetupBitmap(&mono, nullptr, 10, 3, pf1bit);
  EXPECT_TRUE(mono.Monochrome());
  EXPECT_EQ(mono.Width(), 10);
  TBitmap eight;
  SetupBitmap(&eight, nullptr, 4, 4, pf8bit);
  EXPECT_NE(eight.Palette(), nullptr);
  EXPECT_FALSE(RealizeControlPalettes(s.Form.get(), false));  // not a palette display
}
