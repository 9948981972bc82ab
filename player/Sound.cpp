#include "Sound.h"

#include <windows.h>

bool SoundInitialized = false;

bool LoadSoundLibrary(const std::string& Path, bool Silent) {
  if (!Silent) MessageBoxA(nullptr, ("Unable to load " + Path).c_str(), "Fatal Error", MB_OK | MB_ICONERROR);
  return false;
}

void UnloadSoundLibrary() {}

void InitSound(int) {}

void ShutdownSound() { SoundInitialized = false; }
