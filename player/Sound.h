// Sound files played as streams of the sound library (fmod.dll, loaded at
// run time), with volume, loop, start and stop points, timed fades, an end
// notification and a sync-point notification. A sound's fade and watch
// threads only read and set its volume or read its position; everything else
// happens on the GUI thread, and the threads' results reach it through the
// sound's hidden window.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "soundlib/FSoundApi.h"
#include "vcl/Classes.h"


// The bound functions; all nullptr while no library is loaded.
extern TSoundFunctions FSound;
bool SoundLibraryLoaded();
// Tests put a stand-in library in place; UnloadSoundLibrary takes it away.
void UseSoundFunctions(const TSoundFunctions& Functions);

extern bool SoundInitialized;

class TSound;
// The current slide's first and second sound, owned through these variables.
extern TSound* ForeSound;
extern TSound* BackSound;

// Silent: no message box on failure.
bool LoadSoundLibrary(const std::string& Path, bool Silent);
void UnloadSoundLibrary();
void InitSound(int BufferMs);
// Frees ForeSound and BackSound, then closes the sound output.
void ShutdownSound();

constexpr unsigned WM_SOUNDENDED = WM_USER + 1;
constexpr unsigned WM_SOUNDSYNC = WM_USER + 3;

// The marker some shows put in front of their sound and picture files.
constexpr char SoundFileMarker[] = "QVLB Encrypted";
constexpr int SoundFileMarkerLength = 14;

// A fade's plan: Steps < 0 fades down, 0 jumps to the target at once.
struct TFadePlan {
  int16_t Steps = 0;
  uint32_t Interval = 0;  // ms between steps
  int Increment = 0;      // volume change per step
};
TFadePlan PlanFade(int32_t DurationMs, uint16_t CurrentVolume, uint16_t TargetVolume);

// The base of a sound's threads. Killing one (GUI thread) detaches its end
// event and requests a stop; when Kill returns the thread is inside no call
// on the sound and never makes one again, so the sound may be closed or
// freed right away. A thread frees itself when its loop ends.
class TSoundThread : public vcl::TThread {
  VCL_DECLARE_CLASS(TSoundThread)
 public:
  explicit TSoundThread(TSound* Sound);
  void Kill();

  TSound* FSound;  // not owned
  // Delivered on the GUI thread after the loop ends, unless killed.
  std::function<void(TSoundThread* Thread)> FEndEvent;

 protected:
  // Runs Call on the sound unless a stop was requested; answers whether it ran.
  template <class F>
  bool OnSound(F Call) {
    std::lock_guard<std::mutex> g(FGate->Lock);
    if (FGate->Stopped) return false;
    Call();
    return true;
  }
  bool StopRequested();
  // Sleeps Ms unless a stop comes first; answers False when stopped.
  bool Wait(uint32_t Ms);
  void DoTerminate() override;

 private:
  struct TGate {
    std::mutex Lock;
    bool Stopped = false;
    HANDLE Wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~TGate() { CloseHandle(Wake); }
  };
  // Shared with Kill, which may still be unlocking it when the thread has
  // already freed itself.
  std::shared_ptr<TGate> FGate;
};

class TFadeThread : public TSoundThread {
  VCL_DECLARE_CLASS(TFadeThread)
 public:
  TFadeThread(TSound* Sound, int32_t Duration, uint16_t TargetVolume, uint16_t CurrentVolume);

  int32_t FDuration;  // ms; 0 or less jumps
  uint16_t FTargetVolume;
  int16_t FSteps = 0;
  uint16_t FCurrentVolume;
  uint32_t FInterval = 0;
  int16_t FNextVolume = 0;

 protected:
  void Execute() override;
};

class TSyncThread : public TSoundThread {
  VCL_DECLARE_CLASS(TSyncThread)
 public:
  TSyncThread(TSound* Sound, int32_t TargetPos);

  int32_t FTargetPos;

 protected:
  void Execute() override;
};

// The end watch: a sync watch aimed at the end position.
class TEndThread : public TSyncThread {
  VCL_DECLARE_CLASS(TEndThread)
 public:
  using TSyncThread::TSyncThread;
};

class TSound : public vcl::TObject {
  VCL_DECLARE_CLASS(TSound)
 public:
  TSound(const std::string& FileName, uint8_t SoundKind);
  ~TSound() override;
  TSound(const TSound&) = delete;
  TSound& operator=(const TSound&) = delete;

  // Opens the file as a stream; afterwards FEndPos holds its length in ms.
  // A missing or unreadable file, or one the library cannot open, answers False.
  bool Open();
  // Answers whether a channel started. A StopMs after StartMs and before the
  // end lowers the end position.
  bool Play(uint16_t Volume, int32_t StartMs, bool StartPaused, int32_t StopMs);
  // Ends the channel and the threads; the stream stays open.
  void Stop();
  // Stops and closes the stream; unless Silent, OnSoundEnd runs before this
  // returns. A sound that was already closed reports nothing again.
  void Close(bool Silent);
  void Pause();
  void Resume();
  uint16_t GetVolume();
  // -1 when no stream is open.
  int32_t GetPosition();
  // Volume 0 closes the sound (not silently) when called on the GUI thread.
  void SetVolume(uint16_t Volume);
  void SetVolumeUnlessFading(uint16_t Volume);
  void SetLoop(bool Loop);
  void Fade(int32_t Ms, uint16_t TargetVolume);
  void FadeUp(int32_t Ms, uint16_t TargetVolume) { Fade(Ms, TargetVolume); }
  void FadeDown(int32_t Ms, uint16_t TargetVolume) { Fade(Ms, TargetVolume); }
  void StartEndWatch();
  // OnSync runs when the position reaches SyncMs (one at or past the end
  // counts as reached at the end); without an event only the running watch
  // is cancelled. Answers the ms until the sync point.
  int32_t SetSync(int32_t SyncMs, vcl::TNotifyEvent OnSync);
  void KillFadeThread();
  void KillSyncThread();
  void KillEndThread();

  bool IsOpen() const { return FStream.load() != nullptr; }
  bool Fading() const { return FFadeThread != nullptr; }
  HWND WindowHandle() const { return FWindowHandle; }

  TFadeThread* FFadeThread = nullptr;
  TEndThread* FEndThread = nullptr;
  TSyncThread* FSyncThread = nullptr;
  std::atomic<HFSOUNDSTREAM> FStream{nullptr};
  std::atomic<uint16_t> FVolume{0};
  int32_t FStartPos = 0;
  std::atomic<int32_t> FChannel{-1};
  bool FPlaying = false;
  bool FLoop = false;
  std::string FFileName;
  // One-shot: cleared when delivered and on every close.
  vcl::TNotifyEvent OnSoundEnd;
  vcl::TNotifyEvent OnSync;
  int32_t FEndPos = 0;
  uint8_t FSoundKind;
  HWND FWindowHandle = nullptr;

 private:
  // A WM_SOUNDSYNC is on its way with FSyncEvent; a cancel or a close drops it.
  bool FSyncPosted = false;
  vcl::TNotifyEvent FSyncEvent;

  // A stream is open and the library is there to take calls on it.
  bool Live() const;
  void PostSync(vcl::TNotifyEvent Event);
  void FadeThreadTerminated(TSoundThread* Thread);
  void WatchThreadTerminated(TSoundThread* Thread);
  void WndProc(vcl::TMessage& Message);
};
