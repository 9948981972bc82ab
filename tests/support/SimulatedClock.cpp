/*
 * Feeds the stopwatches simulated readings through static callbacks; these carry no instance, so
 * they find it through Active, and one clock should live at a time.
 */
#include "tests/support/SimulatedClock.h"

#include <cmath>

SimulatedClock* SimulatedClock::Active = nullptr;

SimulatedClock::SimulatedClock(bool HighResolution) : FHighResolution(HighResolution) {
  FSource = {&SimulatedClock::QueryFrequency, &SimulatedClock::QueryCounter, &SimulatedClock::TimeGetTime};
  Active = this;
  SetTEClockSource(&FSource);
}

SimulatedClock::~SimulatedClock() {
  SetTEClockSource(nullptr);
  Active = nullptr;
}

void SimulatedClock::Advance(double Ms) {
  // Whole microseconds go to the counter and the remainder waits in FFraction for the next call:
  // two calls of 0.0625 ms move it by 62, then 63.
  FFraction += Ms * 1000.0;
  double whole = std::floor(FFraction);
  FFraction -= whole;
  FCounter += static_cast<int64_t>(whole);
}

void SimulatedClock::Tick() {
  if (FTickPerRead > 0) Advance(FTickPerRead);
}

bool SimulatedClock::QueryFrequency(int64_t* f) {
  if (!Active->FHighResolution) return false;
  *f = Frequency;
  return true;
}

int64_t SimulatedClock::QueryCounter() {
  Active->Tick();
  return Active->FCounter;
}

uint32_t SimulatedClock::TimeGetTime() {
  Active->Tick();
  return Active->FTimerBase + static_cast<uint32_t>(Active->FCounter / 1000);
}
