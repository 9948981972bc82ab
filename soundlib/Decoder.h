#pragma once
// Decoders turn a file region into signed 16-bit interleaved frames at the
// source's own rate, one or two channels.
#include <cstdint>
#include <memory>

#include "soundlib/FileRegion.h"

namespace soundlib {

class TDecoder {
public:
  virtual ~TDecoder() = default;
  int Channels() const { return FChannels; }
  int Rate() const { return FRate; }
  int64_t TotalFrames() const { return FTotalFrames; }
  // Fills up to Frames frames; fewer only at the end (or on damaged data,
  // which counts as the end).
  virtual int Read(int16_t* Out, int Frames) = 0;
  // Frame is clamped to 0..TotalFrames.
  virtual bool Seek(int64_t Frame) = 0;

protected:
  int FChannels = 0;
  int FRate = 0;
  int64_t FTotalFrames = 0;
};

// Picks the decoder by the region's content (RIFF/WAVE, else MP3); nullptr
// when neither accepts it.
std::unique_ptr<TDecoder> OpenDecoder(std::unique_ptr<TFileRegion> Region);

}  // namespace soundlib
