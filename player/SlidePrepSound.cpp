// The playback window's side of the sound scheduling (SoundSchedule.h):
// the window lends its show, archive, current index and slide timer.
#include "SlidePrep.h"
#include "SoundSchedule.h"

namespace {

// Any Kind other than 0 means the back channel. The result refers to the global pointer itself and
// may be null.
TSound*& Channel(int Kind) { return Kind == 0 ? ForeSound : BackSound; }

}  // namespace

// The callbacks capture the bare window pointer, so none may be called once the window is gone.
TSoundScheduleHost TSlidePrepForm::SoundHost() {
  TSoundScheduleHost h;
  h.Show = FShow;
  h.ZipMaster = FZipMaster;
  h.CurrentIndex = [this] { return FCurrentIndex; };
  h.EndSlideAfter = [this](int32_t Ms) {
    FRemaining = Ms;
    // The timer gets at most 60000 ms while FRemaining holds the whole wait: for 90000, the first
    // tick leaves 30000 to run.
    SlideTimer->SetInterval(ClampSlideInterval(Ms));
    SlideTimer->SetEnabled(true);
  };
  h.EndSlideNow = [this] {
    // With 0 remaining, SlideTimerTick answers ChangeSlide whatever interval was armed.
    FRemaining = 0;
    SlideTimerTimer(this);
  };
  return h;
}

bool TSlidePrepForm::ManageSound(TSlide* Slide) { return ::ManageSound(SoundHost(), Slide); }

void TSlidePrepForm::SyncSoundsToSlide(int Index) { ::SyncSoundsToSlide(SoundHost(), Index); }

// Without the leading :: this would call itself endlessly.
void TSlidePrepForm::FreeSounds() { ::FreeSounds(); }

bool TSlidePrepForm::HasSound(int Kind) const { return ChannelHoldsSound(Channel(Kind)); }

void TSlidePrepForm::WatchSoundEnd(int Kind) {
  if (TSound* s = Channel(Kind)) s->OnSoundEnd = SoundEndedEvent(SoundHost());
}

bool TSlidePrepForm::WatchSoundSync(int Kind, int32_t Ms) {
  TSound* s = Channel(Kind);
  if (!s) return false;
  s->SetSync(Ms, SoundSyncReachedEvent(SoundHost()));
  // A channel object may exist without holding a sound, so the pointer alone does not decide the
  // answer.
  return ChannelHoldsSound(s);
}

void TSlidePrepForm::ClearSoundWatches() {
  for (TSound* s : {ForeSound, BackSound}) {
    if (!s) continue;
    s->OnSoundEnd = nullptr;
    s->SetSync(0, nullptr);
  }
}

void TSlidePrepForm::PauseSounds() {
  for (TSound* s : {ForeSound, BackSound})
    if (s) s->Pause();
}

void TSlidePrepForm::ResumeSounds() {
  for (TSound* s : {ForeSound, BackSound})
    if (s) s->Resume();
}
