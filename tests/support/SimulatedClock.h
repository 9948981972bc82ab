// A simulated time source for the transition engine's stopwatches: time moves
// only when a test says so (plus an optional tick on every read, so busy waits
// end).
#pragma once
#include <cstdint>

#include "effects/teChrono.h"

class SimulatedClock {
 public:
  // Installs itself as the stopwatches' source; the destructor restores the
  // system's.
  explicit SimulatedClock(bool HighResolution = true);
  ~SimulatedClock();
  SimulatedClock(const SimulatedClock&) = delete;
  SimulatedClock& operator=(const SimulatedClock&) = delete;

  // Counter ticks per second of the simulated counter (1 tick = 1 µs).
  static constexpr int64_t Frequency = 1000000;

  void Advance(double Ms);
  // Every read of the clock moves it on by this many milliseconds.
  void SetTickPerRead(double Ms) { FTickPerRead = Ms; }
  // Sets the millisecond timer of the fallback path (for wrap tests).
  void SetTimer(uint32_t Ms) { FTimerBase = Ms - static_cast<uint32_t>(FCounter / 1000); }
  double NowMs() const { return static_cast<double>(FCounter) / 1000.0; }

 private:
  static bool QueryFrequency(int64_t* f);
  static int64_t QueryCounter();
  static uint32_t TimeGetTime();
  void Tick();

  static SimulatedClock* Active;
  TTEClockSource FSource;
  bool FHighResolution;
  int64_t FCounter = 0;
  uint32_t FTimerBase = 0;
  double FTickPerRead = 0;
  double FFraction = 0;
};
