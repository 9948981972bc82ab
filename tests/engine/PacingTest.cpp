// The step loop on simulated time, without windows: the pass record points
// at bitmaps, so every step and frame can be checked exactly.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/StepRecorder.h"

using namespace vcl;
using namespace enginetest;

TEST(Pacing, SimulatedTimeAt25FpsSpreadsTheSteps) {
  StepRecorder e;
  e.Milliseconds = 1000;
  Pass p(25);
  e.Run(*p.Data);
  ASSERT_GE(e.Steps.size(), 3u);
  EXPECT_EQ(e.Steps[0], 1);
  EXPECT_EQ(e.Steps[1], 12);
  EXPECT_EQ(e.Steps[2], 23);
  for (size_t i = 1; i < e.Steps.size(); ++i) {
    EXPECT_GT(e.Steps[i], e.Steps[i - 1]);
    EXPECT_EQ(e.Deltas[i], e.Steps[i] - e.Steps[i - 1]);
  }
  EXPECT_LT(e.Steps.back(), 255);
  // 40 ms a frame for 1000 ms: 25 frames, the last one the new picture.
  EXPECT_EQ(p.Data->Frames, static_cast<int>(e.Steps.size()) + 1);
  EXPECT_EQ(p.Data->Frames, 25);
  ASSERT_EQ(p.Recorder.Frames.size(), e.Steps.size() + 1);
  EXPECT_EQ(testpics::FirstDifference(p.Recorder.Frames.back().get(), p.New.get()), "");
  EXPECT_EQ(testpics::FirstDifference(p.Target.get(), p.New.get()), "");
  EXPECT_EQ(e.Initialized, 1);
  EXPECT_EQ(e.Finalized, 1);
}

TEST(Pacing, ArithmeticOfTheFirstFrames) {
  TTEPacing p;
  p.CalcInitialStepping(1000, 255, 1);
  EXPECT_EQ(Near(p.Increment), 1);
  p.CalcStepIncrement(1, 254, 960, 40);
  EXPECT_NEAR(p.Increment, 254.0f / 24.0f, 1e-4);
  EXPECT_NEAR(p.MsPerStep, 960.0f / (254.0f / p.Increment), 1e-3);
  p.CalcStepIncrement(4, 100, 500, 10);  // 2 a frame, raised to the step size
  EXPECT_EQ(p.Increment, 4.0f);
  p.CalcStepIncrement(4, 100, 100, 30);  // 30 rounds to 30, raised to the next multiple: 32
  EXPECT_EQ(p.Increment, 32.0f);
  p.CalcStepIncrement(1, 10, 0, 5);  // no time left: the next frame is the last
  EXPECT_EQ(p.Increment, 10.0f);
  p.CalcStepIncrement(1, 10, 100, 1000);  // one frame costs more than is left
  EXPECT_EQ(p.Increment, 10.0f);
  p.CalcStepIncrement(2, 10, 100, 0);  // a frame that cost nothing
  EXPECT_EQ(p.Increment, 2.0f);
}

TEST(Pacing, OneStepDrawsOnlyTheNewPicture) {
  StepRecorder e;
  e.Total = 1;
  e.Milliseconds = 500;
  Pass p(25);
  e.Run(*p.Data);
  EXPECT_TRUE(e.Steps.empty());
  EXPECT_EQ(p.Data->Frames, 1);
  ASSERT_EQ(p.Recorder.Frames.size(), 1u);
  EXPECT_EQ(testpics::FirstDifference(p.Recorder.Frames[0].get(), p.New.get()), "");
}

TEST(Pacing, NoStepsRaisesTheSilentAbortAfterFinalize) {
  for (int total : {0, -3}) {
    StepRecorder e;
    e.Total = total;
    e.Milliseconds = 500;
    Pass p(25);
    EXPECT_THROW(e.Run(*p.Data), EAbort);
    EXPECT_EQ(e.Initialized, 1);
    EXPECT_EQ(e.Finalized, 1);
    EXPECT_TRUE(e.Steps.empty());
  }
}

TEST(Pacing, NoTimeDrawsEveryStepWithoutWaiting) {
  for (int ms : {0, -10}) {
    StepRecorder e;
    e.Total = 10;
    e.Milliseconds = ms;
    Pass p(0);
    e.Run(*p.Data);
    EXPECT_EQ(e.Steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(testpics::FirstDifference(p.Target.get(), p.New.get()), "");
  }
  StepRecorder e;
  e.Total = 10;
  e.StepSize = 3;
  Pass p(0);
  e.Run(*p.Data);
  EXPECT_EQ(e.Steps, (std::vector<int>{3, 6, 9}));
}

TEST(Pacing, RealTimeFastStepsAreEachShownTheirShare) {
  SimulatedClock clock;
  clock.SetTickPerRead(0.001);
  StepRecorder e;
  e.Total = 50;
  e.Milliseconds = 500;
  e.Clock = &clock;
  Pass p(0);
  double start = clock.NowMs();
  e.Run(*p.Data);
  std::vector<int> all;
  for (int i = 1; i < 50; ++i) all.push_back(i);
  EXPECT_EQ(e.Steps, all);
  // The busy waits fill each frame up to its 10 ms.
  EXPECT_NEAR(clock.NowMs() - start, 490.0, 15.0);
}

TEST(Pacing, RealTimeSlowStepsAreSkippedAndThePassEndsOnTime) {
  SimulatedClock clock;
  clock.SetTickPerRead(0.001);
  StepRecorder e;
  e.Total = 100;
  e.Milliseconds = 1000;
  e.Clock = &clock;
  e.StepCost = 30;  // three times a step's share
  Pass p(0);
  double start = clock.NowMs();
  e.Run(*p.Data);
  ASSERT_FALSE(e.Steps.empty());
  EXPECT_LT(e.Steps.size(), 40u);
  bool skipped = false;
  for (int d : e.Deltas) skipped = skipped || d > 1;
  EXPECT_TRUE(skipped);
  EXPECT_NEAR(clock.NowMs() - start, 1000.0, 40.0);
  EXPECT_EQ(testpics::FirstDifference(p.Target.get(), p.New.get()), "");
}

TEST(Pacing, AbortAtTheFirstPollDrawsNothing) {
  StepRecorder e;
  e.Milliseconds = 100;
  int asked = 0;
  e.OnAbortQuery = [&](TObject*, TTransitionEffect*, bool& abort) {
    ++asked;
    abort = true;
  };
  Pass p(25);
  e.Run(*p.Data);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(e.Initialized, 0);
  EXPECT_EQ(e.Finalized, 0);
  EXPECT_TRUE(p.Recorder.Frames.empty());
  EXPECT_EQ(testpics::PixelAt(p.Target.get(), 0, 0), clBlack);
}

TEST(Pacing, AbortDuringTheStepsEndsOnTheNewPicture) {
  SimulatedClock clock;
  clock.SetTickPerRead(0.001);
  StepRecorder e;
  e.Total = 100;
  e.Milliseconds = 5000;
  e.Clock = &clock;
  e.StepCost = 100;
  int asked = 0;
  e.OnAbortQuery = [&](TObject*, TTransitionEffect*, bool& abort) { abort = ++asked == 3; };
  Pass p(0);
  e.Run(*p.Data);
  // Two polls at the start, then one when more than 300 ms have passed: the
  // third comes with the fourth step, and that step is the last.
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(e.Steps.size(), 4u);
  EXPECT_EQ(e.Finalized, 1);
  EXPECT_EQ(testpics::FirstDifference(p.Target.get(), p.New.get()), "");
}

TEST(Pacing, AbortPollsRespectTheInterval) {
  SimulatedClock clock;
  StepRecorder e;
  int asked = 0;
  e.OnAbortQuery = [&](TObject*, TTransitionEffect*, bool&) { ++asked; };
  e.CheckAbort(false);
  EXPECT_EQ(asked, 1);
  clock.Advance(300);
  e.CheckAbort(true);  // not more than the interval yet
  EXPECT_EQ(asked, 1);
  e.CheckAbort(false);
  EXPECT_EQ(asked, 2);
  clock.Advance(300.5);
  e.CheckAbort(true);
  EXPECT_EQ(asked, 3);
  e.AbortCheckInterval = 50;
  clock.Advance(51);
  e.CheckAbort(true);
  EXPECT_EQ(asked, 4);
  StepRecorder quiet;  // no source set: nothing is asked, nothing aborts
  quiet.CheckAbort(false);
  EXPECT_FALSE(quiet.FAborted);
}

TEST(Pacing, EscapePollConsumesOtherKeys) {
  StepRecorder e;
  e.AbortOnEscape = true;
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
  }
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'A', 0);
  e.CheckAbort(false);
  EXPECT_FALSE(e.FAborted);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'B', 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'C', 0);
  e.CheckAbort(false);
  EXPECT_TRUE(e.FAborted);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));  // after the Escape: kept
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('C'));
}

// A pass planned to last 24 days spends each step in the wait: the abort
// must be seen there, and the pass end on the new picture without drawing
// the next step.
TEST(Pacing, AbortDuringALongWaitEndsOnTheNewPictureAtOnce) {
  SimulatedClock clock;
  clock.SetTickPerRead(100);
  StepRecorder e;
  e.Milliseconds = 2147483647;
  e.Clock = &clock;
  double abortedAt = -1;
  e.OnAbortQuery = [&](TObject*, TTransitionEffect*, bool& abort) {
    // Asked after step 1 was drawn: only the wait can ask now.
    if (e.Steps.size() == 1 && abortedAt < 0 && clock.NowMs() > 1000) {
      abort = true;
      abortedAt = clock.NowMs();
    }
  };
  Pass p(0);
  e.Run(*p.Data);
  ASSERT_GE(abortedAt, 0);
  EXPECT_EQ(e.Steps, (std::vector<int>{1}));
  // The wait was left at the abort, well before the step's 8.4 million ms.
  EXPECT_LT(clock.NowMs() - abortedAt, 1000.0);
  EXPECT_EQ(e.Finalized, 1);
  EXPECT_EQ(testpics::FirstDifference(p.Target.get(), p.New.get()), "");
}
