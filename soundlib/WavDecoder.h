#pragma once
// PCM WAV (RIFF/WAVE, plain or extensible PCM, 8/16/24/32-bit integer,
// mono or stereo), read from the file on demand.
#include "soundlib/Decoder.h"

namespace soundlib {

struct TWavFormat {
  int Channels = 0;
  int Rate = 0;
  int Bits = 0;
  int BlockAlign = 0;
  int64_t DataOffset = 0;  // in the region
  int64_t Frames = 0;
};

// Checks the header against the region's size; false for anything we do not
// play (no fmt or data chunk, chunks past the end, other encodings, no frames).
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
