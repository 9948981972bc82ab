/*
 * Checks the conversion between HIMETRIC units (0.01 mm, Y upward) and pixels (Y downward). A
 * fixed screen of stated pixels and millimetres gives numbers that can be worked out by hand, and
 * the real screen must then agree with a fixed one built from the same device values. The last
 * test swaps the object that ScreenMetrics() hands out.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "player/ScreenMetrics.h"

TEST(FixedScreenMetrics, ConvertsWithYUpwardAndRounds) {
  // 1024 pixels over 270 mm: 26.37 HIMETRIC units a pixel.
  TFixedScreenMetrics m(1024, 768, 270, 203);
  TMetricPoint p = m.LogicalToDevice({18709, -13606});
  EXPECT_EQ(p.X, 710);  // 709.56
  EXPECT_EQ(p.Y, 515);  // 514.77, sign reversed
  TMetricPoint back = m.DeviceToLogical({1024, 768});
  EXPECT_EQ(back.X, 27000);
  EXPECT_EQ(back.Y, -20300);
  EXPECT_EQ(m.ScreenSize().X, 1024);
  EXPECT_EQ(m.ScreenSize().Y, 768);
}

TEST(FixedScreenMetrics, PixelsSurviveARoundTrip) {
  TFixedScreenMetrics m(1280, 1024, 338, 270);
  // A pixel here is about 26.4 units, so rounding to a whole unit loses far less than half a pixel
  // and the way back is exact.
  for (int d = -3000; d <= 3000; d += 7) {
    TMetricPoint p = m.LogicalToDevice(m.DeviceToLogical({d, d}));
    ASSERT_EQ(p.X, d);
    ASSERT_EQ(p.Y, d);
  }
}

TEST(GdiScreenMetrics, MatchesTheScreensOwnResolution) {
  TGdiScreenMetrics gdi;
  HDC screen = GetDC(nullptr);
  TFixedScreenMetrics fixed(GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES),
                            GetDeviceCaps(screen, HORZSIZE), GetDeviceCaps(screen, VERTSIZE));
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(gdi.ScreenSize().X, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(gdi.ScreenSize().Y, GetSystemMetrics(SM_CYSCREEN));
  // More points than one conversion chunk holds.
  std::vector<TMetricPoint> pts;
  for (int v = -20000; v <= 20000; v += 97) pts.push_back({v, -v});
  std::vector<TMetricPoint> viaGdi = pts, viaFixed = pts;
  gdi.LogicalToDevice(viaGdi.data(), static_cast<int>(viaGdi.size()));
  fixed.LogicalToDevice(viaFixed.data(), static_cast<int>(viaFixed.size()));
  for (size_t i = 0; i < pts.size(); ++i) {
    ASSERT_NEAR(viaGdi[i].X, viaFixed[i].X, 1) << pts[i].X;
    ASSERT_NEAR(viaGdi[i].Y, viaFixed[i].Y, 1) << pts[i].Y;
    if (pts[i].Y < -100) ASSERT_GT(viaGdi[i].Y, 0);  // Y upward in logical units
  }
  for (int d = 0; d < 2000; d += 13) {
    TMetricPoint p = gdi.LogicalToDevice(gdi.DeviceToLogical({d, d}));
    ASSERT_EQ(p.X, d);
    ASSERT_EQ(p.Y, d);
  }
}

TEST(ScreenMetrics, TestsCanFixTheScreen) {
  TFixedScreenMetrics fixed(800, 600, 200, 150);
  SetScreenMetrics(&fixed);
  EXPECT_EQ(ScreenMetrics().ScreenSize().X, 800);
  // 20 mm of a 200 mm width is a tenth of 800 pixels.
  EXPECT_EQ(ScreenMetrics().LogicalToDevice({2000, 0}).X, 80);
  // Must come before fixed goes out of scope, or later callers would use a dead object.
  SetScreenMetrics(nullptr);
  EXPECT_EQ(ScreenMetrics().ScreenSize().X, GetSystemMetrics(SM_CXSCREEN));
}
