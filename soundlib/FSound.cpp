// The exported functions: thin wrappers that find the mixer of the running
// library. Init and Close take the library lock exclusively; every other
// call shares it, so a GUI thread, a fade thread and watchers may call at once.
#include "soundlib/FSoundApi.h"

#include <memory>
#include <new>
#include <shared_mutex>

#include "soundlib/Mixer.h"
#include "soundlib/Output.h"

using soundlib::TMixer;

namespace {

constexpr int OutputWaveOut = 1;

std::shared_mutex GLock;
std::unique_ptr<TMixer> GMixer;
int GBufferMs = 200;
int GOutputType = OutputWaveOut;

uint32_t StreamId(HFSOUNDSTREAM Stream) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Stream)); }

// Runs Call on the mixer under the shared lock; Fail when the library is not
// initialised or anything throws (nothing may unwind into the caller).
template <class R, class F>
R WithMixer(R Fail, F Call) {
  try {
    std::shared_lock<std::shared_mutex> g(GLock);
    if (!GMixer) return Fail;
    return Call(*GMixer);
  } catch (...) {
    return Fail;
  }
}

}  // namespace

extern "C" {

signed char __stdcall FSOUND_SetBufferSize(int Ms) {
  if (Ms <= 0) return 0;
  std::unique_lock<std::shared_mutex> g(GLock);
  GBufferMs = Ms;
  return 1;
}

signed char __stdcall FSOUND_SetOutput(int OutputType) {
  std::unique_lock<std::shared_mutex> g(GLock);
  GOutputType = OutputType;
  return 1;
}

signed char __stdcall FSOUND_Init(int MixRate, int MaxSoftwareChannels, unsigned int Flags) {
  if (MixRate < 4000 || MixRate > 192000 || MaxSoftwareChannels < 1 || MaxSoftwareChannels > 256) return 0;
  try {
    std::unique_lock<std::shared_mutex> g(GLock);
    if (GMixer) return 0;
    auto mixer = std::make_unique<TMixer>(MixRate, MaxSoftwareChannels);
    TMixer* m = mixer.get();
    auto render = [m](int16_t* Out, int Frames) { m->Render(Out, Frames); };
    std::unique_ptr<soundlib::TOutput> out;
    if (GOutputType == OutputWaveOut) out = soundlib::TWaveOutput::Open(MixRate, GBufferMs, render);
    // No device (or none asked for): the same clock, no sound.
    if (!out) out = soundlib::TSilentOutput::Open(MixRate, render);
    if (!out) return 0;
    mixer->SetOutput(std::move(out));
    GMixer = std::move(mixer);
    return 1;
  } catch (...) {
    return 0;
  }
}

void __stdcall FSOUND_Close() {
  try {
    std::unique_lock<std::shared_mutex> g(GLock);
    if (!GMixer) return;
    GMixer->StopOutput();
    GMixer.reset();
  } catch (...) {
  }
}

signed char __stdcall FSOUND_Stream_SetBufferSize(int Ms) {
  // Streams decode on demand inside the mix, so there is no separate buffer
  // to size; the call only checks its argument.
  return Ms > 0 ? 1 : 0;
}

HFSOUNDSTREAM __stdcall FSOUND_Stream_Open(const char* FileName, unsigned int Mode, int Offset, int Length) {
  const uint32_t id = WithMixer<uint32_t>(0, [&](TMixer& m) { return m.OpenStream(FileName, Mode, Offset, Length); });
  return reinterpret_cast<HFSOUNDSTREAM>(static_cast<uintptr_t>(id));
}

int __stdcall FSOUND_Stream_GetLengthMs(HFSOUNDSTREAM Stream) {
  return WithMixer(0, [&](TMixer& m) { return m.LengthMs(StreamId(Stream)); });
}

int __stdcall FSOUND_Stream_PlayEx(int Channel, HFSOUNDSTREAM Stream, void* Dsp, signed char StartPaused) {
  return WithMixer(-1, [&](TMixer& m) { return m.PlayStream(Channel, StreamId(Stream), StartPaused != 0); });
}

signed char __stdcall FSOUND_Stream_SetTime(HFSOUNDSTREAM Stream, int Ms) {
  return WithMixer<signed char>(0, [&](TMixer& m) { return m.SetTime(StreamId(Stream), Ms); });
}

int __stdcall FSOUND_Stream_GetTime(HFSOUNDSTREAM Stream) {
  return WithMixer(0, [&](TMixer& m) { return m.GetTime(StreamId(Stream)); });
}

signed char __stdcall FSOUND_Stream_Stop(HFSOUNDSTREAM Stream) {
  return WithMixer<signed char>(0, [&](TMixer& m) { return m.StopStream(StreamId(Stream)); });
}

signed char __stdcall FSOUND_Stream_Close(HFSOUNDSTREAM Stream) {
  return WithMixer<signed char>(0, [&](TMixer& m) { return m.CloseStream(StreamId(Stream)); });
}

signed char __stdcall FSOUND_SetPaused(int Channel, signed char Paused) {
  return WithMixer<signed char>(0, [&](TMixer& m) { return m.SetPaused(Channel, Paused != 0); });
}

int __stdcall FSOUND_GetVolume(int Channel) {
  return WithMixer(0, [&](TMixer& m) { return m.GetVolume(Channel); });
}

signed char __stdcall FSOUND_SetVolume(int Channel, int Volume) {
  return WithMixer<signed char>(0, [&](TMixer& m) { return m.SetVolume(Channel, Volume); });
}

signed char __stdcall FSOUND_SetLoopMode(int Channel, unsigned int LoopMode) {
  return WithMixer<signed char>(0, [&](TMixer& m) { return m.SetLoopMode(Channel, LoopMode); });
}

}  // extern "C"
