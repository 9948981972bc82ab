// The playback window's side of the sound scheduling (SoundSchedule.h):
// the window lends its show, archive, current index and slide timer.
#include "SlidePrep.h"
#include "SoundSchedule.h"

namespace {

// Connects the window's sound methods to the free scheduling functions through a host record built
// anew for each call that needs one. Its callbacks lead back into the window, either arming the
// slide timer or running the timer's handler directly. They capture a bare window pointer, so the
// window must outlive every watch set with them.
TSoundScheduleHost HostOf(TSlidePrepForm* Form) {
  TSoundScheduleHost h;
  h.Show = Form->FShow;
  h.ZipMaster = Form->FZipMaster;
  h.CurrentIndex = [Form] { return Form->FCurrentIndex; };
  h.EndSlideAfter = [Form](int32_t Ms) {
    // The full wait is kept here because the timer takes 60000 at most: 90000 arms 60000 and
    // leaves the rest to later ticks.
    Form->FRemaining = Ms;
    Form->SlideTimer->SetInterval(ClampSlideInterval(Ms));
    Form->SlideTimer->SetEnabled(true);
  };
  h.EndSlideNow = [Form] {
    Form->FRemaining = 0;
    Form->SlideTimerTimer(Form);
  };
  return h;
}

TSound*& Channel(int Kind) { return Kind == 0 ? ForeSound : BackSound; }

}  // namespace

bool TSlidePrepForm::ManageSound(TSlide* Slide) { return ::ManageSound(HostOf(this), Slide); }

void TSlidePrepForm::SyncSoundsToSlide(int Index) { ::SyncSoundsToSlide(HostOf(this), Index); }

void TSlidePrepForm::FreeSounds() { ::FreeSounds(); }

bool TSlidePrepForm::HasSound(int Kind) const { return ChannelHoldsSound(Channel(Kind)); }

void TSlidePrepForm::WatchSoundEnd(int Kind) {
  if (TSound* s = Channel(Kind)) s->OnSoundEnd = SoundEndedEvent(HostOf(this));
}

bool TSlidePrepForm::WatchSoundSync(int Kind, int32_t Ms) {
  TSound* s = Channel(Kind);
  if (!s) return false;
  s->SetSync(Ms, SoundSyncReachedEvent(HostOf(this)));
  // A TSound object alone is not enough; ChannelHoldsSound decides the answer.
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
