#pragma once
// The functions of our fmod.dll as a program binds them: __stdcall, looked up
// at run time by their decorated names (FSoundExportNames). Include this for
// the function types: decltype(&FSOUND_Init) is the pointer to bind.
#include <windows.h>

#include <cstdint>
#include <type_traits>

extern "C" {

// A stream as handed out by FSOUND_Stream_Open; nullptr = failure.
typedef struct TFSoundStream* HFSOUNDSTREAM;

// Results of type signed char are 1 for success, 0 for failure.
signed char __stdcall FSOUND_SetBufferSize(int Ms);
// 1 = waveOut; anything else, or no device, gives the silent output.
signed char __stdcall FSOUND_SetOutput(int OutputType);
signed char __stdcall FSOUND_Init(int MixRate, int MaxSoftwareChannels, unsigned int Flags);
void __stdcall FSOUND_Close();
signed char __stdcall FSOUND_Stream_SetBufferSize(int Ms);
// Mode bit 2 = loop. Offset and Length in bytes; Length 0 = to the end.
HFSOUNDSTREAM __stdcall FSOUND_Stream_Open(const char* FileName, unsigned int Mode, int Offset, int Length);
int __stdcall FSOUND_Stream_GetLengthMs(HFSOUNDSTREAM Stream);
// Channel -1 = any free channel; answers the channel, -1 on failure.
int __stdcall FSOUND_Stream_PlayEx(int Channel, HFSOUNDSTREAM Stream, void* Dsp, signed char StartPaused);
signed char __stdcall FSOUND_Stream_SetTime(HFSOUNDSTREAM Stream, int Ms);
int __stdcall FSOUND_Stream_GetTime(HFSOUNDSTREAM Stream);
signed char __stdcall FSOUND_Stream_Stop(HFSOUNDSTREAM Stream);
signed char __stdcall FSOUND_Stream_Close(HFSOUNDSTREAM Stream);
signed char __stdcall FSOUND_SetPaused(int Channel, signed char Paused);
int __stdcall FSOUND_GetVolume(int Channel);
signed char __stdcall FSOUND_SetVolume(int Channel, int Volume);
// 1 = no loop, 2 = loop.
signed char __stdcall FSOUND_SetLoopMode(int Channel, unsigned int LoopMode);

}  // extern "C"

// Every name the library exports, as GetProcAddress takes it.
inline constexpr const char* FSoundExportNames[] = {
    "_FSOUND_SetBufferSize@4",  "_FSOUND_SetOutput@4",       "_FSOUND_Init@12",
    "_FSOUND_Close@0",          "_FSOUND_Stream_SetBufferSize@4", "_FSOUND_Stream_Open@16",
    "_FSOUND_Stream_GetLengthMs@4", "_FSOUND_Stream_PlayEx@16", "_FSOUND_Stream_SetTime@8",
    "_FSOUND_Stream_GetTime@4", "_FSOUND_Stream_Stop@4",     "_FSOUND_Stream_Close@4",
    "_FSOUND_SetPaused@8",      "_FSOUND_GetVolume@4",       "_FSOUND_SetVolume@8",
    "_FSOUND_SetLoopMode@8",
};

// The library's functions bound from a loaded module.
struct TSoundFunctions {
  decltype(&FSOUND_SetBufferSize) SetBufferSize = nullptr;
  decltype(&FSOUND_SetOutput) SetOutput = nullptr;
  decltype(&FSOUND_Init) Init = nullptr;
  decltype(&FSOUND_Close) Close = nullptr;
  decltype(&FSOUND_Stream_SetBufferSize) Stream_SetBufferSize = nullptr;
  decltype(&FSOUND_Stream_Open) Stream_Open = nullptr;
  decltype(&FSOUND_Stream_GetLengthMs) Stream_GetLengthMs = nullptr;
  decltype(&FSOUND_Stream_PlayEx) Stream_PlayEx = nullptr;
  decltype(&FSOUND_Stream_SetTime) Stream_SetTime = nullptr;
  decltype(&FSOUND_Stream_GetTime) Stream_GetTime = nullptr;
  decltype(&FSOUND_Stream_Stop) Stream_Stop = nullptr;
  decltype(&FSOUND_Stream_Close) Stream_Close = nullptr;
  decltype(&FSOUND_SetPaused) SetPaused = nullptr;
  decltype(&FSOUND_GetVolume) GetVolume = nullptr;
  decltype(&FSOUND_SetVolume) SetVolume = nullptr;
  decltype(&FSOUND_SetLoopMode) SetLoopMode = nullptr;
};

// Looks up all sixteen names in Module; answers false when any is missing.
inline bool BindSoundFunctions(HMODULE Module, TSoundFunctions& F) {
  const char* const* n = FSoundExportNames;
  auto bind = [Module](auto& Fn, const char* Name) {
    Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
    return Fn != nullptr;
  };
  return bind(F.SetBufferSize, n[0]) && bind(F.SetOutput, n[1]) && bind(F.Init, n[2]) && bind(F.Close, n[3]) &&
         bind(F.Stream_SetBufferSize, n[4]) && bind(F.Stream_Open, n[5]) && bind(F.Stream_GetLengthMs, n[6]) &&
         bind(F.Stream_PlayEx, n[7]) && bind(F.Stream_SetTime, n[8]) && bind(F.Stream_GetTime, n[9]) &&
         bind(F.Stream_Stop, n[10]) && bind(F.Stream_Close, n[11]) && bind(F.SetPaused, n[12]) &&
         bind(F.GetVolume, n[13]) && bind(F.SetVolume, n[14]) && bind(F.SetLoopMode, n[15]);
}
