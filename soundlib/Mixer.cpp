/*
 * Plays numbered streams on software channels and mixes them to 16-bit stereo. OpenStream builds a
 * decoder and a stream and files it under a number; PlayStream ties it to a slot and answers a
 * handle that the volume, pause and loop calls take. Render, pulled by the output, sums the
 * unpaused channels into FAcc and clips the result. FLock guards streams, channels and FAcc, and
 * the private helpers expect their caller to hold it. The output must stop before the mixer's
 * members go.
 */
#include "soundlib/Mixer.h"

#include <algorithm>

namespace soundlib {

namespace {

// A channel handle carries its slot and a serial, so a handle kept after its
// stream stopped cannot reach the next stream on that slot.
constexpr int SlotBits = 8;
constexpr int MaxChannels = 1 << SlotBits;
// 23 serial bits above 8 slot bits fill 31, so the largest handle is 0x7FFFFFFF and stays clear of
// the negative failure value.
constexpr uint32_t MaxSerial = 0x7FFFFF;

constexpr unsigned LoopOff = 1;
constexpr unsigned LoopNormal = 2;

int16_t Clip(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

}  // namespace

TMixer::TMixer(int Rate, int Channels) : FRate(Rate), FChannels(std::clamp(Channels, 1, MaxChannels)) {}

// FAcc is destroyed before FOutput, so the thread has to end here, while Render still finds every
// member alive.
TMixer::~TMixer() { StopOutput(); }

void TMixer::SetOutput(std::unique_ptr<TOutput> Output) {
  std::lock_guard<std::mutex> g(FLock);
  FOutput = std::move(Output);
}

void TMixer::StopOutput() {
  // Not under the lock: the output thread may be waiting for it in Render.
  if (FOutput) FOutput->Stop();
}

double TMixer::Latency() const { return FOutput ? FOutput->LatencyMs() : 0; }

void TMixer::Render(int16_t* Out, int Frames) {
  std::lock_guard<std::mutex> g(FLock);
  FAcc.assign(static_cast<size_t>(Frames) * 2, 0);
  for (TChannel& c : FChannels)
    if (c.Stream && !c.Paused && c.Volume > 0) c.Stream->MixInto(FAcc.data(), Frames, c.Volume);
  // Volume 255 is full scale: one sample of 20000 comes back as 20000, while two of them sum to
  // 40000 and clip to 32767.
  for (int i = 0; i < Frames * 2; ++i) Out[i] = Clip(FAcc[i] / 255);
}

TSoundStream* TMixer::FindStream(uint32_t Stream) {
  auto it = FStreams.find(Stream);
  return it == FStreams.end() ? nullptr : it->second.get();
}

TMixer::TChannel* TMixer::FindChannel(int Handle) {
  if (Handle < 0) return nullptr;
  const int slot = Handle & (MaxChannels - 1);
  // Handle 770 is slot 2 with serial 3: 770 & 255 = 2 and 770 >> 8 = 3.
  const uint32_t serial = static_cast<uint32_t>(Handle) >> SlotBits;
  if (slot >= static_cast<int>(FChannels.size())) return nullptr;
  TChannel& c = FChannels[slot];
  return (c.Stream && c.Serial == serial) ? &c : nullptr;
}

// Frees the stream's slot but keeps its position, which Halt freezes. The cleared channel has no
// stream, so FindChannel rejects handles still pointing at it.
void TMixer::Detach(TSoundStream& S, double Now) {
  if (S.Channel < 0) return;
  S.Halt(Now);
  FChannels[S.Channel] = TChannel{};
  S.Channel = -1;
}

uint32_t TMixer::OpenStream(const char* FileName, unsigned Mode, int Offset, int Length) {
  if (!FileName || Offset < 0 || Length < 0) return 0;
  // Decoders are made outside the lock: the MP3 scan reads the whole region.
  auto region = std::make_unique<TFileRegion>();
  if (!region->Open(FileName, Offset, Length)) return 0;
  std::unique_ptr<TDecoder> dec = OpenDecoder(std::move(region));
  if (!dec || dec->TotalFrames() <= 0) return 0;
  auto stream = std::make_unique<TSoundStream>(std::move(dec), (Mode & LoopNormal) != 0, FRate);
  std::lock_guard<std::mutex> g(FLock);
  const uint32_t id = FNextStream++;
  FStreams[id] = std::move(stream);
  return id;
}

bool TMixer::CloseStream(uint32_t Stream) {
  std::lock_guard<std::mutex> g(FLock);
  TSoundStream* s = FindStream(Stream);
  if (!s) return false;
  // The channel holds a bare pointer, so it must let go before the erase destroys the stream.
  Detach(*s, MonotonicMs());
  FStreams.erase(Stream);
  return true;
}

int TMixer::LengthMs(uint32_t Stream) {
  std::lock_guard<std::mutex> g(FLock);
  TSoundStream* s = FindStream(Stream);
  return s ? s->LengthMs() : 0;
}

int TMixer::PlayStream(int Channel, uint32_t Stream, bool Paused) {
  std::lock_guard<std::mutex> g(FLock);
  TSoundStream* s = FindStream(Stream);
  if (!s) return -1;
  const double now = MonotonicMs();
  int slot = -1;
  if (Channel == -1) {
    // The stream's own channel counts as free: playing again restarts it there.
    if (s->Channel >= 0) slot = s->Channel;
    for (int i = 0; slot < 0 && i < static_cast<int>(FChannels.size()); ++i)
      if (!FChannels[i].Stream) slot = i;
  } else if (Channel >= 0 && Channel < static_cast<int>(FChannels.size())) {
    slot = Channel;
  }
  if (slot < 0) return -1;
  // A stream sits on one channel at most, so it leaves its old one first; then whatever plays on
  // the wanted slot is halted. Nothing rewinds here: play goes on from the frozen position.
  Detach(*s, now);
  if (TSoundStream* other = FChannels[slot].Stream) Detach(*other, now);
  TChannel& c = FChannels[slot];
  c.Stream = s;
  c.Volume = 255;
  c.Paused = Paused;
  c.Serial = FNextSerial;
  // Runs from 1 to MaxSerial and back to 1, since 8388607 % 8388607 + 1 = 1; 0 is left to empty
  // channels.
  FNextSerial = FNextSerial % MaxSerial + 1;
  s->Channel = slot;
  if (!Paused) s->Start(now, Latency());
  return static_cast<int>((c.Serial << SlotBits) | static_cast<uint32_t>(slot));
}

bool TMixer::StopStream(uint32_t Stream) {
  std::lock_guard<std::mutex> g(FLock);
  TSoundStream* s = FindStream(Stream);
  if (!s) return false;
  Detach(*s, MonotonicMs());
  return true;
}

bool TMixer::SetTime(uint32_t Stream, int Ms) {
  std::lock_guard<std::mutex> g(FLock);
  TSoundStream* s = FindStream(Stream);
  if (!s || Ms < 0) return false;
  s->SetPosition(Ms, MonotonicMs(), Latency());
  return true;
}

int TMixer::GetTime(uint32_t Stream) {
  std::lock_guard<std::mutex> g(FLock);
  TSoundStream* s = FindStream(Stream);
  return s ? s->PositionMs(MonotonicMs()) : 0;
}

bool TMixer::SetPaused(int Channel, bool Paused) {
  std::lock_guard<std::mutex> g(FLock);
  TChannel* c = FindChannel(Channel);
  if (!c) return false;
  if (c->Paused != Paused) {
    const double now = MonotonicMs();
    if (Paused)
      c->Stream->Halt(now);
    else
      c->Stream->Start(now, Latency());
    c->Paused = Paused;
  }
  return true;
}

int TMixer::GetVolume(int Channel) {
  std::lock_guard<std::mutex> g(FLock);
  TChannel* c = FindChannel(Channel);
  return c ? c->Volume : 0;
}

bool TMixer::SetVolume(int Channel, int Volume) {
  std::lock_guard<std::mutex> g(FLock);
  TChannel* c = FindChannel(Channel);
  if (!c) return false;
  c->Volume = std::clamp(Volume, 0, 255);
  return true;
}

bool TMixer::SetLoopMode(int Channel, unsigned Mode) {
  if (Mode != LoopOff && Mode != LoopNormal) return false;
  std::lock_guard<std::mutex> g(FLock);
  TChannel* c = FindChannel(Channel);
  if (!c) return false;
  c->Stream->SetLoop(Mode == LoopNormal, MonotonicMs());
  return true;
}

}  // namespace soundlib
