/*
 * Test fixture that loads the FMOD library and starts the sound system before a test, then shuts
 * them down in reverse order. A failed assertion in SetUp leaves it at once, before Folder is set.
 */
#include "tests/support/RealSound.h"

#include "player/Sound.h"
#include "tests/support/SoundFixtures.h"

namespace testsupport {

void TRealSoundTest::SetUp() {
  ASSERT_TRUE(LoadSoundLibrary(BinaryDir() + "\\bin\\fmod.dll", true));
  InitSound(800);
  ASSERT_TRUE(SoundInitialized);
  Folder = SoundTempFolder();
}

void TRealSoundTest::TearDown() {
  ShutdownSound();
  UnloadSoundLibrary();
}

std::string TRealSoundTest::Wav(const std::string& Name, int64_t Frames, bool Marker) {
  TWavSpec spec;
  spec.Rate = 22050;
  spec.Frames = Frames;
  std::vector<uint8_t> b = MakeWav(spec);
  // The marker goes in front of the WAV header, so the file no longer starts as a plain WAV.
  if (Marker) b.insert(b.begin(), SoundFileMarker, SoundFileMarker + SoundFileMarkerLength);
  const std::string path = Folder + "\\" + Name;
  WriteBytes(path, b);
  return path;
}

}  // namespace testsupport
