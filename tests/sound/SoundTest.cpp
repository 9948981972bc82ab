// TSound against a stand-in library whose positions the test sets, and a few
// runs against our fmod.dll with real timing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "player/Sound.h"
#include "tests/sound/FakeSoundLibrary.h"
#include "tests/sound/OurSoundLibrary.h"
#include "tests/support/MessagePump.h"
#include "tests/support/SoundFixtures.h"

using fakesound::State;

namespace {

// Writes a file of Size bytes; with Marker it starts with the marker.
std::string WriteSoundFile(const std::string& Folder, const std::string& Name, size_t Size, bool Marker = false) {
  // The filler gives the file its size. The copy loop also stops at Size, so a file shorter than
  // the marker gets only the marker's first bytes.
  std::vector<uint8_t> bytes(Size, 0x55);
  if (Marker)
    for (int i = 0; i < SoundFileMarkerLength && static_cast<size_t>(i) < Size; ++i) bytes[i] = SoundFileMarker[i];
  const std::string path = Folder + "\\" + Name;
  testsupport::WriteBytes(path, bytes);
  return path;
}

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    fakesound::Install();
    Folder = testsupport::SoundTempFolder();
    File = WriteSoundFile(Folder, "tune.wav", 64);
  }
  // Shutting down calls into the library, so it has to come before the unloading.
  void TearDown() override {
    ShutdownSound();
    UnloadSoundLibrary();
  }

  // A sound that counts its end and sync notifications.
  std::unique_ptr<TSound> Counted(const std::string& Path, int Length = 1000) {
    State().LengthMs[Path] = Length;
    auto s = std::make_unique<TSound>(Path, 0);
    s->OnSoundEnd = [this](vcl::TObject*) { ++Ended; };
    return s;
  }

  std::string Folder;
  std::string File;
  int Ended = 0;
  int Synced = 0;
};

// Fade arithmetic ----------------------------------------------------------------

TEST(FadePlanTest, StepsIntervalsAndIncrements) {
  // Steps carries the direction of the fade as its sign. For 3000 ms from 255 to 0: 3000 / 255
  // gives 11 steps, 3000 / 11 gives 272 ms for each, and 255 / 11 rounds to 23 units. For 100000
  // ms the division would give 392 steps, but they are limited to the 255 units there are.
  struct Case {
    int32_t Ms;
    uint16_t From, To;
    int Steps;
    uint32_t Interval;
    int Increment;
  } cases[] = {
      // clang-format off
      {3000, 255, 0, -11, 272, -23},  // the fade-out of a slide's sound
      {1000, 0, 100, 10, 100, 10},
      {10, 0, 5, 2, 5, 2},    // 2.5 rounds to the even 2
      {10, 5, 0, -2, 5, -2},  // and -2.5 to -2
      {100, 0, 255, 0, 0, 0},  // fewer ms than volume units: a jump
      {3000, 255, 255, 0, 0, 0},
      {0, 0, 200, 0, 0, 0},
      {-500, 255, 0, 0, 0, 0},  // a damaged fade time
      {100000, 0, 255, 255, 392, 1},  // never more steps than units
      // clang-format on
  };
  for (const Case& c : cases) {
    const TFadePlan p = PlanFade(c.Ms, c.From, c.To);
    EXPECT_EQ(p.Steps, c.Steps) << c.Ms << " " << c.From << "->" << c.To;
    // Without steps the volume jumps, so interval and increment have no use and are not compared.
    if (c.Steps == 0) continue;
    EXPECT_EQ(p.Interval, c.Interval) << c.Ms << " " << c.From << "->" << c.To;
    EXPECT_EQ(p.Increment, c.Increment) << c.Ms << " " << c.From << "->" << c.To;
  }
}

TEST_F(SoundTest, FadeOutStepsDownToZeroAndClosesTheSound) {
  auto s = Counted(File);
  ASSERT_TRUE(s->Play(255, 0, false, 0));
  // Play sets the volume too. Clearing the log here leaves only the calls of the fade.
  State().Volumes.clear();
  const DWORD t0 = GetTickCount();
  s->Fade(3000, 0);
  ASSERT_TRUE(PumpUntil([&] { return Ended > 0; }, 8000));
  const DWORD took = GetTickCount() - t0;
  std::vector<int> expected;
  // Eleven steps of 23 take off 253 units: 232, 209 and so on down to 2. The last call then sets
  // the target itself, so the rounded increment leaves no remainder.
  for (int v = 255 - 23; v > 0; v -= 23) expected.push_back(v);
  expected.push_back(0);
  EXPECT_EQ(State().Volumes, expected);
  // Eleven waits of 272 ms between twelve steps.
  EXPECT_GE(took, 11u * 272 - 50);
  EXPECT_FALSE(s->IsOpen());
  EXPECT_FALSE(s->Fading());
  // Keeps pumping after the end, so that a second notification would be counted.
  PumpFor(100);
  EXPECT_EQ(Ended, 1);
}

TEST_F(SoundTest, JumpFadesSetTheVolumeOnce) {
  // The first case has less than one ms for each unit, the second has nothing to change. Both go
  // straight to the target, and the volume is set once even if it is already there.
  struct Case {
    uint16_t From, To;
    int32_t Ms;
  } cases[] = {{0, 255, 100}, {255, 255, 3000}};
  for (const Case& c : cases) {
    auto s = Counted(File);
    ASSERT_TRUE(s->Play(200, 0, false, 0));
    // Written straight into the stream, because a fade starts from the channel's current volume
    // and not from the 200 given to Play.
    fakesound::StreamOf(*s).Volume = c.From;
    State().Volumes.clear();
    s->Fade(c.Ms, c.To);
    ASSERT_TRUE(PumpUntil([&] { return !s->Fading(); }, 3000));
    EXPECT_EQ(State().Volumes, std::vector<int>{c.To}) << c.From << "->" << c.To;
    EXPECT_TRUE(s->IsOpen());
  }
  EXPECT_EQ(Ended, 0);
}

// A fade that has been replaced may still have a step or an end message on its way. Neither may
// touch the new fade or close the sound.
TEST_F(SoundTest, AReplacedFadeDeliversNoEndEvent) {
  auto s = Counted(File);
  ASSERT_TRUE(s->Play(255, 0, false, 0));
  // Down in steps of 36 every 285 ms; replaced once it has begun.
  s->Fade(2000, 0);
  ASSERT_TRUE(PumpUntil([&] { return !State().Volumes.empty() && State().Volumes.back() < 255; }, 2000));
  // Kept only to compare addresses; the thread may be gone after the next call, so it must not be
  // used through this pointer.
  TFadeThread* first = s->FFadeThread;
  s->Fade(60000, 255);
  TFadeThread* second = s->FFadeThread;
  ASSERT_NE(first, second);
  // At least one volume is logged by now, as the wait above required, so the index replacedAt - 1
  // used below is valid.
  const size_t replacedAt = State().Volumes.size();
  // Long enough for two more 285 ms steps of the old fade, and far too short for the new one to
  // finish.
  PumpFor(700);
  // The first fade's end would have cleared the running fade.
  EXPECT_EQ(s->FFadeThread, second);
  // The new fade only rises; a step of the old one would go down.
  for (size_t i = replacedAt; i < State().Volumes.size(); ++i)
    EXPECT_GE(State().Volumes[i], State().Volumes[replacedAt - 1]) << i;
  EXPECT_TRUE(s->IsOpen());
  EXPECT_EQ(Ended, 0);
}

// End and sync ------------------------------------------------------------------

TEST_F(SoundTest, TheEndWatchClosesASoundUnlessItLoops) {
  // Both rounds reach the end, and the watcher finishes in both. Only without looping does that
  // close the sound and report its end.
  for (bool loop : {false, true}) {
    Ended = 0;
    auto s = Counted(File, 1000);
    // Set before Play, because the loop choice goes into the mode the stream is opened with: 0x132
    // and 0x130 differ in bit 0x02.
    s->SetLoop(loop);
    ASSERT_TRUE(s->Play(255, 0, false, 0));
    EXPECT_EQ(fakesound::StreamOf(*s).Mode, loop ? 0x132u : 0x130u);
    // 990 of 1000 ms already counts as the end. The watcher does not wait for the exact last
    // position.
    fakesound::SetPosition(*s, 990);
    ASSERT_TRUE(PumpUntil([&] { return s->FEndThread == nullptr; }, 2000)) << loop;
    PumpFor(100);
    EXPECT_EQ(Ended, loop ? 0 : 1) << loop;
    EXPECT_EQ(s->IsOpen(), loop) << loop;
  }
}

TEST_F(SoundTest, VolumeZeroEndsTheSoundAndPlayStillAnswersTrue) {
  auto s = Counted(File);
  EXPECT_TRUE(s->Play(0, 0, false, 0));
  // No messages are pumped in between, so the end event must be delivered from inside Play. True
  // still tells the caller that the file was playable.
  EXPECT_EQ(Ended, 1);
  EXPECT_FALSE(s->IsOpen());
  EXPECT_EQ(s->FEndThread, nullptr);
  // Closing again reports nothing more.
  s->OnSoundEnd = [this](vcl::TObject*) { ++Ended; };
  // The handler was just set again, so a second event would be counted if closing a closed sound
  // raised one.
  s->Close(false);
  EXPECT_EQ(Ended, 1);
}

TEST_F(SoundTest, SetSyncCountsFromTheStartPositionUntilThePlayGetsThere) {
  // The sync point is 8000 and the start 5000. At position 1000 the play has not got to its start
  // yet, so the wait is 8000 - 5000 = 3000. At 6000 it is 8000 - 6000 = 2000.
  struct Case {
    int Position;
    int32_t Expected;
  } cases[] = {{1000, 3000}, {5000, 3000}, {6000, 2000}};
  for (const Case& c : cases) {
    auto s = Counted(File, 20000);
    ASSERT_TRUE(s->Play(255, 5000, false, 0));
    fakesound::SetPosition(*s, c.Position);
    EXPECT_EQ(s->SetSync(8000, [](vcl::TObject*) {}), c.Expected) << c.Position;
  }
  // A sound that is not open has no position, so the wait is counted from its start position
  // alone.
  TSound closed(File, 0);
  closed.FStartPos = 5000;
  EXPECT_EQ(closed.SetSync(8000, [](vcl::TObject*) {}), 3000);
}

TEST_F(SoundTest, ASyncPointIsReportedOnceWhenReached) {
  auto s = Counted(File, 10000);
  ASSERT_TRUE(s->Play(255, 0, false, 0));
  s->SetSync(500, [this](vcl::TObject*) { ++Synced; });
  PumpFor(200);
  EXPECT_EQ(Synced, 0);
  // 20 ms before the sync point is near enough to be reported. The later move to 700 passes the
  // point and must not report it again.
  fakesound::SetPosition(*s, 480);
  ASSERT_TRUE(PumpUntil([&] { return Synced > 0; }, 2000));
  fakesound::SetPosition(*s, 700);
  PumpFor(200);
  EXPECT_EQ(Synced, 1);
  EXPECT_TRUE(s->IsOpen());
}

TEST_F(SoundTest, ASyncPointAtOrPastTheEndIsReachedAtTheEnd) {
  for (bool loop : {false, true}) {
    Synced = 0;
    Ended = 0;
    auto s = Counted(File, 1000);
    s->SetLoop(loop);
    ASSERT_TRUE(s->Play(255, 0, false, 0));
    // The sync point lies at 5000 in a sound of 1000 ms, a position that can never be read.
    // Without a rule for this, a slide waiting for it would never move on.
    s->SetSync(5000, [this](vcl::TObject*) { ++Synced; });
    fakesound::SetPosition(*s, 600);
    // The watcher must have seen 600 before the position drops to 20, since only the fall from one
    // reading to the next shows that a loop has gone round.
    PumpFor(150);
    EXPECT_EQ(Synced, 0) << loop;
    // Looping, the position wraps and never reads 1000.
    fakesound::SetPosition(*s, loop ? 20 : 1000);
    ASSERT_TRUE(PumpUntil([&] { return Synced > 0; }, 2000)) << loop;
    PumpFor(150);
    EXPECT_EQ(Synced, 1) << loop;
    EXPECT_EQ(Ended, loop ? 0 : 1) << loop;
  }
}

TEST_F(SoundTest, CancellingASyncDropsOneAlreadyPosted) {
  auto s = Counted(File, 10000);
  ASSERT_TRUE(s->Play(255, 0, false, 0));
  // Already past the sync point of 1000, so the watcher is done at its first look.
  fakesound::SetPosition(*s, 3000);
  s->SetSync(1000, [this](vcl::TObject*) { ++Synced; });
  // The watcher ends at once; its end event runs without a message loop,
  // so its message still waits in the queue.
  for (int i = 0; i < 200 && s->FSyncThread; ++i) {
    // CheckSynchronize runs what threads have queued for the main thread but dispatches no window
    // messages. Pumping here would deliver the sync message before it could be cancelled.
    Sleep(10);
    vcl::CheckSynchronize();
  }
  ASSERT_EQ(s->FSyncThread, nullptr);
  MSG m;
  // PM_NOREMOVE only looks. The message has to stay in the queue, or there would be nothing left
  // to cancel.
  ASSERT_TRUE(PeekMessageA(&m, s->WindowHandle(), WM_SOUNDSYNC, WM_SOUNDSYNC, PM_NOREMOVE));
  s->SetSync(0, nullptr);
  PumpFor(150);
  EXPECT_EQ(Synced, 0);
}

TEST_F(SoundTest, ClosingWaitsForAWatcherInsideALibraryCall) {
  auto s = Counted(File, 10000);
  ASSERT_TRUE(s->Play(255, 0, false, 0));
  // Makes the library call last 150 ms, so that Close can be called while a watcher is inside it.
  // If Close freed the stream without waiting, ClosedWhileInside would count it.
  State().GetTimeDelayMs = 150;
  ASSERT_TRUE(PumpUntil([] { return State().InsideGetTime.load() > 0; }, 1000));
  s->Close(true);
  EXPECT_EQ(State().ClosedWhileInside.load(), 0);
  EXPECT_EQ(State().InsideGetTime.load(), 0);
  s.reset();
  State().GetTimeDelayMs = 0;
  PumpFor(100);
}

TEST_F(SoundTest, FreeingASoundStopsItsFadeWithoutAnotherCall) {
  auto s = Counted(File);
  ASSERT_TRUE(s->Play(255, 0, false, 0));
  s->Fade(2000, 0);
  PumpFor(50);
  s.reset();
  const size_t calls = State().Volumes.size();
  // Longer than the 285 ms between two steps of this fade, so a thread that outlived its sound
  // would show up as another volume call.
  PumpFor(400);
  EXPECT_EQ(State().Volumes.size(), calls);
  EXPECT_EQ(Ended, 0);
}

// Opening and playing ----------------------------------------------------------

TEST_F(SoundTest, FilesThatCannotPlayAnswerFalseWithoutAnEvent) {
  // One byte less than the 14 at which a marked file's sound begins.
  const std::string shortFile = WriteSoundFile(Folder, "short.wav", 13);
  struct Case {
    const char* What;
    std::string Path;
    bool FailOpen, FailPlay;
  } cases[] = {
      {"missing", Folder + "\\none.wav", false, false},
      {"shorter than the marker", shortFile, false, false},
      {"refused by the library", File, true, false},
      {"no free channel", File, false, true},
  };
  for (const Case& c : cases) {
    // Both flags are written in every round, which also clears the failure of the round before.
    State().FailOpen = c.FailOpen;
    State().FailPlay = c.FailPlay;
    auto s = Counted(c.Path);
    EXPECT_FALSE(s->Play(255, 0, false, 0)) << c.What;
    EXPECT_EQ(s->FEndThread, nullptr) << c.What;
    // Destroyed before the counter is read, so an end event raised by the destructor would be
    // noticed as well.
    s.reset();
    EXPECT_EQ(Ended, 0) << c.What;
  }
}

TEST_F(SoundTest, AMarkedFileIsOpenedPastItsMarker) {
  // The sound data of a marked file begins at byte 14, behind the marker. A file without the
  // marker is opened at offset 0.
  const std::string marked = WriteSoundFile(Folder, "marked.wav", 114, true);
  struct Case {
    std::string Path;
    int Offset, Length;
  } cases[] = {{marked, 14, 101}, {File, 0, 0}};
  for (const Case& c : cases) {
    TSound s(c.Path, 1);
    ASSERT_TRUE(s.Open());
    EXPECT_EQ(fakesound::StreamOf(s).Offset, c.Offset) << c.Path;
    EXPECT_EQ(fakesound::StreamOf(s).Length, c.Length) << c.Path;
  }
}

TEST_F(SoundTest, AStopPointLowersTheEndOnlyBetweenStartAndEnd) {
  // A stop point counts only if it lies after the start and before the end of the 10000 ms. So
  // 4000 holds when starting at 1000 but not at 5000, and 0, 10000 and 12000 leave the end where
  // it is.
  struct Case {
    int32_t Start, Stop, EndPos;
  } cases[] = {{1000, 4000, 4000}, {0, 0, 10000}, {5000, 4000, 10000}, {0, 10000, 10000}, {0, 12000, 10000}};
  for (const Case& c : cases) {
    auto s = Counted(File, 10000);
    ASSERT_TRUE(s->Play(255, c.Start, false, c.Stop));
    EXPECT_EQ(s->FEndPos, c.EndPos) << c.Start << " " << c.Stop;
    EXPECT_EQ(fakesound::StreamOf(*s).Position, c.Start);
    // The watcher must wait for the lowered end, or the sound would play on past its stop point.
    EXPECT_EQ(s->FEndThread->FTargetPos, c.EndPos);
  }
}

TEST_F(SoundTest, PauseAndResumeReachTheChannel) {
  auto s = Counted(File);
  // The third argument starts the sound paused: the channel exists but is silent until Resume.
  ASSERT_TRUE(s->Play(255, 0, true, 0));
  EXPECT_TRUE(fakesound::StreamOf(*s).Paused);
  s->Resume();
  EXPECT_FALSE(fakesound::StreamOf(*s).Paused);
  s->Pause();
  EXPECT_TRUE(fakesound::StreamOf(*s).Paused);
}

// Library start-up ---------------------------------------------------------------

TEST_F(SoundTest, ShutdownWithoutALibraryStillFreesBothSounds) {
  UnloadSoundLibrary();
  ForeSound = new TSound(File, 0);
  BackSound = new TSound(File, 1);
  // Set by hand to look like a running library. The two sounds must be freed even so, while the
  // flag stays up because no library was closed.
  SoundInitialized = true;
  ShutdownSound();
  EXPECT_EQ(ForeSound, nullptr);
  EXPECT_EQ(BackSound, nullptr);
  EXPECT_TRUE(SoundInitialized) << "nothing was there to close";
  SoundInitialized = false;
  // Without a loaded library the start-up does nothing, and the flag stays down.
  InitSound(800);
  EXPECT_FALSE(SoundInitialized);
}

TEST_F(SoundTest, InitAndShutdownDriveTheLibraryOnce) {
  InitSound(800);
  // The second call finds the library running and must not start it again.
  InitSound(800);
  EXPECT_TRUE(SoundInitialized);
  EXPECT_EQ(State().Inits, 1);
  EXPECT_EQ(State().BufferSize, 800);
  EXPECT_EQ(State().Output, 1);
  ShutdownSound();
  EXPECT_FALSE(SoundInitialized);
  EXPECT_EQ(State().LibraryCloses, 1);
}

TEST(SoundLibraryTest, LoadsOnlyALibraryWithEveryFunction) {
  const std::string dir = testsupport::BinaryDir() + "\\bin\\";
  EXPECT_FALSE(LoadSoundLibrary(dir + "nosuch.dll", true));
  EXPECT_FALSE(SoundLibraryLoaded());
  // This library does load but lacks the sound functions. It must be let go again with the
  // function table empty, so that nobody calls through a half-filled one.
  EXPECT_FALSE(LoadSoundLibrary("kernel32.dll", true));
  EXPECT_FALSE(SoundLibraryLoaded());
  EXPECT_EQ(FSound.Init, nullptr);
  ASSERT_TRUE(LoadSoundLibrary(dir + "fmod.dll", true));
  EXPECT_TRUE(SoundLibraryLoaded());
  EXPECT_NE(FSound.SetLoopMode, nullptr);
  UnloadSoundLibrary();
  EXPECT_FALSE(SoundLibraryLoaded());
}

// With our library and real time --------------------------------------------------

class RealSoundTest : public OurSoundLibraryTest {};

TEST_F(RealSoundTest, ASoundEndsAfterItsLengthAndALoopingOneGoesOn) {
  const std::string path = Tone("half.wav", 500, true);
  TSound once(path, 0);
  TSound looping(path, 1);
  looping.SetLoop(true);
  int onceEnded = 0, loopEnded = 0;
  once.OnSoundEnd = [&](vcl::TObject*) { ++onceEnded; };
  looping.OnSoundEnd = [&](vcl::TObject*) { ++loopEnded; };
  const DWORD t0 = GetTickCount();
  ASSERT_TRUE(once.Play(255, 0, false, 0));
  ASSERT_TRUE(looping.Play(255, 0, false, 0));
  // The end is the tone's 500 ms. The marker in front of it adds nothing to the length.
  EXPECT_EQ(once.FEndPos, 500);
  ASSERT_TRUE(PumpUntil([&] { return onceEnded > 0; }, 5000));
  EXPECT_GE(GetTickCount() - t0, 450u);
  // More than two rounds of the 500 ms tone, so the looping sound passes its end several times
  // without reporting it.
  PumpFor(1200);
  EXPECT_EQ(onceEnded, 1);
  EXPECT_EQ(loopEnded, 0);
  EXPECT_TRUE(looping.IsOpen());
  EXPECT_GE(looping.GetPosition(), 0);
  EXPECT_LT(looping.GetPosition(), 500);
}

TEST_F(RealSoundTest, ASyncPointArrivesOnTimeFromTheStartPosition) {
  const std::string path = Tone("long.wav", 3000);
  TSound s(path, 0);
  const DWORD played = GetTickCount();
  ASSERT_TRUE(s.Play(255, 1000, false, 0));
  int synced = 0;
  const DWORD t0 = GetTickCount();
  // From the start at 1000 to the sync point at 1600 there are at most 600 ms, less whatever has
  // played since.
  const int32_t left = s.SetSync(1600, [&](vcl::TObject*) { ++synced; });
  // Counted from the start position: what played since then is all that is
  // gone, however long a loaded machine took to get here.
  EXPECT_GT(left, 400 - static_cast<int32_t>(GetTickCount() - played));
  EXPECT_LE(left, 600);
  ASSERT_TRUE(PumpUntil([&] { return synced > 0; }, 5000));
  EXPECT_GE(static_cast<int32_t>(GetTickCount() - t0), left - 50);
  // The watcher may report slightly early, hence 1590 instead of 1600.
  EXPECT_GE(s.GetPosition(), 1590);
}

}  // namespace
