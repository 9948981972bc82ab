/*
 * Resamples a decoder to the output rate and keeps a playing position beside it. The position
 * comes from the clock, as FBasePos plus the time since FBaseClock, while the audio runs through
 * Fill, which buffers frames, and MixInto, which interpolates between them. SetPosition moves both
 * together. There is no lock here; TMixer holds its own around calls on the streams it has stored.
 */
#include "soundlib/SoundStream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace soundlib {

namespace {
constexpr int BufferFrames = 2048;
}

TSoundStream::TSoundStream(std::unique_ptr<TDecoder> Decoder, bool Loop, int OutputRate)
    : FDecoder(std::move(Decoder)), FLoop(Loop) {
  const int64_t ms = FDecoder->TotalFrames() * 1000 / FDecoder->Rate();
  FLengthMs = static_cast<int>(std::min<int64_t>(ms, INT_MAX));
  // Source frames per output frame in 32.32 fixed point: 22050 Hz into 44100 Hz gives 0x80000000,
  // one half.
  FStep = (static_cast<uint64_t>(FDecoder->Rate()) << 32) / static_cast<uint64_t>(OutputRate);
  FBuf.resize(static_cast<size_t>(BufferFrames) * FDecoder->Channels());
}

double TSoundStream::RawPosition(double Now) const {
  double p = FBasePos;
  // Start puts FBaseClock ahead by the latency, so the position stands still until the audio
  // queued before it has played.
  if (FRunning && Now > FBaseClock) p += Now - FBaseClock;
  if (FLoop && FLengthMs > 0) return std::fmod(p, static_cast<double>(FLengthMs));
  return std::min(p, static_cast<double>(FLengthMs));
}

int TSoundStream::PositionMs(double Now) const { return static_cast<int>(RawPosition(Now)); }

void TSoundStream::Start(double Now, double Latency) {
  if (FRunning) return;
  FBaseClock = Now + Latency;
  FRunning = true;
}

void TSoundStream::Halt(double Now) {
  if (!FRunning) return;
  FBasePos = RawPosition(Now);
  FRunning = false;
}

void TSoundStream::SetPosition(int Ms, double Now, double Latency) {
  Ms = std::clamp(Ms, 0, FLengthMs);
  FBasePos = Ms;
  FBaseClock = Now + (FRunning ? Latency : 0);
  FDecoder->Seek(static_cast<int64_t>(Ms) * FDecoder->Rate() / 1000);
  FBufLen = FBufPos = 0;
  FFrac = 0;
  FDecoderEnded = false;
}

void TSoundStream::SetLoop(bool Loop, double Now) {
  if (Loop == FLoop) return;
  // Must be read under the old mode: 7500 ms into a 3000 ms loop it is 1500, but with looping
  // already off it would be 3000.
  const double p = RawPosition(Now);
  FBasePos = p;
  if (FRunning) FBaseClock = std::max(Now, FBaseClock);
  FLoop = Loop;
  // A stream whose decoder ran out starts over from the top once it loops.
  if (Loop) FDecoderEnded = false;
}

bool TSoundStream::Fill(int Need) {
  if (FBufLen - FBufPos >= Need) return true;
  const int ch = FDecoder->Channels();
  // Downsampling can step past the buffered frames; those are skipped.
  int keep = FBufLen - FBufPos;
  int skip = 0;
  if (keep > 0)
    std::memmove(FBuf.data(), FBuf.data() + FBufPos * ch, static_cast<size_t>(keep) * ch * sizeof(int16_t));
  else {
    // With 2048 frames buffered and FBufPos at 2050, keep is -2 and the first 2 new frames are
    // passed over.
    skip = -keep;
    keep = 0;
  }
  FBufLen = keep;
  FBufPos = 0;
  // Two tries: the second one after rewinding a looping stream.
  for (int attempt = 0; attempt < 2 && FBufLen < skip + Need && !FDecoderEnded; ++attempt) {
    while (FBufLen < BufferFrames) {
      const int got = FDecoder->Read(FBuf.data() + FBufLen * ch, BufferFrames - FBufLen);
      if (got <= 0) break;
      FBufLen += got;
    }
    if (FBufLen >= skip + Need) break;
    if (!FLoop) {
      FDecoderEnded = true;
      break;
    }
    // The top is appended after the kept last frames, so interpolation runs across the loop point.
    FDecoder->Seek(0);
  }
  FBufPos = std::min(skip, FBufLen);
  return FBufLen - FBufPos >= Need;
}

void TSoundStream::MixInto(int32_t* Acc, int Frames, int Volume) {
  const int ch = FDecoder->Channels();
  for (int i = 0; i < Frames; ++i) {
    int l0, r0, l1, r1;
    if (Fill(2)) {
      const int16_t* s = FBuf.data() + FBufPos * ch;
      l0 = s[0];
      r0 = s[ch - 1];
      l1 = s[ch];
      r1 = s[2 * ch - 1];
    } else if (FBufPos < FBufLen) {
      const int16_t* s = FBuf.data() + FBufPos * ch;
      l0 = l1 = s[0];
      r0 = r1 = s[ch - 1];
    } else {
      return;  // ended: silence
    }
    // Halfway between 100 and 200, FFrac is 0x80000000, f is 32768 and the result is 150.
    const int64_t f = FFrac >> 16;
    const int l = l0 + static_cast<int>(((l1 - l0) * f) >> 16);
    const int r = r0 + static_cast<int>(((r1 - r0) * f) >> 16);
    Acc[2 * i] += l * Volume;
    Acc[2 * i + 1] += r * Volume;
    const uint64_t next = static_cast<uint64_t>(FFrac) + FStep;
    FBufPos += static_cast<int>(next >> 32);
    FFrac = static_cast<uint32_t>(next);
  }
}

}  // namespace soundlib
