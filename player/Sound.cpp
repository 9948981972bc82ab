/*
 * Plays sound files through a table of library functions and reports when a sound ends or reaches
 * a chosen position. A TSound holds one stream, its channel, a hidden window and up to three
 * threads: one steps the volume, two poll the position. The threads call the sound only under a
 * shared lock, and their end events run on the GUI thread, where they close the sound or post its
 * sync notification. The library must be loaded before a sound can open, and sounds must be freed
 * before the output is closed.
 */
#include "Sound.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "vcl/SysUtils.h"
#include "vcl/System.h"

using namespace vcl;

TSoundFunctions FSound;
bool SoundInitialized = false;
TSound* ForeSound = nullptr;
TSound* BackSound = nullptr;

namespace {

HMODULE GLibrary = nullptr;
bool GStandIn = false;
// The library's start-up must not change the program's floating-point mode;
// it is put back once more when the library goes.
uint16_t GSavedCW = 0;

// The Mode pair is passed when a stream is opened, the LoopMode pair when looping changes on a
// channel that already exists.
constexpr unsigned ModeNoLoop = 0x130;
constexpr unsigned ModeLoop = 0x132;
constexpr unsigned LoopModeOff = 1;
constexpr unsigned LoopModeNormal = 2;
// Serves both as the polling interval and as the distance at which a watch stops polling and
// sleeps out the rest.
constexpr uint32_t WatchPollMs = 50;

bool OnGuiThread() { return GetCurrentThreadId() == MainThreadID; }


bool BindAll() { return BindSoundFunctions(GLibrary, FSound); }

}  // namespace

// Library --------------------------------------------------------------------

bool SoundLibraryLoaded() { return GLibrary != nullptr || GStandIn; }

void UseSoundFunctions(const TSoundFunctions& Functions) {
  // Must come first: unloading clears both the table and the flag set below.
  UnloadSoundLibrary();
  FSound = Functions;
  GStandIn = true;
}

bool LoadSoundLibrary(const std::string& Path, bool Silent) {
  UnloadSoundLibrary();
  GSavedCW = Get8087CW();
  GLibrary = LoadLibraryA(Path.c_str());
  Set8087CW(GSavedCW);
  if (GLibrary && !BindAll()) {
    FreeLibrary(GLibrary);
    GLibrary = nullptr;
  }
  if (!GLibrary) {
    // Binding may have filled part of the table before it failed, and those pointers would lead
    // into the library just freed.
    FSound = TSoundFunctions{};
    if (!Silent) MessageBoxA(nullptr, ("Unable to load " + Path).c_str(), "Fatal Error", MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

void UnloadSoundLibrary() {
  if (GLibrary) {
    FreeLibrary(GLibrary);
    GLibrary = nullptr;
    Set8087CW(GSavedCW);
  }
  GStandIn = false;
  FSound = TSoundFunctions{};
}

void InitSound(int BufferMs) {
  // Without a library the table holds null pointers. A failed Init leaves the flag false, so a
  // later call tries again.
  if (!SoundLibraryLoaded() || SoundInitialized) return;
  FSound.SetBufferSize(BufferMs);
  FSound.SetOutput(1);
  SoundInitialized = FSound.Init(44100, 2, 1) != 0;
}

void ShutdownSound() {
  // The sounds go before the output closes, because their destructors still stop and close streams
  // through the library.
  delete ForeSound;
  ForeSound = nullptr;
  delete BackSound;
  BackSound = nullptr;
  if (SoundLibraryLoaded()) {
    try {
      FSound.Close();
    } catch (...) {
      SoundInitialized = false;
      throw;
    }
    SoundInitialized = false;
  }
}

// Fades ------------------------------------------------------------------------

TFadePlan PlanFade(int32_t DurationMs, uint16_t CurrentVolume, uint16_t TargetVolume) {
  TFadePlan plan;
  if (DurationMs <= 0) return plan;
  const bool down = CurrentVolume > TargetVolume;
  const int diff = down ? CurrentVolume - TargetVolume : TargetVolume - CurrentVolume;
  // No difference, or fewer milliseconds than volume units: a jump.
  if (diff == 0) return plan;
  // At least one volume unit per step. For 4 to 100 in 1000 ms, diff is 96 and steps is 1000 / 96
  // = 10, which gives an interval of 100 ms and an increment of 9.6 rounded to 10. For 10 to 200
  // in 100 ms the quotient is 0, so the volume jumps.
  int steps = DurationMs / diff;
  if (steps > diff) steps = diff;
  if (steps == 0) return plan;
  plan.Steps = static_cast<int16_t>(down ? -steps : steps);
  plan.Interval = static_cast<uint32_t>(DurationMs / steps);
  // The sign comes from Steps, which is negative for a fade down. Rounding can make the steps miss
  // the target, so TFadeThread::Execute clamps the last one.
  plan.Increment = static_cast<int>(Round(static_cast<long double>(diff) / plan.Steps));
  if (plan.Increment == 0) plan.Increment = down ? -1 : 1;
  return plan;
}

// Threads ------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS(TSoundThread, TObject)
VCL_IMPLEMENT_CLASS(TFadeThread, TSoundThread)
VCL_IMPLEMENT_CLASS(TSyncThread, TSoundThread)
VCL_IMPLEMENT_CLASS(TEndThread, TSyncThread)

TSoundThread::TSoundThread(TSound* Sound) : FSound(Sound), FGate(std::make_shared<TGate>()) {
  // Set before the thread runs: one killed before it starts must still go.
  FreeOnTerminate = true;
}

void TSoundThread::Kill() {
  // This copy keeps the mutex alive until the guard has unlocked it, even if the thread frees
  // itself and its own reference meanwhile.
  std::shared_ptr<TGate> gate = FGate;
  std::lock_guard<std::mutex> g(gate->Lock);
  // Under the lock: once the thread sees the stop it may free itself.
  FEndEvent = nullptr;
  Terminate();
  gate->Stopped = true;
  // The event is manual-reset and stays signalled, so a Wait that begins after this returns at
  // once.
  SetEvent(gate->Wake);
}

bool TSoundThread::StopRequested() {
  std::lock_guard<std::mutex> g(FGate->Lock);
  return FGate->Stopped;
}

bool TSoundThread::Wait(uint32_t Ms) {
  if (Ms > 0) WaitForSingleObject(FGate->Wake, Ms);
  return !StopRequested();
}

void TSoundThread::DoTerminate() {
  // Spares a killed thread the trip to the GUI thread. A Kill that lands after this check is
  // caught by the FEndEvent test below.
  if (StopRequested()) return;
  // The event is read on the GUI thread, where Kill clears it.
  Synchronize([this] {
    if (!FEndEvent) return;
    auto event = std::move(FEndEvent);
    FEndEvent = nullptr;
    try {
      event(this);
    } catch (...) {
      if (ApplicationHandleException) ApplicationHandleException(this);
    }
  });
}

TFadeThread::TFadeThread(TSound* Sound, int32_t Duration, uint16_t TargetVolume, uint16_t CurrentVolume)
    : TSoundThread(Sound), FDuration(Duration), FTargetVolume(TargetVolume), FCurrentVolume(CurrentVolume) {}

// Sets the first step at once, then one per interval. From 255 to 0 in 1000 ms the plan is 3 steps
// of -85, 333 ms apart: 170, 85, 0. Every return, the jump included, leads to DoTerminate, which
// delivers the end event unless the thread was killed.
void TFadeThread::Execute() {
  const TFadePlan plan = PlanFade(FDuration, FCurrentVolume, FTargetVolume);
  FSteps = plan.Steps;
  FInterval = plan.Interval;
  const uint16_t target = FTargetVolume;
  if (FSteps == 0) {
    OnSound([&] { FSound->SetVolume(target); });
    return;
  }
  const bool down = FSteps < 0;
  for (;;) {
    uint16_t current = target;
    // Reads the volume anew for each step, so a change made from outside during the fade is
    // carried on from, not overwritten by a precomputed value.
    if (!OnSound([&] { current = FSound->GetVolume(); })) return;
    FCurrentVolume = current;
    // Kept as int because the sum may fall below 0 or pass the target before it is clamped.
    int next = current + plan.Increment;
    const bool done = down ? next <= target : next >= target;
    if (done) next = target;
    FNextVolume = static_cast<int16_t>(next);
    if (!OnSound([&] { FSound->SetVolume(static_cast<uint16_t>(next)); })) return;
    if (done || !Wait(FInterval)) return;
  }
}

TSyncThread::TSyncThread(TSound* Sound, int32_t TargetPos) : TSoundThread(Sound), FTargetPos(TargetPos) {}

void TSyncThread::Execute() {
  int32_t last = -1;
  for (;;) {
    // Stays -1 while no position can be read; the watch then keeps polling instead of taking the
    // point as reached.
    int32_t pos = -1;
    if (!OnSound([&] { pos = FSound->GetPosition(); })) return;
    if (pos >= 0) {
      // A looping sound that went round has passed every point up to its end.
      if (pos < last) return;
      last = pos;
      const int32_t left = FTargetPos - pos;
      if (left <= 0) return;
      // Close to the target it sleeps just the remainder: with target 1030 and position 1000 it
      // waits 30 ms and ends. The result of Wait is not needed, since DoTerminate checks for a
      // stop itself.
      if (left <= static_cast<int32_t>(WatchPollMs)) {
        Wait(static_cast<uint32_t>(left));
        return;
      }
    }
    if (!Wait(WatchPollMs)) return;
  }
}

// TSound ----------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS(TSound, TObject)

TSound::TSound(const std::string& FileName, uint8_t SoundKind) : FFileName(FileName), FSoundKind(SoundKind) {
  FWindowHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
}

TSound::~TSound() {
  // The window goes first, so a sync message still in its queue cannot reach the sound while it is
  // being destroyed.
  DeallocateHWnd(FWindowHandle);
  FWindowHandle = nullptr;
  try {
    Close(true);
  } catch (...) {
  }
}

bool TSound::Live() const { return IsOpen() && SoundLibraryLoaded(); }

bool TSound::Open() {
  if (!SoundLibraryLoaded() || !FileExists(FFileName)) return false;
  if (IsOpen()) return true;
  // Set before opening, as it applies to streams opened afterwards.
  FSound.Stream_SetBufferSize(1500);
  const unsigned mode = FLoop ? ModeLoop : ModeNoLoop;
  // Offset and length 0 make the library play the whole file; only a file that begins with the
  // marker is opened from behind it.
  int offset = 0;
  int length = 0;
  try {
    TFileStream f(FFileName, fmOpenRead | fmShareDenyNone);
    char head[SoundFileMarkerLength];
    // A file shorter than the marker cannot be played.
    f.ReadBuffer(head, SoundFileMarkerLength);
    if (std::memcmp(head, SoundFileMarker, SoundFileMarkerLength) == 0) {
      offset = SoundFileMarkerLength;
      const int64_t rest = f.Size() - SoundFileMarkerLength + 1;
      length = static_cast<int>(rest > INT_MAX ? INT_MAX : rest);
    }
  } catch (const std::exception&) {
    return false;
  }
  FStream = FSound.Stream_Open(FFileName.c_str(), mode, offset, length);
  if (!IsOpen()) return false;
  FEndPos = FSound.Stream_GetLengthMs(FStream);
  return true;
}

bool TSound::Play(uint16_t Volume, int32_t StartMs, bool StartPaused, int32_t StopMs) {
  FStartPos = StartMs;
  if (FPlaying) Stop();
  if (!IsOpen()) Open();
  bool result = false;
  if (Live()) {
    try {
      // The channel starts paused, so volume and position are in place before anything is heard.
      const int channel = FSound.Stream_PlayEx(-1, FStream, nullptr, 1);
      FChannel = channel;
      FPlaying = channel != -1;
      // Taken before the volume is set: a start at volume 0 closes the sound again and still
      // answers true.
      result = FPlaying;
      if (FPlaying) {
        SetVolumeUnlessFading(Volume);
        // Volume 0 has closed the sound already.
        if (Live()) FSound.Stream_SetTime(FStream, StartMs);
        if (!StartPaused) Resume();
      }
    } catch (...) {
      FPlaying = false;
      FChannel = -1;
      result = false;
    }
  }
  // With start 2000, stop 8000 and length 10000 the end becomes 8000. A stop of 0, or one past the
  // end, changes nothing. This must precede StartEndWatch, which hands the value to the thread.
  if (StartMs < StopMs && StopMs < FEndPos) FEndPos = StopMs;
  if (FPlaying) StartEndWatch();
  return result;
}

void TSound::Stop() {
  // The threads go first so that none calls into the stream while it is stopped, and so that a
  // deliberate stop is not taken for a natural end.
  KillEndThread();
  KillSyncThread();
  KillFadeThread();
  if (FPlaying && Live()) {
    try {
      FSound.Stream_Stop(FStream);
    } catch (...) {
      FChannel = -1;
      FPlaying = false;
      throw;
    }
    FChannel = -1;
  }
  FPlaying = false;
}

void TSound::Close(bool Silent) {
  SetLoop(false);
  const bool wasOpen = IsOpen();
  // The threads go even when no stream is open: a fade may run on a closed
  // sound, and it must be out of every call before the sound is freed.
  Stop();
  if (wasOpen && SoundLibraryLoaded()) FSound.Stream_Close(FStream);
  // Cleared before the end is reported, so an OnSoundEnd handler that calls Close again finds the
  // sound closed and causes no second report.
  FStream = nullptr;
  FSyncPosted = false;
  // Only the close that ends the sound reports it.
  if (!Silent && wasOpen && FWindowHandle)
    SendMessageA(FWindowHandle, WM_SOUNDENDED, reinterpret_cast<WPARAM>(this), 0);
  // Cleared only after the message, whose handler reads OnSoundEnd. Members are still written
  // here, so that handler must not delete the sound.
  OnSoundEnd = nullptr;
  OnSync = nullptr;
}

void TSound::Pause() {
  if (Live()) FSound.SetPaused(FChannel, 1);
}

void TSound::Resume() {
  if (Live()) FSound.SetPaused(FChannel, 0);
}

uint16_t TSound::GetVolume() {
  // A stopped sound has no channel to ask.
  if (!Live() || FChannel < 0) return FVolume;
  try {
    return static_cast<uint16_t>(FSound.GetVolume(FChannel));
  } catch (...) {
    return FVolume;
  }
}

int32_t TSound::GetPosition() {
  if (!Live()) return -1;
  try {
    return FSound.Stream_GetTime(FStream);
  } catch (...) {
    return -1;
  }
}

void TSound::SetVolume(uint16_t Volume) {
  if (Live()) FSound.SetVolume(FChannel, Volume);
  FVolume = Volume;
  // A fade thread only sets the volume; its end event closes the sound.
  if (Volume == 0 && OnGuiThread()) Close(false);
}

void TSound::SetVolumeUnlessFading(uint16_t Volume) {
  if (!FFadeThread) SetVolume(Volume);
}

// Without a channel only the flag changes; Open later picks the stream mode from it.
void TSound::SetLoop(bool Loop) {
  if (Loop == FLoop) return;
  if (FChannel >= 0 && Live()) FSound.SetLoopMode(FChannel, Loop ? LoopModeNormal : LoopModeOff);
  FLoop = Loop;
}

void TSound::Fade(int32_t Ms, uint16_t TargetVolume) {
  // Killed before GetVolume is read below, so the new fade starts from the level the old one
  // reached.
  KillFadeThread();
  auto* t = new TFadeThread(this, Ms, TargetVolume, GetVolume());
  t->FEndEvent = [this](TSoundThread* th) { FadeThreadTerminated(th); };
  FFadeThread = t;
  // Started last: a short fade could otherwise end before its end event is set.
  t->Resume();
}

void TSound::StartEndWatch() {
  KillEndThread();
  // The thread copies the end position, so a later change of FEndPos needs a new watch.
  auto* t = new TEndThread(this, FEndPos);
  t->FEndEvent = [this](TSoundThread* th) { WatchThreadTerminated(th); };
  FEndThread = t;
  t->Resume();
}

int32_t TSound::SetSync(int32_t SyncMs, TNotifyEvent Sync) {
  KillSyncThread();
  FSyncPosted = false;
  OnSync = std::move(Sync);
  if (OnSync) {
    // A point at or past the end is met by the end itself, also when the
    // sound loops and its position never gets there.
    const int32_t target = (FEndPos > 0 && SyncMs > FEndPos) ? FEndPos : SyncMs;
    auto* t = new TSyncThread(this, target);
    t->FEndEvent = [this](TSoundThread* th) { WatchThreadTerminated(th); };
    FSyncThread = t;
    t->Resume();
  }
  // A position before the start point, including -1 for a closed sound, counts from the start.
  // With start 3000 and sync 8000 the answer is 5000; at position 4500 it is 3500. A point already
  // passed gives a negative number.
  const int32_t pos = GetPosition();
  return pos < FStartPos ? SyncMs - FStartPos : SyncMs - pos;
}

void TSound::KillFadeThread() {
  if (!FFadeThread) return;
  FFadeThread->Kill();
  // Only the reference is dropped; the thread frees itself and must not be touched after Kill.
  FFadeThread = nullptr;
}

void TSound::KillSyncThread() {
  if (!FSyncThread) return;
  FSyncThread->Kill();
  FSyncThread = nullptr;
}

void TSound::KillEndThread() {
  if (!FEndThread) return;
  FEndThread->Kill();
  FEndThread = nullptr;
}

void TSound::FadeThreadTerminated(TSoundThread*) {
  // Cleared first, so that the Close below does not try to kill a thread that has already
  // finished.
  FFadeThread = nullptr;
  if (GetVolume() == 0) {
    SetLoop(false);
    Close(false);
  }
}

void TSound::PostSync(TNotifyEvent Event) {
  // The event is held apart from OnSync, which a Close clears. Posting lets the current handler
  // finish before the event runs.
  FSyncEvent = std::move(Event);
  FSyncPosted = true;
  PostMessageA(FWindowHandle, WM_SOUNDSYNC, reinterpret_cast<WPARAM>(this), 0);
}

void TSound::WatchThreadTerminated(TSoundThread* Thread) {
  if (Thread->InheritsFrom(TEndThread::StaticClassInfo())) {
    FEndThread = nullptr;
    // Every sync point lies at or before the end: reaching the end reaches it.
    const bool syncDue = FSyncThread != nullptr || FSyncPosted;
    // Picked up before Close, which clears OnSync and the posted flag. If the sync was already
    // delivered, syncDue is false and it is not repeated.
    TNotifyEvent sync = FSyncPosted ? FSyncEvent : OnSync;
    KillSyncThread();
    if (!FLoop) Close(false);
    // Posted after Close, which would otherwise drop it; OnSoundEnd therefore runs before the sync
    // event.
    if (syncDue && sync) PostSync(std::move(sync));
  } else {
    FSyncThread = nullptr;
    PostSync(OnSync);
  }
}

void TSound::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SOUNDENDED: {
      auto* s = reinterpret_cast<TSound*>(Message.WParam);
      if (s != this) return;
      TNotifyEvent event = std::move(OnSoundEnd);
      OnSoundEnd = nullptr;
      if (event) event(this);
      return;
    }
    case WM_SOUNDSYNC: {
      auto* s = reinterpret_cast<TSound*>(Message.WParam);
      // A sync cancelled or closed away after it was posted is not delivered.
      if (s != this || !FSyncPosted) return;
      // Flag and event are cleared before the call, so the handler can set a new sync point
      // without it being wiped afterwards.
      FSyncPosted = false;
      TNotifyEvent event = std::move(FSyncEvent);
      FSyncEvent = nullptr;
      if (event) event(this);
      return;
    }
    default:
      DefaultWndHandler(FWindowHandle, Message);
  }
}
