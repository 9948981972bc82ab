// The playback window's sound scheduling. The sound unit plays nothing yet,
// so both channels always stay empty, exactly as when the sound library is
// missing: a slide waiting for a sound's end moves on after 1 ms, one
// waiting for a sync point after 1500 ms.
#include "SlidePrep.h"

bool TSlidePrepForm::ManageSound(TSlide*) { return false; }

void TSlidePrepForm::SyncSoundsToSlide(int) { FreeSounds(); }

void TSlidePrepForm::FreeSounds() {}

bool TSlidePrepForm::HasSound(int) const { return false; }

void TSlidePrepForm::WatchSoundEnd(int) {}

bool TSlidePrepForm::WatchSoundSync(int, int32_t) { return false; }

void TSlidePrepForm::ClearSoundWatches() {}

void TSlidePrepForm::PauseSounds() {}

void TSlidePrepForm::ResumeSounds() {}
