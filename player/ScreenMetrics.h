// The screen facts the show model needs: its size in pixels and the
// HIMETRIC <-> pixel conversion. Behind an interface so tests can fix the
// screen's resolution instead of depending on the display they run on.
#pragma once
#include <cstdint>

struct TMetricPoint {
  int32_t X;
  int32_t Y;
};

class TScreenMetrics {
 public:
  virtual ~TScreenMetrics() = default;
  virtual TMetricPoint ScreenSize() = 0;
  // In place; logical units are 0.01 mm with Y upward (HIMETRIC).
  virtual void LogicalToDevice(TMetricPoint* Points, int Count) = 0;
  virtual void DeviceToLogical(TMetricPoint* Points, int Count) = 0;

  TMetricPoint LogicalToDevice(TMetricPoint p) {
    LogicalToDevice(&p, 1);
    return p;
  }
  TMetricPoint DeviceToLogical(TMetricPoint p) {
    DeviceToLogical(&p, 1);
    return p;
  }
};

// The real screen: a memory device context compatible with it, in the
// HIMETRIC mapping mode, does the conversion the way the platform rounds.
class TGdiScreenMetrics : public TScreenMetrics {
 public:
  using TScreenMetrics::DeviceToLogical;
  using TScreenMetrics::LogicalToDevice;
  TMetricPoint ScreenSize() override;
  void LogicalToDevice(TMetricPoint* Points, int Count) override;
  void DeviceToLogical(TMetricPoint* Points, int Count) override;
};

// A screen of a given pixel size and physical size in millimetres; values
// are rounded to the nearest whole number like the platform does.
class TFixedScreenMetrics : public TScreenMetrics {
 public:
  TFixedScreenMetrics(int32_t widthPx, int32_t heightPx, int32_t widthMm, int32_t heightMm)
      : FWidthPx(widthPx), FHeightPx(heightPx), FWidthMm(widthMm), FHeightMm(heightMm) {}
  using TScreenMetrics::DeviceToLogical;
  using TScreenMetrics::LogicalToDevice;
  TMetricPoint ScreenSize() override { return {FWidthPx, FHeightPx}; }
  void LogicalToDevice(TMetricPoint* Points, int Count) override;
  void DeviceToLogical(TMetricPoint* Points, int Count) override;

 private:
  int32_t FWidthPx, FHeightPx, FWidthMm, FHeightMm;
};

// The metrics in force; the real screen unless a test set others.
TScreenMetrics& ScreenMetrics();
// nullptr restores the real screen. The caller keeps ownership.
void SetScreenMetrics(TScreenMetrics* Metrics);
