#pragma once
// The state of an initialised library: open streams, the software channels
// that play them, and the mix that the output pulls. Every method locks, so
// any thread may call; the output thread only calls Render.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "soundlib/Output.h"
#include "soundlib/SoundStream.h"

namespace soundlib {

class TMixer {
public:
  TMixer(int Rate, int Channels);
  ~TMixer();
  TMixer(const TMixer&) = delete;
  TMixer& operator=(const TMixer&) = delete;

  // The output is started after the mixer exists and stopped before it goes.
  void SetOutput(std::unique_ptr<TOutput> Output);
  void StopOutput();
  void Render(int16_t* Out, int Frames);

  // Streams are numbered from 1 and never reused; 0 = failure.
  uint32_t OpenStream(const char* FileName, unsigned Mode, int Offset, int Length);
  bool CloseStream(uint32_t Stream);
  int LengthMs(uint32_t Stream);
  // Answers the channel handle, -1 on failure. Channel -1 takes any free one.
  int PlayStream(int Channel, uint32_t Stream, bool Paused);
  bool StopStream(uint32_t Stream);
  bool SetTime(uint32_t Stream, int Ms);
  int GetTime(uint32_t Stream);

  bool SetPaused(int Channel, bool Paused);
  int GetVolume(int Channel);
  bool SetVolume(int Channel, int Volume);
  bool SetLoopMode(int Channel, unsigned Mode);

private:
  struct TChannel {
    TSoundStream* Stream = nullptr;
    int Volume = 255;
    bool Paused = false;
    uint32_t Serial = 0;
  };

  TSoundStream* FindStream(uint32_t Stream);
  TChannel* FindChannel(int Handle);
  void Detach(TSoundStream& S, double Now);
  double Latency() const;

  std::mutex FLock;
  int FRate;
  std::vector<TChannel> FChannels;
  std::map<uint32_t, std::unique_ptr<TSoundStream>> FStreams;
  uint32_t FNextStream = 1;
  uint32_t FNextSerial = 1;
  std::unique_ptr<TOutput> FOutput;
  std::vector<int32_t> FAcc;
};

}  // namespace soundlib
