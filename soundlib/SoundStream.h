#pragma once
// One opened sound: its decoder, a resampler to the output rate, and the
// clock that answers its position.
//
// The position runs on the wall clock while the stream plays, not on what
// the mixer has pulled: positions, ends and sync points then behave the same
// with a device and with the silent output. A start waits for the audio
// already queued on the device, so the position follows what is heard.
#include <cstdint>
#include <memory>
#include <vector>

#include "soundlib/Decoder.h"

namespace soundlib {

class TSoundStream {
public:
  TSoundStream(std::unique_ptr<TDecoder> Decoder, bool Loop, int OutputRate);

  int LengthMs() const { return FLengthMs; }
  bool Loop() const { return FLoop; }
  bool Running() const { return FRunning; }
  // Milliseconds from the start; wraps when looping, else stops at the length.
  int PositionMs(double Now) const;
  // Starts the clock; Latency is how long queued output delays the first sample.
  void Start(double Now, double Latency);
  void Halt(double Now);
  // Ms is clamped to 0..length.
  void SetPosition(int Ms, double Now, double Latency);
  void SetLoop(bool Loop, double Now);
  // Adds Frames stereo frames of this stream, scaled by Volume (0..255), to Acc.
  void MixInto(int32_t* Acc, int Frames, int Volume);

  int Channel = -1;  // slot of the channel playing it

private:
  double RawPosition(double Now) const;
  bool Fill(int Need);

  std::unique_ptr<TDecoder> FDecoder;
  bool FLoop;
  int FLengthMs;
  // Clock.
  bool FRunning = false;
  double FBasePos = 0;
  double FBaseClock = 0;
  // Resampler: source frames in FBuf, the read point FBufPos plus a 32-bit
  // fraction, advancing by FStep (32.32 fixed point) per output frame.
  std::vector<int16_t> FBuf;
  int FBufLen = 0;
  int FBufPos = 0;
  uint32_t FFrac = 0;
  uint64_t FStep;
  bool FDecoderEnded = false;
};

}  // namespace soundlib
