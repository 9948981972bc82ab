/*
 * Runs one thread per output that pulls mixed frames through the render callback, either into
 * waveOut blocks or into a scratch buffer at real-time pace. Open fills in the whole object before
 * StartThread, because Run begins at once and reads its fields. Each derived destructor calls Stop
 * itself, so the thread is gone before the members it uses. MonotonicMs supplies the clock for the
 * silent pace and for stream positions.
 */
#include "soundlib/Output.h"

#include <mmsystem.h>

#include <algorithm>

namespace soundlib {

double MonotonicMs() {
  static const double PerMs = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / PerMs;
}

TOutput::~TOutput() {
  Stop();
  if (FStopEvent) CloseHandle(FStopEvent);
}

bool TOutput::StartThread() {
  // Manual reset, so the stop request stays set until the thread looks.
  FStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!FStopEvent) return false;
  FThread = CreateThread(nullptr, 0, &TOutput::ThreadProc, this, CREATE_SUSPENDED, nullptr);
  if (!FThread) return false;
  // The mix must keep up while a transition busy-waits on the GUI thread.
  SetThreadPriority(FThread, THREAD_PRIORITY_HIGHEST);
  ResumeThread(FThread);
  return true;
}

DWORD WINAPI TOutput::ThreadProc(LPVOID Self) {
  static_cast<TOutput*>(Self)->Run();
  return 0;
}

void TOutput::Stop() {
  // Lets derived and base destructors both call this; the second finds no thread.
  if (!FThread) return;
  SetEvent(FStopEvent);
  WaitForSingleObject(FThread, INFINITE);
  CloseHandle(FThread);
  FThread = nullptr;
}

// ---- waveOut ----

namespace {
constexpr int BlockMs = 20;
}

std::unique_ptr<TOutput> TWaveOutput::Open(int Rate, int BufferMs, TRenderProc Render) {
  auto out = std::unique_ptr<TWaveOutput>(new TWaveOutput);
  out->FRender = std::move(Render);
  out->FDoneEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!out->FDoneEvent) return nullptr;
  WAVEFORMATEX fmt = {};
  fmt.wFormatTag = WAVE_FORMAT_PCM;
  fmt.nChannels = 2;
  fmt.nSamplesPerSec = static_cast<DWORD>(Rate);
  fmt.wBitsPerSample = 16;
  fmt.nBlockAlign = 4;
  fmt.nAvgBytesPerSec = fmt.nSamplesPerSec * fmt.nBlockAlign;
  if (waveOutOpen(&out->FWave, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(out->FDoneEvent), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    out->FWave = nullptr;
    return nullptr;
  }
  out->FBlockFrames = std::max(1, Rate * BlockMs / 1000);
  // Taken from the rounded block: at 11025 Hz 220 frames last about 19.95 ms, not 20.
  out->FBlockMs = out->FBlockFrames * 1000.0 / Rate;
  // 200 ms gives 10 blocks; 10 ms would give 0 and is raised to 2, so one can play while the other
  // is filled.
  const int count = std::clamp(BufferMs / BlockMs, 2, 100);
  // Sized once: the driver holds pointers to queued headers, which a later resize could move.
  out->FHeaders.resize(count);
  out->FBlocks.resize(count);
  for (int i = 0; i < count; ++i) {
    out->FBlocks[i].assign(static_cast<size_t>(out->FBlockFrames) * 2, 0);
    WAVEHDR& h = out->FHeaders[i];
    h = {};
    h.lpData = reinterpret_cast<LPSTR>(out->FBlocks[i].data());
    h.dwBufferLength = static_cast<DWORD>(out->FBlockFrames * 4);
    if (waveOutPrepareHeader(out->FWave, &h, sizeof h) != MMSYSERR_NOERROR) return nullptr;
    // Marked done so that the thread's first pass fills and queues it.
    h.dwFlags |= WHDR_DONE;
  }
  if (!out->StartThread()) return nullptr;
  return out;
}

TWaveOutput::~TWaveOutput() {
  Stop();
  if (FWave) {
    // Reset takes back queued blocks first; unpreparing or closing fails while any are still
    // queued.
    waveOutReset(FWave);
    for (WAVEHDR& h : FHeaders)
      if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(FWave, &h, sizeof h);
    waveOutClose(FWave);
  }
  if (FDoneEvent) CloseHandle(FDoneEvent);
}

double TWaveOutput::LatencyMs() const { return FQueued.load() * FBlockMs; }

void TWaveOutput::Run() {
  HANDLE events[2] = {FStopEvent, FDoneEvent};
  for (;;) {
    int queued = 0;
    for (size_t i = 0; i < FHeaders.size(); ++i) {
      WAVEHDR& h = FHeaders[i];
      if (h.dwFlags & WHDR_DONE) {
        FRender(FBlocks[i].data(), FBlockFrames);
        h.dwFlags &= ~WHDR_DONE;
        if (waveOutWrite(FWave, &h, sizeof h) != MMSYSERR_NOERROR) {
          // A refused block counts as free again and is not part of the latency; the next pass
          // mixes new audio into it.
          h.dwFlags |= WHDR_DONE;
          continue;
        }
      }
      ++queued;
    }
    FQueued.store(queued);
    // The stop event comes first, so it wins when both are set; the timeout rechecks the blocks
    // without an event.
    if (WaitForMultipleObjects(2, events, FALSE, 100) == WAIT_OBJECT_0) return;
  }
}

// ---- silent ----

std::unique_ptr<TOutput> TSilentOutput::Open(int Rate, TRenderProc Render) {
  auto out = std::unique_ptr<TSilentOutput>(new TSilentOutput);
  out->FRate = Rate;
  out->FRender = std::move(Render);
  if (!out->StartThread()) return nullptr;
  return out;
}

TSilentOutput::~TSilentOutput() { Stop(); }

void TSilentOutput::Run() {
  // Pulls the mix as a device would, in real time, and drops it.
  const int block = std::max(1, FRate * BlockMs / 1000);
  std::vector<int16_t> scratch(static_cast<size_t>(block) * 2);
  const double start = MonotonicMs();
  int64_t rendered = 0;
  while (WaitForSingleObject(FStopEvent, 10) == WAIT_TIMEOUT) {
    // Measured from the start, so late wake-ups add no drift: 50 ms at 44100 Hz make 2205 frames
    // due, pulled as 882, 882 and 441.
    const int64_t due = static_cast<int64_t>((MonotonicMs() - start) * FRate / 1000.0);
    while (rendered < due) {
      const int n = static_cast<int>(std::min<int64_t>(block, due - rendered));
      FRender(scratch.data(), n);
      rendered += n;
    }
  }
}

}  // namespace soundlib
