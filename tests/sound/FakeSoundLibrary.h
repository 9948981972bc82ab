#pragma once
// A stand-in sound library whose clock the test moves by hand: positions,
// lengths and failures are set per stream, and every volume, time and loop
// call is logged. Calls on a stream that is being closed are caught.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "player/Sound.h"

namespace fakesound {

struct TStream {
  std::string File;
  unsigned Mode = 0;
  int Offset = 0;
  int Length = 0;
  int LengthMs = 0;
  int Position = 0;
  int Channel = -1;
  bool Playing = false;
  bool Paused = false;
  bool Loop = false;
  int Volume = 255;
};

struct TState {
  std::recursive_mutex Lock;
  std::map<int, TStream> Streams;  // by handle
  int NextHandle = 1;
  // Per file name; files not listed open with DefaultLengthMs.
  std::map<std::string, int> LengthMs;
  int DefaultLengthMs = 10000;
  bool FailOpen = false;
  bool FailPlay = false;
  std::vector<int> Volumes;  // every SetVolume, in order
  std::vector<int> SetTimes;
  int Closes = 0;
  int Inits = 0;
  int LibraryCloses = 0;
  int BufferSize = 0;
  int Output = -1;
  // GetTime lingers this long, so a watcher can be caught inside it.
  std::atomic<int> GetTimeDelayMs{0};
  std::atomic<int> InsideGetTime{0};
  std::atomic<int> ClosedWhileInside{0};
};

TState& State();
// Resets the state and puts the stand-in in place of the library.
void Install();
int HandleOf(const TSound& Sound);
TStream& StreamOf(const TSound& Sound);
void SetPosition(const TSound& Sound, int Ms);

}  // namespace fakesound
