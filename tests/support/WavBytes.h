#pragma once
// PCM WAV images of a known length and tone, made by code. Free of
// windows.h: the native fuzz seeds use them too.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct TWavSpec {
  int Rate = 44100;
  int Channels = 1;
  int Bits = 16;
  int64_t Frames = 44100;
  bool Extensible = false;
};

// A complete RIFF/WAVE file: fmt chunk, then data with a 440 Hz sine.
std::vector<uint8_t> MakeWav(const TWavSpec& Spec);
// Byte offset of the data chunk's size field in a MakeWav image.
size_t WavDataSizeOffset(const TWavSpec& Spec);

}  // namespace testsupport
