#pragma once
// Sound files made by code for the tests: PCM WAV images of a known length
// and tone, and the paths of the fixtures the build made with sox and lame.
#include <cstdint>
#include <string>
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

void WriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);
// A fresh folder under the temporary folder for this process's files.
std::string SoundTempFolder();
// The build folder (QVLB_BINARY_DIR, a unix path) as a Windows path under Wine.
std::string BinaryDir();

}  // namespace testsupport
