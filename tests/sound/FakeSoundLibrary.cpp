/*
 * Keeps a table of streams in memory and answers the sound library's calls from it, so a test
 * decides what the player sees. Install creates a new state and hands the function table to the
 * player; opening then adds a stream under a new handle, playing gives it a channel, and later
 * calls look it up by one or the other. The stream table is guarded by one lock, while the
 * counters around StreamGetTime are atomic because they are touched outside it.
 */
#include "FakeSoundLibrary.h"

#include <windows.h>

namespace fakesound {

namespace {

TState* GState = new TState;

using Guard = std::lock_guard<std::recursive_mutex>;

// The handle is a small integer cast to a pointer. Numbering starts at 1, so a null handle finds
// no stream. The result points into the map, so callers hold Lock while they use it.
TStream* ByHandle(HFSOUNDSTREAM S) {
  auto it = GState->Streams.find(static_cast<int>(reinterpret_cast<uintptr_t>(S)));
  return it == GState->Streams.end() ? nullptr : &it->second;
}

// Streams that are not playing have channel -1; without the check for a negative number, a call on
// -1 would hit the first idle one.
TStream* ByChannel(int Channel) {
  for (auto& [h, s] : GState->Streams)
    if (s.Channel == Channel && Channel >= 0) return &s;
  return nullptr;
}

signed char __stdcall SetBufferSize(int Ms) {
  GState->BufferSize = Ms;
  return 1;
}
signed char __stdcall SetOutput(int Type) {
  GState->Output = Type;
  return 1;
}
signed char __stdcall Init(int, int, unsigned) {
  ++GState->Inits;
  return 1;
}
void __stdcall Close() { ++GState->LibraryCloses; }
signed char __stdcall StreamSetBufferSize(int) { return 1; }

HFSOUNDSTREAM __stdcall StreamOpen(const char* File, unsigned Mode, int Offset, int Length) {
  Guard g(GState->Lock);
  if (GState->FailOpen) return nullptr;
  TStream s;
  s.File = File;
  s.Mode = Mode;
  s.Offset = Offset;
  s.Length = Length;
  s.Loop = (Mode & 2) != 0;
  auto it = GState->LengthMs.find(File);
  s.LengthMs = it == GState->LengthMs.end() ? GState->DefaultLengthMs : it->second;
  // Numbers are not reused within a state, so a handle kept after its close finds nothing.
  const int h = GState->NextHandle++;
  GState->Streams[h] = s;
  return reinterpret_cast<HFSOUNDSTREAM>(static_cast<uintptr_t>(h));
}

int __stdcall StreamGetLengthMs(HFSOUNDSTREAM S) {
  Guard g(GState->Lock);
  TStream* s = ByHandle(S);
  return s ? s->LengthMs : 0;
}

int __stdcall StreamPlayEx(int, HFSOUNDSTREAM S, void*, signed char Paused) {
  Guard g(GState->Lock);
  TStream* s = ByHandle(S);
  if (!s || GState->FailPlay) return -1;
  // Handle 1 plays on channel 1001, which keeps handles and channels from being mistaken for each
  // other.
  s->Channel = 1000 + static_cast<int>(reinterpret_cast<uintptr_t>(S));
  s->Playing = true;
  s->Paused = Paused != 0;
  s->Volume = 255;
  return s->Channel;
}

signed char __stdcall StreamSetTime(HFSOUNDSTREAM S, int Ms) {
  Guard g(GState->Lock);
  TStream* s = ByHandle(S);
  if (!s) return 0;
  GState->SetTimes.push_back(Ms);
  s->Position = Ms;
  return 1;
}

int __stdcall StreamGetTime(HFSOUNDSTREAM S) {
  // The count goes up before the delay, and the delay runs without the lock, so another thread can
  // get into StreamClose meanwhile and notice the caller here.
  ++GState->InsideGetTime;
  if (int d = GState->GetTimeDelayMs.load()) Sleep(static_cast<DWORD>(d));
  int pos = 0;
  {
    Guard g(GState->Lock);
    if (TStream* s = ByHandle(S)) pos = s->Position;
  }
  --GState->InsideGetTime;
  return pos;
}

signed char __stdcall StreamStop(HFSOUNDSTREAM S) {
  Guard g(GState->Lock);
  TStream* s = ByHandle(S);
  if (!s) return 0;
  s->Playing = false;
  s->Channel = -1;
  return 1;
}

signed char __stdcall StreamClose(HFSOUNDSTREAM S) {
  // Read before locking: waiting for the lock first could let the reader leave and hide the
  // overlap.
  if (GState->InsideGetTime.load() > 0) ++GState->ClosedWhileInside;
  Guard g(GState->Lock);
  ++GState->Closes;
  return GState->Streams.erase(static_cast<int>(reinterpret_cast<uintptr_t>(S))) ? 1 : 0;
}

signed char __stdcall SetPaused(int Channel, signed char Paused) {
  Guard g(GState->Lock);
  TStream* s = ByChannel(Channel);
  if (!s) return 0;
  s->Paused = Paused != 0;
  return 1;
}

int __stdcall GetVolume(int Channel) {
  Guard g(GState->Lock);
  TStream* s = ByChannel(Channel);
  return s ? s->Volume : 0;
}

signed char __stdcall SetVolume(int Channel, int Volume) {
  Guard g(GState->Lock);
  // Logged before the lookup, so calls on a dead channel show up too.
  GState->Volumes.push_back(Volume);
  TStream* s = ByChannel(Channel);
  if (!s) return 0;
  s->Volume = Volume;
  return 1;
}

signed char __stdcall SetLoopMode(int Channel, unsigned Mode) {
  Guard g(GState->Lock);
  TStream* s = ByChannel(Channel);
  if (!s) return 0;
  s->Loop = Mode == 2;
  return 1;
}

}  // namespace

TState& State() { return *GState; }

void Install() {
  // The old state may still be read by a thread that a test left behind.
  GState = new TState;
  TSoundFunctions f;
  f.SetBufferSize = SetBufferSize;
  f.SetOutput = SetOutput;
  f.Init = Init;
  f.Close = Close;
  f.Stream_SetBufferSize = StreamSetBufferSize;
  f.Stream_Open = StreamOpen;
  f.Stream_GetLengthMs = StreamGetLengthMs;
  f.Stream_PlayEx = StreamPlayEx;
  f.Stream_SetTime = StreamSetTime;
  f.Stream_GetTime = StreamGetTime;
  f.Stream_Stop = StreamStop;
  f.Stream_Close = StreamClose;
  f.SetPaused = SetPaused;
  f.GetVolume = GetVolume;
  f.SetVolume = SetVolume;
  f.SetLoopMode = SetLoopMode;
  UseSoundFunctions(f);
}

int HandleOf(const TSound& Sound) { return static_cast<int>(reinterpret_cast<uintptr_t>(Sound.FStream.load())); }

// The reference outlives the lock and holds until the stream is closed. A sound without an open
// stream makes at() throw.
TStream& StreamOf(const TSound& Sound) {
  Guard g(GState->Lock);
  return GState->Streams.at(HandleOf(Sound));
}

void SetPosition(const TSound& Sound, int Ms) {
  Guard g(GState->Lock);
  GState->Streams.at(HandleOf(Sound)).Position = Ms;
}

}  // namespace fakesound
