#include "SoundSchedule.h"

#include <algorithm>

#include "player/SlideRender.h"
#include "player/TransitionUnit.h"
#include "vcl/SysUtils.h"
#include "zip/ZipMaster.h"

using namespace vcl;

namespace {

constexpr uint16_t FadeUpStartVolume = 4;
constexpr uint16_t FadeDownStartVolume = 255;
// What a sync rule waits when its channel holds no sound.
constexpr int32_t SyncWithoutSoundMs = 1500;
// What the replay counts for a slide that waits for the Enter key.
constexpr int64_t EnterPressedMs = 5000;

uint16_t ClampVolume(uint16_t V) { return std::min<uint16_t>(V, 255); }

bool WaitsForEnd(TSlideDurationType Rule, uint8_t Kind) {
  return (Kind == 0 && Rule == sdForeSoundEnded) || (Kind == 1 && Rule == sdBackSoundEnded);
}

bool WaitsForSync(TSlideDurationType Rule, uint8_t Kind) {
  return (Kind == 0 && Rule == sdForeSoundSync) || (Kind == 1 && Rule == sdBackSoundSync);
}

// The slide as it plays: the show's own slide with the style sheet applied.
std::unique_ptr<TSlide> PlayedSlide(const TSlideShow& Show, int Index) {
  std::unique_ptr<TSlide> w = TSlide::CreateWorkCopy();
  w->ApplyStyleSheet(Show.Slides(Index), Show.FStyleSheet.get(), false);
  return w;
}

}  // namespace

// Presenting a slide ------------------------------------------------------------

bool ManageSound(const TSoundScheduleHost& Host, TSlide* Slide) {
  // A fore sound that fails to start does not keep the back sound from it.
  const bool fore = ManageSoundChannel(Host, ForeSound, Slide, Slide->FForeSound.get());
  const bool back = ManageSoundChannel(Host, BackSound, Slide, Slide->FBackSound.get());
  return fore && back;
}

bool ManageSoundChannel(const TSoundScheduleHost& Host, TSound*& Channel, TSlide* Slide, TSlideSound* SlideSound) {
  const TSlideSound& ss = *SlideSound;
  bool result = true;
  if (ss.Play_Sound) {
    if (Channel) {
      Channel->Close(false);
      delete Channel;
      Channel = nullptr;
    }
    if (Host.ZipMaster) ExtractSoundFile(Host.ZipMaster, ss);
    Channel = new TSound(ss.FFileName, ss.FSoundKind);
    // A sound whose end the slide waits for never loops.
    Channel->SetLoop(ss.Loop && !WaitsForEnd(Slide->Duration, Channel->FSoundKind));
    uint16_t volume = ClampVolume(ss.Volume);
    if (ss.FadeOption == foFadeUp) volume = FadeUpStartVolume;
    else if (ss.FadeOption == foFadeDown) volume = FadeDownStartVolume;
    Channel->OnSoundEnd = SoundEndedEvent(Host);
    if (!Channel->Play(volume, ss.StartPoint, false, ss.StopPoint)) {
      delete Channel;
      Channel = nullptr;
      result = false;
    }
  } else if (Channel) {
    // A sound from an earlier slide goes on, looping only while every slide
    // since asks for it.
    const bool wasLooping = Channel->FLoop;
    Channel->SetLoop(wasLooping && ss.Loop && !WaitsForEnd(Slide->Duration, Channel->FSoundKind));
    // A looping sound's end watch stops at its first wrap; without the loop
    // the end must be watched again, or a slide waiting for it never ends.
    if (wasLooping && !Channel->FLoop && Channel->FPlaying && Channel->IsOpen()) Channel->StartEndWatch();
  }
  if (Channel) {
    switch (ss.FadeOption) {
      case foFadeUp:
        Channel->FadeUp(ss.FadeTime, ClampVolume(ss.Volume));
        break;
      case foFadeDown:
        Channel->FadeDown(ss.FadeTime, ClampVolume(ss.Volume));
        break;
      default:
        Channel->SetVolumeUnlessFading(ClampVolume(ss.Volume));
        break;
    }
  }
  return result;
}

void ExtractSoundFile(TZipMaster* ZipMaster, const TSlideSound& SlideSound) {
  if (!ZipMaster || !SlideSound.Play_Sound || FileExists(SlideSound.FFileName)) return;
  const std::string name = LowerCase(SlideSound.FileNamePart());
  // A pattern would pull in other entries than this sound.
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return;
  try {
    ZipMaster->FSpecArgs()->Clear();
    ZipMaster->FSpecArgs()->Add(name);
    ZipMaster->Extract();
  } catch (const std::exception&) {
    // The sound then fails to open and its channel stays empty.
  }
}

// Notifications -----------------------------------------------------------------

namespace {

// The slide on screen as it plays, or nil when there is none.
std::unique_ptr<TSlide> CurrentPlayedSlide(const TSoundScheduleHost& Host) {
  if (!Host.Show || !Host.CurrentIndex) return nullptr;
  const int index = Host.CurrentIndex();
  if (index < 0 || index >= Host.Show->SlideCount()) return nullptr;
  return PlayedSlide(*Host.Show, index);
}

}  // namespace

void SoundEnded(const TSoundScheduleHost& Host, TSound* Sender) {
  Sender->Close(false);
  // The slide change has rewritten its working copy since; the show's slide
  // still says what this slide waits for.
  std::unique_ptr<TSlide> w = CurrentPlayedSlide(Host);
  if (!w || !Host.EndSlideAfter) return;
  // A video slide ends when its video does, whatever its sounds do.
  if (IsVideoSlide(w.get())) return;
  if (WaitsForEnd(w->Duration, Sender->FSoundKind))
    Host.EndSlideAfter(w->Additional_Time);
  else if (WaitsForSync(w->Duration, Sender->FSoundKind))
    // Ended before its sync point: the channel counts as empty from now on.
    Host.EndSlideAfter(SyncWithoutSoundMs);
}

TNotifyEvent SoundEndedEvent(const TSoundScheduleHost& Host) {
  return [Host](TObject* Sender) { SoundEnded(Host, static_cast<TSound*>(Sender)); };
}

void SoundSyncReached(const TSoundScheduleHost& Host) {
  if (!Host.EndSlideNow) return;
  std::unique_ptr<TSlide> w = CurrentPlayedSlide(Host);
  if (w && IsVideoSlide(w.get())) return;
  Host.EndSlideNow();
}

TNotifyEvent SoundSyncReachedEvent(const TSoundScheduleHost& Host) {
  return [Host](TObject*) { SoundSyncReached(Host); };
}

// Channels ----------------------------------------------------------------------------

void FreeSounds() {
  delete ForeSound;
  ForeSound = nullptr;
  delete BackSound;
  BackSound = nullptr;
}

bool ChannelHoldsSound(const TSound* Channel) { return Channel && Channel->IsOpen(); }

// Replay --------------------------------------------------------------------------------

TReplayCandidate OpenReplayCandidate(const TSlideSound& Setting) {
  TReplayCandidate c;
  c.FileName = Setting.FFileName;
  c.Sound = std::make_unique<TSound>(Setting.FFileName, Setting.FSoundKind);
  c.Length = c.Sound->Open() ? c.Sound->FEndPos : 0;
  c.Held = true;
  return c;
}

std::array<TReplayChannel, 2> ReplaySoundTiming(const TSlideShow& Show, int Index, const TCandidateOpener& Open) {
  std::array<TReplayChannel, 2> ch;
  if (Index < 0 || Index >= Show.SlideCount()) return ch;
  auto setting = [](const TSlide& S, int c) -> const TSlideSound& { return c == 0 ? *S.FForeSound : *S.FBackSound; };
  // Where the replay must begin for each channel: the last slide up to Index
  // that starts a sound on it.
  int first[2];
  for (int c = 0; c < 2; ++c) {
    first[c] = 0;
    if (setting(*Show.Slides(Index), c).Play_Sound) {
      first[c] = Index;
      continue;
    }
    for (int i = Index - 1; i >= 1; --i)
      if (setting(*Show.Slides(i), c).Play_Sound) {
        first[c] = i;
        break;
      }
  }
  const int from = std::max(0, std::min(first[0], first[1]));
  if (from > Index - 1) return ch;

  // P: the candidate's position when the change to the replayed slide
  // begins (negative while it has yet to start); L: its length, 0 = ended.
  int64_t P[2] = {0, 0};
  int64_t L[2] = {0, 0};
  auto drop = [&](int c) { ch[c].Candidate = TReplayCandidate{}; };
  std::unique_ptr<TSlide> w;
  for (int i = from; i <= Index - 1; ++i) {
    w = PlayedSlide(Show, i);
    const int64_t T = w->FTransition->TransitionNumber == DefaultTransitionNumber ? 0 : w->FTransition->Milliseconds;
    for (int c = 0; c < 2; ++c) {
      const TSlideSound& s = setting(*w, c);
      if (!s.Play_Sound) continue;
      drop(c);
      ch[c].Candidate = Open(s);
      P[c] = s.StartPoint - T;
      L[c] = ch[c].Candidate.Length;
    }
    for (int c = 0; c < 2; ++c) {
      const TSlideSound& s = setting(*w, c);
      if (s.FadeOption == foFadeDown && s.Volume == 0 && L[c] - s.FadeTime > P[c]) L[c] = P[c] + s.FadeTime;
    }
    const int64_t A = w->Additional_Time;
    switch (w->Duration) {
      case sdTimeElapsed:
        P[0] += A;
        P[1] += A;
        break;
      case sdForeSoundEnded:
        P[1] += (L[0] - P[0]) + A;
        L[0] = 0;
        P[0] = 0;
        break;
      case sdBackSoundEnded:
        P[0] += (L[1] - P[1]) + A;
        L[1] = 0;
        P[1] = 0;
        break;
      case sdForeSoundSync:
        if (A > P[0]) {
          P[1] += A - P[0];
          P[0] = A;
        }
        break;
      case sdBackSoundSync:
        if (A > P[1]) {
          P[0] += A - P[1];
          P[1] = A;
        }
        break;
      default:
        P[0] += EnterPressedMs;
        P[1] += EnterPressedMs;
        break;
    }
    for (int c = 0; c < 2; ++c) {
      ch[c].Volume = setting(*w, c).Volume;
      if (P[c] > L[c] || ch[c].Volume == 0) L[c] = 0;
      if (L[c] == 0) drop(c);
    }
  }
  for (int c = 0; c < 2; ++c) {
    if (ch[c].Candidate.Held && P[c] < 0) drop(c);
    ch[c].Position = P[c];
    ch[c].StopPoint = setting(*w, c).StopPoint;
  }
  return ch;
}

void SyncSoundsToSlide(const TSoundScheduleHost& Host, int Index) {
  FreeSounds();
  if (!Host.Show) return;
  std::array<TReplayChannel, 2> replay = ReplaySoundTiming(*Host.Show, Index, OpenReplayCandidate);
  TSound** channels[2] = {&ForeSound, &BackSound};
  for (int c = 0; c < 2; ++c) {
    TReplayChannel& r = replay[c];
    if (!r.Candidate.Held || !r.Candidate.Sound) continue;
    TSound*& channel = *channels[c];
    channel = r.Candidate.Sound.release();
    channel->OnSoundEnd = SoundEndedEvent(Host);
    // Held candidates lie within their length, so the position fits.
    if (!channel->Play(ClampVolume(r.Volume), static_cast<int32_t>(r.Position), false, r.StopPoint)) {
      delete channel;
      channel = nullptr;
    }
  }
}
