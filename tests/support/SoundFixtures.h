#pragma once
// Sound files made by code for the tests (the WAV images come from
// WavBytes.h), and the paths of the fixtures the build made with sox and lame.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/WavBytes.h"

namespace testsupport {

void WriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);
// A fresh folder under the temporary folder for this process's files.
std::string SoundTempFolder();
// The build folder (QVLB_BINARY_DIR, a unix path) as a Windows path under Wine.
std::string BinaryDir();

}  // namespace testsupport
