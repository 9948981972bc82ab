#pragma once
// Where mixed audio goes: the waveOut device, or a silent sink that pulls
// the mix at the same real-time pace when no device can be opened.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace soundlib {

// Milliseconds on the high-resolution counter: the clock of every position.
double MonotonicMs();

// Fills Frames 16-bit stereo frames; called on the output's own thread.
using TRenderProc = std::function<void(int16_t* Out, int Frames)>;

class TOutput {
public:
  virtual ~TOutput();
  // How long audio mixed now waits behind what is already queued.
  virtual double LatencyMs() const = 0;
  // Ends the output thread; no render call runs after it returns.
  void Stop();

protected:
  bool StartThread();
  virtual void Run() = 0;
  HANDLE FStopEvent = nullptr;

private:
  static DWORD WINAPI ThreadProc(LPVOID Self);
  HANDLE FThread = nullptr;
};

class TWaveOutput : public TOutput {
public:
  // nullptr when no device accepts 16-bit stereo at Rate.
  static std::unique_ptr<TOutput> Open(int Rate, int BufferMs, TRenderProc Render);
  ~TWaveOutput() override;
  double LatencyMs() const override;

protected:
  void Run() override;

private:
  TWaveOutput() = default;
  HWAVEOUT FWave = nullptr;
  HANDLE FDoneEvent = nullptr;
  TRenderProc FRender;
  int FBlockFrames = 0;
  double FBlockMs = 0;
  std::vector<WAVEHDR> FHeaders;
  std::vector<std::vector<int16_t>> FBlocks;
  std::atomic<int> FQueued{0};
};

class TSilentOutput : public TOutput {
public:
  static std::unique_ptr<TOutput> Open(int Rate, TRenderProc Render);
  ~TSilentOutput() override;
  double LatencyMs() const override { return 0; }

protected:
  void Run() override;

private:
  TSilentOutput() = default;
  int FRate = 0;
  TRenderProc FRender;
};

}  // namespace soundlib
