/*
 * Converts points between HIMETRIC units and pixels, either through GDI or by arithmetic on a
 * given screen size. Callers reach the converter through ScreenMetrics(), which returns the object
 * last set or, when there is none, the GDI one. Both converters flip the sign of Y, because
 * HIMETRIC counts Y upward and pixels count it downward.
 */
#include "ScreenMetrics.h"

#include <windows.h>

#include <cmath>

namespace {

TGdiScreenMetrics GdiMetrics;
TScreenMetrics* CurrentMetrics = nullptr;

// A memory device context compatible with the screen, in HIMETRIC mode.
class THiMetricDC {
 public:
  THiMetricDC() : FDC(CreateCompatibleDC(nullptr)) {
    if (FDC) SetMapMode(FDC, MM_HIMETRIC);
  }
  ~THiMetricDC() {
    if (FDC) DeleteDC(FDC);
  }
  HDC Handle() const { return FDC; }

 private:
  HDC FDC;
};

// Points go through the platform in chunks so no buffer grows with the count.
template <class Convert>
void ConvertPoints(TMetricPoint* Points, int Count, Convert convert) {
  THiMetricDC dc;
  // Without a device context the points keep their old values, and the caller is not told.
  if (!dc.Handle()) return;
  POINT buf[64];
  for (int done = 0; done < Count;) {
    // 150 points go through as 64, 64 and 22; a Count of zero or less converts nothing.
    int n = Count - done < 64 ? Count - done : 64;
    for (int i = 0; i < n; ++i) buf[i] = {Points[done + i].X, Points[done + i].Y};
    convert(dc.Handle(), buf, n);
    for (int i = 0; i < n; ++i) Points[done + i] = {static_cast<int32_t>(buf[i].x), static_cast<int32_t>(buf[i].y)};
    done += n;
  }
}

// Halves round upward: 2.5 gives 3 and -2.5 gives -2. The limits are checked before the cast
// because converting an out-of-range double to an integer is undefined.
int32_t RoundScaled(double v) {
  v = std::floor(v + 0.5);
  if (v > 2147483647.0) return INT32_MAX;
  if (v < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

TMetricPoint TGdiScreenMetrics::ScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void TGdiScreenMetrics::LogicalToDevice(TMetricPoint* Points, int Count) {
  ConvertPoints(Points, Count, [](HDC dc, POINT* p, int n) { LPtoDP(dc, p, n); });
}

void TGdiScreenMetrics::DeviceToLogical(TMetricPoint* Points, int Count) {
  ConvertPoints(Points, Count, [](HDC dc, POINT* p, int n) { DPtoLP(dc, p, n); });
}

void TFixedScreenMetrics::LogicalToDevice(TMetricPoint* Points, int Count) {
  // A millimetre is 100 units. With 1000 pixels over 250 mm the factor is 1000 / 25000 = 0.04, so
  // X = 2500 becomes pixel 100.
  double sx = static_cast<double>(FWidthPx) / (FWidthMm * 100.0);
  double sy = static_cast<double>(FHeightPx) / (FHeightMm * 100.0);
  for (int i = 0; i < Count; ++i)
    Points[i] = {RoundScaled(Points[i].X * sx), RoundScaled(-(Points[i].Y * sy))};
}

void TFixedScreenMetrics::DeviceToLogical(TMetricPoint* Points, int Count) {
  double sx = FWidthMm * 100.0 / FWidthPx;
  double sy = FHeightMm * 100.0 / FHeightPx;
  for (int i = 0; i < Count; ++i)
    Points[i] = {RoundScaled(Points[i].X * sx), RoundScaled(-(Points[i].Y * sy))};
}

TScreenMetrics& ScreenMetrics() { return CurrentMetrics ? *CurrentMetrics : GdiMetrics; }

void SetScreenMetrics(TScreenMetrics* Metrics) { CurrentMetrics = Metrics; }
