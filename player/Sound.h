// Start-up and shut-down of the sound library. Until the sound module is
// filled in, no library is ever found: loading fails and sound output never
// starts.
#pragma once
#include <string>

extern bool SoundInitialized;

// Silent: no message box on failure.
bool LoadSoundLibrary(const std::string& Path, bool Silent);
void UnloadSoundLibrary();
void InitSound(int BufferMs);
void ShutdownSound();
