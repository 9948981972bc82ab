// Tests that play sounds through our fmod.dll in real time.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace testsupport {

// Loads the library from the build and starts the output for each test,
// shuts both down after it; Folder is this process's folder for sound files.
class TRealSoundTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A 22050 Hz mono tone of Frames frames written into Folder, optionally
  // behind the "QVLB Encrypted" marker; answers its path.
  std::string Wav(const std::string& Name, int64_t Frames, bool Marker = false);
  std::string WavMs(const std::string& Name, int Ms) { return Wav(Name, 22050LL * Ms / 1000); }
  std::string Folder;
};

}  // namespace testsupport
