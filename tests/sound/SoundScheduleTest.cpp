// The playback window's sound rules: presenting a slide's sounds, the end
// and sync notifications, and the replay that finds the sounds to carry
// into a start slide.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "player/SlideShow.h"
#include "player/SoundSchedule.h"
#include "player/TransitionUnit.h"
#include "tests/sound/FakeSoundLibrary.h"
#include "tests/support/MessagePump.h"
#include "tests/support/SoundFixtures.h"

using fakesound::State;

namespace {

// The tests fill this by position, so the order of the fields matters: {file, 0, 200, false,
// foFadeUp, 2000} is start, volume, loop, fade and fade time.
struct TSoundSpec {
  const char* File = nullptr;  // nullptr: Play_Sound off
  int32_t Start = 0;
  uint16_t Volume = 255;
  bool Loop = false;
  TFadeOption Fade = foNone;
  int32_t FadeTime = 0;
  int32_t Stop = 0;
};

// Stands in for the playback window. The host callbacks only record what the sound rules ask for:
// Waits collects the delays requested before a slide ends, EndedNow counts requests to end at
// once, and Current is the slide the handlers take as showing.
class ScheduleTest : public testing::Test {
 protected:
  void SetUp() override {
    // Comes first because it replaces the state; lengths registered by SoundFile before it would
    // be lost.
    fakesound::Install();
    Folder = testsupport::SoundTempFolder();
    Host.Show = &Show;
    Host.CurrentIndex = [this] { return Current; };
    Host.EndSlideAfter = [this](int32_t Ms) { Waits.push_back(Ms); };
    Host.EndSlideNow = [this] { ++EndedNow; };
  }
  void TearDown() override {
    FreeSounds();
    ShutdownSound();
    UnloadSoundLibrary();
  }

  // A file on disk that the stand-in library opens with Length ms.
  std::string SoundFile(const std::string& Name, int Length) {
    const std::string path = Folder + "\\" + Name;
    testsupport::WriteBytes(path, std::vector<uint8_t>(64, 1));
    State().LengthMs[path] = Length;
    return path;
  }

  // Volume, loop and stop point are set even without a file, which lets a slide with no sound of
  // its own change the one carried over from an earlier slide.
  static void Set(TSlideSound& S, const TSoundSpec& Spec) {
    S.Play_Sound = Spec.File != nullptr;
    S.FFileName = Spec.File ? Spec.File : "";
    S.StartPoint = Spec.Start;
    S.Volume = Spec.Volume;
    S.Loop = Spec.Loop;
    S.FadeOption = Spec.Fade;
    S.FadeTime = Spec.FadeTime;
    S.StopPoint = Spec.Stop;
  }

  // TransitionMs 0: the plain cut.
  TSlide* AddSlide(TSlideDurationType Rule, int32_t Time, int32_t TransitionMs = 0, const TSoundSpec& Fore = {},
                   const TSoundSpec& Back = {}) {
    auto* s = new TSlide(&Show);
    s->Duration = Rule;
    s->Additional_Time = Time;
    // The plain cut keeps a 3000 ms setting that must not count: the replay tests expect a sound
    // on such a slide to start with the slide.
    s->FTransition->TransitionNumber = TransitionMs ? 1 : static_cast<uint8_t>(DefaultTransitionNumber);
    s->FTransition->Milliseconds = TransitionMs ? TransitionMs : 3000;
    Set(*s->FForeSound, Fore);
    Set(*s->FBackSound, Back);
    s->AddToShow(&Show, Show.SlideCount());
    return s;
  }

  // The replay with lengths from the stand-in's table and no real sounds.
  std::array<TReplayChannel, 2> Replay(int Index) {
    // Element 0 of the result is the fore sound and element 1 the back sound. Each candidate
    // claims to be held, even one with an unknown file and length 0, so dropping it is left to the
    // replay itself.
    return ReplaySoundTiming(Show, Index, [](const TSlideSound& S) {
      TReplayCandidate c;
      c.FileName = S.FFileName;
      auto it = State().LengthMs.find(S.FFileName);
      c.Length = it == State().LengthMs.end() ? 0 : it->second;
      c.Held = true;
      return c;
    });
  }

  std::string Folder;
  TSlideShow Show{nullptr, nullptr};
  TSoundScheduleHost Host;
  int Current = 0;
  std::vector<int32_t> Waits;
  int EndedNow = 0;
};

// Replay ---------------------------------------------------------------------------

TEST_F(ScheduleTest, GoingToASlideStartsTheBackSoundWhereItWouldBe) {
  const std::string back = SoundFile("back.mp3", 60000);
  for (int i = 0; i < 3; ++i) AddSlide(sdTimeElapsed, 4000);
  AddSlide(sdTimeElapsed, 10000, 1000, {}, {back.c_str()});
  AddSlide(sdTimeElapsed, 10000, 2000);
  AddSlide(sdTimeElapsed, 10000);
  // The back sound starts when slide 3's 1000 ms transition is over, and a slide's time includes
  // its transition. That leaves 9000 ms on slide 3 plus 10000 ms on slide 4, so 19000; slide 4's
  // own transition adds nothing.
  auto r = Replay(5);
  EXPECT_FALSE(r[0].Candidate.Held);
  ASSERT_TRUE(r[1].Candidate.Held);
  EXPECT_EQ(r[1].Candidate.FileName, back);
  EXPECT_EQ(r[1].Position, 19000);

  SyncSoundsToSlide(Host, 5);
  EXPECT_EQ(ForeSound, nullptr);
  ASSERT_NE(BackSound, nullptr);
  EXPECT_TRUE(BackSound->IsOpen());
  EXPECT_EQ(BackSound->FSoundKind, 1);
  // A single seek shows that the sound was placed once, straight at the replayed position.
  EXPECT_EQ(State().SetTimes, std::vector<int>{19000});
}

TEST_F(ScheduleTest, NothingIsStartedWhenNoEarlierSlidePlaysASound) {
  const std::string fore = SoundFile("fore.wav", 60000);
  AddSlide(sdTimeElapsed, 4000);
  AddSlide(sdTimeElapsed, 4000);
  AddSlide(sdTimeElapsed, 4000, 0, {fore.c_str()});
  // Leftovers from earlier playing, which the first pass must free. For index 2 the slide's own
  // fore sound is not a reason to start one, since only the slides before it are replayed.
  ForeSound = new TSound(fore, 0);
  BackSound = new TSound(fore, 1);
  for (int index : {0, 1, 2}) {
    SyncSoundsToSlide(Host, index);
    EXPECT_EQ(ForeSound, nullptr) << index;
    EXPECT_EQ(BackSound, nullptr) << index;
  }
  // The start slide's own sound starts when it is presented.
  EXPECT_TRUE(State().Streams.empty());
}

TEST_F(ScheduleTest, EachRuleAdvancesTheReplayedPositions) {
  const std::string fore = SoundFile("fore.wav", 8000);
  const std::string back = SoundFile("back.wav", 60000);
  // The first slide is silent, so positions count from the second, which starts both sounds at 0.
  // Waiting for the 8000 ms fore sound plus 2000 puts the back sound at 10000; waiting for the
  // back sound gives 60000 + 1000, past both ends. A sync rule moves on to the sync position
  // itself, and a slide that waits for Enter is counted as 5000 ms.
  struct Case {
    const char* What;
    TSlideDurationType Rule;
    int32_t Time;
    bool ForeHeld;
    int64_t ForePos, BackPos;
  } cases[] = {
      {"time", sdTimeElapsed, 3000, true, 3000, 3000},
      {"fore end", sdForeSoundEnded, 2000, false, 0, 10000},
      {"back end", sdBackSoundEnded, 1000, false, 61000, 0},  // past the fore sound's end
      {"fore sync", sdForeSoundSync, 5000, true, 5000, 5000},
      {"fore sync already passed", sdForeSoundSync, 0, true, 0, 0},
      {"back sync", sdBackSoundSync, 7000, true, 7000, 7000},
      {"enter", sdEnterPressed, 0, true, 5000, 5000},
  };
  for (const Case& c : cases) {
    Show.FSlides->Clear();
    AddSlide(sdTimeElapsed, 1000);
    AddSlide(c.Rule, c.Time, 0, {fore.c_str()}, {back.c_str()});
    AddSlide(sdTimeElapsed, 1000);
    auto r = Replay(2);
    EXPECT_EQ(r[0].Candidate.Held, c.ForeHeld) << c.What;
    // A dropped sound has no meaningful position, so the number is compared only when the fore
    // sound is held.
    if (c.ForeHeld) EXPECT_EQ(r[0].Position, c.ForePos) << c.What;
    if (c.Rule != sdBackSoundEnded) {
      EXPECT_TRUE(r[1].Candidate.Held) << c.What;
      EXPECT_EQ(r[1].Position, c.BackPos) << c.What;
    } else {
      EXPECT_FALSE(r[1].Candidate.Held) << c.What;
    }
  }
}

TEST_F(ScheduleTest, ReplayDropsSoundsThatEndedFailedOrHaveYetToStart) {
  const std::string shortOne = SoundFile("short.wav", 5000);
  const std::string longOne = SoundFile("long.wav", 60000);
  const char* missing = "C:\\nowhere\\gone.wav";
  // Two slides are replayed. The short sound would be at 6000 ms of its 5000, the missing file has
  // length 0, and the third sound meets a later volume of 0. In the last case the slides take 3000
  // + 1000 ms, less than the 9000 ms transition the sound waits for.
  struct Case {
    const char* What;
    TSoundSpec Back;
    int32_t Transition;
    TSoundSpec NextBack;  // the second replayed slide's back setting
  } cases[] = {
      {"ran out", {shortOne.c_str()}, 0, {}},
      {"cannot be opened", {missing}, 0, {}},
      {"silenced by a later slide", {longOne.c_str()}, 0, {nullptr, 0, 0}},
      {"not yet begun", {longOne.c_str(), 0}, 9000, {}},
  };
  for (const Case& c : cases) {
    Show.FSlides->Clear();
    AddSlide(sdTimeElapsed, 1000);
    AddSlide(sdTimeElapsed, 3000, c.Transition, {}, c.Back);
    // Two more seconds; a later slide's back volume decides the volume.
    TSlide* next = AddSlide(sdTimeElapsed, c.Transition ? 1000 : 3000, 0, {}, c.NextBack);
    next->FBackSound->Volume = c.NextBack.Volume;
    AddSlide(sdTimeElapsed, 1000);
    auto r = Replay(3);
    EXPECT_FALSE(r[1].Candidate.Held) << c.What;
  }
}

TEST_F(ScheduleTest, TheLastReplayedSlideGivesVolumeAndStopPoint) {
  const std::string back = SoundFile("back.wav", 60000);
  AddSlide(sdTimeElapsed, 2000, 0, {}, {back.c_str(), 1000, 200});
  TSlide* second = AddSlide(sdTimeElapsed, 2000);
  second->FBackSound->Volume = 90;
  second->FBackSound->StopPoint = 50000;
  AddSlide(sdTimeElapsed, 2000);
  SyncSoundsToSlide(Host, 2);
  ASSERT_NE(BackSound, nullptr);
  // The start point of 1000 plus two slides of 2000 ms each. Volume and stop point come from the
  // second slide although it names no file, so the first slide's 200 is not used.
  EXPECT_EQ(State().SetTimes, std::vector<int>{5000});
  EXPECT_EQ(BackSound->FEndPos, 50000);
  EXPECT_EQ(fakesound::StreamOf(*BackSound).Volume, 90);
  EXPECT_FALSE(BackSound->FLoop);
}

TEST_F(ScheduleTest, ReplayedRulesAreTheStyleSheets) {
  const std::string back = SoundFile("back.wav", 60000);
  Show.FStyleSheet->FDuration = sdTimeElapsed;
  Show.FStyleSheet->FAdditionalTime = 7000;
  TSlide* s = AddSlide(sdTimeElapsed, 1000, 0, {}, {back.c_str()});
  // With this option the slide's own 1000 ms gives way to the style sheet's 7000, and the sound is
  // found at 7000.
  s->Style_Sheet_Options.Include(ssDuration);
  AddSlide(sdTimeElapsed, 1000);
  EXPECT_EQ(Replay(1)[1].Position, 7000);
}

// Presenting a slide ------------------------------------------------------------------

TEST_F(ScheduleTest, ASoundTheSlideWaitsForNeverLoops) {
  const std::string fore = SoundFile("fore.wav", 60000);
  const std::string back = SoundFile("back.wav", 60000);
  // Only the sound whose end the slide waits for loses its loop, since a looping sound would not
  // reach an end. A sync rule leaves both loops alone, because the point can be reached within a
  // round.
  struct Case {
    TSlideDurationType Rule;
    bool Loop, ForeLoops, BackLoops;
  } cases[] = {
      {sdForeSoundEnded, true, false, true},
      {sdBackSoundEnded, true, true, false},
      {sdTimeElapsed, true, true, true},
      {sdForeSoundSync, true, true, true},
      {sdTimeElapsed, false, false, false},
  };
  for (const Case& c : cases) {
    Show.FSlides->Clear();
    TSlide* s = AddSlide(c.Rule, 1000, 0, {fore.c_str(), 0, 255, c.Loop}, {back.c_str(), 0, 255, c.Loop});
    EXPECT_TRUE(ManageSound(Host, s));
    ASSERT_NE(ForeSound, nullptr);
    ASSERT_NE(BackSound, nullptr);
    EXPECT_EQ(ForeSound->FLoop, c.ForeLoops) << c.Rule;
    EXPECT_EQ(BackSound->FLoop, c.BackLoops) << c.Rule;
    // The two modes differ only in bit 2, the loop bit, so the choice is made before the stream is
    // opened.
    EXPECT_EQ(fakesound::StreamOf(*ForeSound).Mode, c.ForeLoops ? 0x132u : 0x130u);
    // Without this the next case would find sounds already playing instead of starting its own.
    FreeSounds();
  }
}

TEST_F(ScheduleTest, AContinuingSoundKeepsLoopingOnlyWhileAskedAndTakesTheNewVolume) {
  const std::string back = SoundFile("back.wav", 60000);
  // The second slide names no back file, so the sound goes on. It loops only if the slide asks for
  // that and does not itself wait for the sound's end, which is why the last case turns a
  // requested loop off.
  struct Case {
    TSlideDurationType Rule;
    bool Loop, Loops;
  } cases[] = {{sdTimeElapsed, true, true}, {sdTimeElapsed, false, false}, {sdBackSoundEnded, true, false}};
  for (const Case& c : cases) {
    Show.FSlides->Clear();
    TSlide* first = AddSlide(sdTimeElapsed, 1000, 0, {}, {back.c_str(), 0, 255, true});
    TSlide* second = AddSlide(c.Rule, 1000);
    second->FBackSound->Loop = c.Loop;
    second->FBackSound->Volume = 120;
    ASSERT_TRUE(ManageSound(Host, first));
    TSound* playing = BackSound;
    ASSERT_TRUE(playing->FLoop);
    EXPECT_TRUE(ManageSound(Host, second));
    // The same object shows that the sound was carried on and not restarted; the stream's loop
    // flag therefore has to change through SetLoopMode on the running channel.
    EXPECT_EQ(BackSound, playing);
    EXPECT_EQ(BackSound->FLoop, c.Loops) << c.Rule << c.Loop;
    EXPECT_EQ(fakesound::StreamOf(*BackSound).Loop, c.Loops);
    EXPECT_EQ(fakesound::StreamOf(*BackSound).Volume, 120);
    FreeSounds();
  }
}

// A looping sound's end watch has stopped at its first wrap; the slide that
// switches the loop off must still learn of the end.
TEST_F(ScheduleTest, AContinuingSoundWhoseLoopIsSwitchedOffReportsItsEnd) {
  const std::string back = SoundFile("back.wav", 1000);
  struct Case {
    TSlideDurationType Rule;
    bool Loop;
    bool Closes;                  // the end closes the sound
    std::vector<int32_t> Waits;  // what the end asks of the slide timer
  } cases[] = {
      {sdBackSoundEnded, true, true, {800}},  // waits for it: the loop goes
      {sdTimeElapsed, false, true, {}},
      {sdTimeElapsed, true, false, {}},  // still looping: it goes on
  };
  for (const Case& c : cases) {
    Show.FSlides->Clear();
    // Freed before Waits is cleared, so an end reported by the previous case's sound does not
    // count for this one.
    FreeSounds();
    Waits.clear();
    TSlide* first = AddSlide(sdTimeElapsed, 1000, 0, {}, {back.c_str(), 0, 255, true});
    TSlide* second = AddSlide(c.Rule, 800);
    second->FBackSound->Loop = c.Loop;
    Current = 0;
    ASSERT_TRUE(ManageSound(Host, first));
    TSound* s = BackSound;
    fakesound::SetPosition(*s, 500);
    // Gives the watcher time to read 500; only after that does the drop to 100 look like a wrap.
    PumpFor(150);
    fakesound::SetPosition(*s, 100);  // went round
    // The end watch stops at the wrap but leaves the sound open. From here an end can be noticed
    // only if the next slide starts a new watch.
    ASSERT_TRUE(PumpUntil([&] { return s->FEndThread == nullptr; }, 2000)) << c.Rule;
    ASSERT_TRUE(s->IsOpen());

    Current = 1;
    ASSERT_TRUE(ManageSound(Host, second));
    ASSERT_EQ(BackSound, s);
    // What the slide change does for a slide that waits for the back sound.
    if (c.Rule == sdBackSoundEnded) s->OnSoundEnd = SoundEndedEvent(Host);
    // Ten ms short of the 1000 ms length already counts as the end, so the position need not reach
    // 1000.
    fakesound::SetPosition(*s, 990);
    if (c.Closes) {
      EXPECT_TRUE(PumpUntil([&] { return !s->IsOpen(); }, 2000)) << c.Rule << c.Loop;
    } else {
      // A sound that goes on gives nothing to wait for, so the test allows time for a wrong close
      // to happen.
      PumpFor(300);
      EXPECT_TRUE(s->IsOpen());
    }
    PumpFor(50);
    // The 800 is the second slide's additional time, asked for once the sound has ended. A slide
    // on the time rule asks for nothing, even though its sound closed.
    EXPECT_EQ(Waits, c.Waits) << c.Rule << c.Loop;
  }
}

TEST_F(ScheduleTest, FadesStartFromTheirOwnVolume) {
  const std::string fore = SoundFile("fore.wav", 60000);
  TSlide* up = AddSlide(sdTimeElapsed, 1000, 0, {fore.c_str(), 0, 200, false, foFadeUp, 2000});
  ASSERT_TRUE(ManageSound(Host, up));
  ASSERT_FALSE(State().Volumes.empty());
  EXPECT_EQ(State().Volumes.front(), 4);
  EXPECT_TRUE(ForeSound->Fading());
  // 196 units in 10 steps of 200 ms: the first step lands at once.
  ASSERT_TRUE(PumpUntil([] { return State().Volumes.size() >= 2; }, 1000));
  // 196 units over 10 steps are 19.6 each, rounded to 20, so the first step goes from 4 to 24.
  EXPECT_EQ(State().Volumes[1], 24);

  int ended = 0;
  // 200 ms is less than the 255 units to cover, so this fade is a jump: full volume first, then 0,
  // which ends and closes the sound.
  TSlide* down = AddSlide(sdTimeElapsed, 1000, 0, {fore.c_str(), 0, 0, false, foFadeDown, 200});
  State().Volumes.clear();
  ASSERT_TRUE(ManageSound(Host, down));
  EXPECT_EQ(State().Volumes.front(), 255);
  ForeSound->OnSoundEnd = [&](vcl::TObject* S) {
    ++ended;
    SoundEnded(Host, static_cast<TSound*>(S));
  };
  ASSERT_TRUE(PumpUntil([&] { return ended > 0; }, 2000));
  EXPECT_EQ(State().Volumes.back(), 0);
  // The object outlives its end; only its stream is closed. Code that needs a playing sound must
  // therefore ask ChannelHoldsSound and not just test the pointer.
  EXPECT_FALSE(ForeSound->IsOpen());
  EXPECT_FALSE(ChannelHoldsSound(ForeSound));
}

TEST_F(ScheduleTest, AFailedForeSoundDoesNotKeepTheBackSoundFromStarting) {
  const std::string back = SoundFile("back.wav", 60000);
  const std::string other = SoundFile("other.wav", 60000);
  AddSlide(sdTimeElapsed, 1000, 0, {}, {back.c_str()});
  TSlide* s = AddSlide(sdTimeElapsed, 1000, 0, {"C:\\nowhere\\fore.wav"}, {other.c_str(), 0, 17});
  ASSERT_TRUE(ManageSound(Host, Show.Slides(0)));
  // The answer is false because one of the two sounds failed, yet the back sound has already been
  // switched to the new file at the slide's volume of 17. The failed fore sound is not kept.
  EXPECT_FALSE(ManageSound(Host, s));
  EXPECT_EQ(ForeSound, nullptr);
  ASSERT_NE(BackSound, nullptr);
  EXPECT_EQ(BackSound->FFileName, other);
  EXPECT_TRUE(BackSound->IsOpen());
  EXPECT_EQ(fakesound::StreamOf(*BackSound).Volume, 17);
}

TEST_F(ScheduleTest, AReplacedSoundReportsItsEndOnce) {
  const std::string a = SoundFile("a.wav", 60000);
  const std::string b = SoundFile("b.wav", 60000);
  TSlide* first = AddSlide(sdTimeElapsed, 1000, 0, {a.c_str()});
  TSlide* second = AddSlide(sdTimeElapsed, 1000, 0, {b.c_str()});
  ASSERT_TRUE(ManageSound(Host, first));
  int ended = 0;
  // Set on the first sound only, so the count shows the replaced sound reporting its own end, long
  // before its 60000 ms are over.
  ForeSound->OnSoundEnd = [&](vcl::TObject*) { ++ended; };
  ASSERT_TRUE(ManageSound(Host, second));
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(ForeSound->FFileName, b);
}

// Notifications ----------------------------------------------------------------------

TEST_F(ScheduleTest, TheEndHandlerReadsTheShowsSlideWithTheStyleSheet) {
  const std::string f = SoundFile("f.wav", 60000);
  Show.FStyleSheet->FAdditionalTime = 700;
  // Kind 0 is the fore sound and kind 1 the back sound; the end counts only when the rule waits
  // for that kind. A slide waiting for a sync point gets a 1500 ms wait when its sound ends first,
  // so it does not hang. With the back sync rule a fore sound's end does nothing.
  struct Case {
    TSlideDurationType Rule;  // supplied by the style sheet
    uint8_t Kind;
    std::vector<int32_t> Waits;
  } cases[] = {
      {sdForeSoundEnded, 0, {700}}, {sdForeSoundEnded, 1, {}},     {sdBackSoundEnded, 1, {700}},
      {sdTimeElapsed, 0, {}},       {sdForeSoundSync, 0, {1500}}, {sdBackSoundSync, 0, {}},
  };
  for (const Case& c : cases) {
    Show.FSlides->Clear();
    Show.FStyleSheet->FDuration = c.Rule;
    AddSlide(sdTimeElapsed, 1000);
    // The 99000 must not turn up in Waits; the style sheet's 700 replaces it. The slide is the
    // second one, so reading index 0 by mistake would show the wrong rule.
    TSlide* s = AddSlide(sdTimeElapsed, 99000);
    s->Style_Sheet_Options.Include(ssDuration);
    Current = 1;
    Waits.clear();
    TSound sound(f, c.Kind);
    ASSERT_TRUE(sound.Play(255, 0, false, 0));
    sound.OnSoundEnd = SoundEndedEvent(Host);
    // Closing this way reports the end during the call, so Waits can be checked without pumping
    // messages.
    sound.Close(false);
    EXPECT_EQ(Waits, c.Waits) << c.Rule << " kind " << int(c.Kind);
    EXPECT_FALSE(sound.IsOpen());
  }
}

TEST_F(ScheduleTest, TheSyncHandlerEndsTheSlideAtOnce) {
  const std::string f = SoundFile("f.wav", 60000);
  TSound sound(f, 0);
  ASSERT_TRUE(sound.Play(255, 0, false, 0));
  // Already past the sync point of 1000, so the watcher reports at its first look. The slide is
  // then ended through EndSlideNow, with no wait asked for.
  fakesound::SetPosition(sound, 2000);
  sound.SetSync(1000, SoundSyncReachedEvent(Host));
  ASSERT_TRUE(PumpUntil([&] { return EndedNow > 0; }, 2000));
  EXPECT_TRUE(Waits.empty());
}

TEST_F(ScheduleTest, OnlyAnOpenSoundCountsAsAChannel) {
  const std::string f = SoundFile("f.wav", 60000);
  EXPECT_FALSE(ChannelHoldsSound(nullptr));
  TSound s(f, 0);
  // A sound that exists but has not been opened does not count, and neither does one that has been
  // closed.
  EXPECT_FALSE(ChannelHoldsSound(&s));
  ASSERT_TRUE(s.Play(255, 0, false, 0));
  EXPECT_TRUE(ChannelHoldsSound(&s));
  s.Close(true);
  EXPECT_FALSE(ChannelHoldsSound(&s));
}

}  // namespace
