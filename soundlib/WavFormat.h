#pragma once
// The RIFF/WAVE header walk and the sample conversion of the WAV decoder,
// free of the platform: they read through a callback, so the decoder's file
// region and a plain byte span take the same path.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace soundlib {

struct TWavFormat {
  int Channels = 0;
  int Rate = 0;
  int Bits = 0;
  int BlockAlign = 0;
  int64_t DataOffset = 0;  // in the source
  int64_t Frames = 0;
};

// Reads exactly Count bytes at Pos of the source, or answers false.
using TReadExact = std::function<bool(int64_t Pos, void* Buffer, uint32_t Count)>;

// Checks the header against the source's size; false for anything we do not
// play (no fmt or data chunk, chunks past the end, other encodings, no frames).
bool ParseWavHeader(int64_t Size, const TReadExact& ReadExact, TWavFormat& Format);
bool ParseWavHeader(const uint8_t* Data, size_t Size, TWavFormat& Format);

// Turns Samples samples of BytesPerSample bytes each into signed 16-bit ones.
void ConvertWavSamples(const uint8_t* Raw, int Samples, int BytesPerSample, int16_t* Out);

}  // namespace soundlib
