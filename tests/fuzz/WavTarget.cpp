// The WAV header walk over arbitrary bytes, then the whole data chunk
// converted as the decoder reads it. An accepted header must describe frames
// that lie inside the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "soundlib/WavFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  soundlib::TWavFormat f;
  if (!soundlib::ParseWavHeader(Data, Size, f)) return 0;
  const bool sane = f.Channels >= 1 && f.Channels <= 2 && f.Rate >= 1000 && f.Rate <= 192000 &&
                    (f.Bits == 8 || f.Bits == 16 || f.Bits == 24 || f.Bits == 32) &&
                    f.BlockAlign == f.Channels * f.Bits / 8 && f.DataOffset >= 12 && f.Frames > 0 &&
                    f.DataOffset <= int64_t(Size) && f.Frames <= (int64_t(Size) - f.DataOffset) / f.BlockAlign;
  if (!sane) std::abort();
  // In the decoder's chunks of at most 4096 bytes.
  const int perChunk = 4096 / f.BlockAlign;
  std::vector<int16_t> out(size_t(perChunk) * f.Channels);
  for (int64_t frame = 0; frame < f.Frames; frame += perChunk) {
    const int n = int(std::min<int64_t>(perChunk, f.Frames - frame));
    soundlib::ConvertWavSamples(Data + f.DataOffset + frame * f.BlockAlign, n * f.Channels, f.Bits / 8, out.data());
  }
  return 0;
}
