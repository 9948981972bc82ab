/*
 * Measures elapsed milliseconds as a banked total plus the time since the last start. Each
 * stopwatch fixes its clock source and its kind of timer when it is made, so its stamps stay
 * comparable. Pause banks the running stretch, Start opens a new one, and Reset clears the total.
 */
#include "effects/teChrono.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

bool SysQueryFrequency(int64_t* f) {
  LARGE_INTEGER li;
  if (!QueryPerformanceFrequency(&li) || li.QuadPart == 0) return false;
  *f = li.QuadPart;
  return true;
}
int64_t SysQueryCounter() {
  LARGE_INTEGER li;
  QueryPerformanceCounter(&li);
  return li.QuadPart;
}
uint32_t SysTimeGetTime() { return timeGetTime(); }

const TTEClockSource SystemSource{SysQueryFrequency, SysQueryCounter, SysTimeGetTime};
const TTEClockSource* CurrentSource = &SystemSource;

}  // namespace

const TTEClockSource& SystemClockSource() { return SystemSource; }
void SetTEClockSource(const TTEClockSource* Source) { CurrentSource = Source ? Source : &SystemSource; }
const TTEClockSource& TEClockSource() { return *CurrentSource; }

TTEChrono::TTEChrono() : FSource(CurrentSource) {
  FHighResolution = FSource->QueryFrequency(&FFrequency);
  if (!FHighResolution) timeBeginPeriod(1);
}

TTEChrono::~TTEChrono() {
  if (!FHighResolution) timeEndPeriod(1);
}

int64_t TTEChrono::Stamp() const {
  return FHighResolution ? FSource->QueryCounter() : static_cast<int64_t>(FSource->TimeGetTime());
}

double TTEChrono::Milliseconds() const {
  if (!Running()) return FAccumulated;
  // At a frequency of 10,000,000, a difference of 25,000 ticks gives 2.5 ms.
  if (FHighResolution)
    return static_cast<double>(FSource->QueryCounter() - FStartStamp) * 1000.0 / static_cast<double>(FFrequency) +
           FAccumulated;
  // The multimedia timer wraps every 49.7 days; the unsigned difference
  // stays right across the wrap.
  uint32_t elapsed = FSource->TimeGetTime() - static_cast<uint32_t>(FStartStamp);
  return static_cast<double>(elapsed) + FAccumulated;
}

void TTEChrono::Start() {
  if (Running()) return;
  FStartStamp = Stamp();
  FStopped = false;
  FPaused = false;
}

void TTEChrono::Pause() {
  if (!Running()) return;
  // Must precede setting FPaused: once paused, Milliseconds returns only the old total and the
  // running stretch would be lost.
  FAccumulated = Milliseconds();
  FPaused = true;
  FStartStamp = 0;
}

void TTEChrono::Reset() {
  // Ends a running stretch first; the paused flag may stay set until Start clears both flags.
  Pause();
  FAccumulated = 0;
  FStopped = true;
}
