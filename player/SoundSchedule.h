// The playback window's sound logic: what each channel (ForeSound,
// BackSound) does when a slide is presented, how a channel's end or sync
// point ends the slide, and which sounds earlier slides would have left
// running when the show starts at or jumps to a slide.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "player/SlideShow.h"
#include "player/Sound.h"

namespace vcl {
class TZipMaster;
}

// What the scheduling needs of the playback window. Sound events keep a copy,
// so it must stay valid as long as the window's sounds live.
struct TSoundScheduleHost {
  TSlideShow* Show = nullptr;
  vcl::TZipMaster* ZipMaster = nullptr;  // nil: the files are on disk already
  // The index of the slide on screen, read when a sound ends or syncs.
  std::function<int()> CurrentIndex;
  // The slide ends Ms from now, counted down by the slide timer.
  std::function<void(int32_t Ms)> EndSlideAfter;
  // The slide ends at once, as the skip command does.
  std::function<void()> EndSlideNow;
};

// Handles both channels for the slide being presented; answers whether every
// sound the slide asks for started.
bool ManageSound(const TSoundScheduleHost& Host, TSlide* Slide);
bool ManageSoundChannel(const TSoundScheduleHost& Host, TSound*& Channel, TSlide* Slide, TSlideSound* SlideSound);
// Extracts the sound's file from the show's archive when it is not on disk.
void ExtractSoundFile(vcl::TZipMaster* ZipMaster, const TSlideSound& SlideSound);

// The end notification of every sound the window starts.
void SoundEnded(const TSoundScheduleHost& Host, TSound* Sender);
vcl::TNotifyEvent SoundEndedEvent(const TSoundScheduleHost& Host);
// The sync notification of the sync rules.
void SoundSyncReached(const TSoundScheduleHost& Host);
vcl::TNotifyEvent SoundSyncReachedEvent(const TSoundScheduleHost& Host);

// Frees both channels; the sounds stop without reporting their end.
void FreeSounds();
// A channel holds a sound for the duration rules only while it is open: an
// ended or closed sound counts as none, so no slide waits for it.
bool ChannelHoldsSound(const TSound* Channel);

// The replay of the slides before a start slide. A candidate is the sound a
// channel would be playing; tests give it no TSound and only a length.
struct TReplayCandidate {
  std::unique_ptr<TSound> Sound;
  std::string FileName;
  int32_t Length = 0;  // ms; 0 = the sound could not be opened
  bool Held = false;
};
// Opens the candidate for a slide's sound setting.
using TCandidateOpener = std::function<TReplayCandidate(const TSlideSound& Setting)>;
TReplayCandidate OpenReplayCandidate(const TSlideSound& Setting);

struct TReplayChannel {
  TReplayCandidate Candidate;  // Held: start it at Position
  int64_t Position = 0;        // ms, when the start slide's change begins
  uint16_t Volume = 0;         // of the last replayed slide's setting
  int32_t StopPoint = 0;       // likewise
};
// Replays the timing of the slides before Index: what each channel (0 fore,
// 1 back) would be playing, and where, when slide Index begins.
std::array<TReplayChannel, 2> ReplaySoundTiming(const TSlideShow& Show, int Index, const TCandidateOpener& Open);

// Frees both channels, then starts the replayed sounds at their positions.
void SyncSoundsToSlide(const TSoundScheduleHost& Host, int Index);
