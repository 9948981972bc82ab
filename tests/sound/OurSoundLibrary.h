#pragma once
// Tests that play through our fmod.dll in real time, and tone files for them.
#include <gtest/gtest.h>

#include <string>

class OurSoundLibraryTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A 22050 Hz mono tone of Ms milliseconds, after the marker when asked.
  std::string Tone(const std::string& Name, int Ms, bool Marker = false);

  std::string Folder;
};
