// A millisecond stopwatch on the high-resolution counter, for frame pacing and
// the abort-poll interval.
#pragma once
#include <cstdint>

#include "vcl/Classes.h"

// Where every stopwatch reads its time. The system's source is the default;
// tests install a simulated one so that pacing becomes deterministic.
struct TTEClockSource {
  // Answers false when there is no high-resolution counter.
  bool (*QueryFrequency)(int64_t* Frequency);
  int64_t (*QueryCounter)();
  // The multimedia timer in milliseconds (wraps after 2^32).
  uint32_t (*TimeGetTime)();
};
const TTEClockSource& SystemClockSource();
// nullptr restores the system's source. A stopwatch keeps the source it was
// made with.
void SetTEClockSource(const TTEClockSource* Source);
const TTEClockSource& TEClockSource();

class TTEChrono : public vcl::TObject {
 public:
  TTEChrono();
  ~TTEChrono() override;
  TTEChrono(const TTEChrono&) = delete;
  TTEChrono& operator=(const TTEChrono&) = delete;

  double Milliseconds() const;
  // Starting a running stopwatch changes nothing.
  void Start();
  void Pause();
  void Reset();

  bool Paused() const { return FPaused; }
  bool Stopped() const { return FStopped; }
  bool Running() const { return !FPaused && !FStopped; }
  bool HighResolution() const { return FHighResolution; }

 private:
  int64_t Stamp() const;

  const TTEClockSource* FSource;
  double FAccumulated = 0;
  bool FPaused = false;
  bool FStopped = true;
  bool FHighResolution = false;
  int64_t FFrequency = 0;
  int64_t FStartStamp = 0;
};
