/*
 * Loads the built fmod.dll and starts sound before each test, then shuts sound down before
 * unloading the library, and writes the WAV files the tests play.
 */
#include "tests/sound/OurSoundLibrary.h"

#include "player/Sound.h"
#include "tests/support/SoundFixtures.h"

void OurSoundLibraryTest::SetUp() {
  ASSERT_TRUE(LoadSoundLibrary(testsupport::BinaryDir() + "\\bin\\fmod.dll", true));
  InitSound(800);
  ASSERT_TRUE(SoundInitialized);
  Folder = testsupport::SoundTempFolder();
}

void OurSoundLibraryTest::TearDown() {
  ShutdownSound();
  UnloadSoundLibrary();
}

std::string OurSoundLibraryTest::Tone(const std::string& Name, int Ms, bool Marker) {
  testsupport::TWavSpec spec;
  spec.Rate = 22050;
  // 800 ms gives 17640 frames; the long long factor keeps long tones from overflowing int.
  spec.Frames = 22050LL * Ms / 1000;
  std::vector<uint8_t> b = testsupport::MakeWav(spec);
  if (Marker) b.insert(b.begin(), SoundFileMarker, SoundFileMarker + SoundFileMarkerLength);
  const std::string path = Folder + "\\" + Name;
  testsupport::WriteBytes(path, b);
  return path;
}
