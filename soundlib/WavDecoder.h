#pragma once
// PCM WAV (RIFF/WAVE, plain or extensible PCM, 8/16/24/32-bit integer,
// mono or stereo), read from the file on demand.
#include "soundlib/Decoder.h"
#include "soundlib/WavFormat.h"

namespace soundlib {

// The header walk over the region.
bool ParseWavHeader(TFileRegion& Region, TWavFormat& Format);

class TWavDecoder : public TDecoder {
public:
  static std::unique_ptr<TDecoder> Open(std::unique_ptr<TFileRegion> Region);
  int Read(int16_t* Out, int Frames) override;
  bool Seek(int64_t Frame) override;

private:
  std::unique_ptr<TFileRegion> FRegion;
  TWavFormat FFormat;
  int64_t FFrame = 0;
};

}  // namespace soundlib
