/*
 * Drives the stopwatch through start, pause and reset against a simulated clock, so elapsed times
 * are exact rather than approximate. The clock is built before the stopwatch, and the timer case
 * needs that order because the choice of time source is already visible before the first start.
 * The last test runs on the real counter and so checks only that time never goes backwards.
 */
#include <gtest/gtest.h>

#include "effects/teChrono.h"
#include "tests/support/SimulatedClock.h"

TEST(Chrono, StartPauseStartAccumulates) {
  SimulatedClock clock;
  TTEChrono c;
  EXPECT_TRUE(c.HighResolution());
  EXPECT_TRUE(c.Stopped());
  EXPECT_EQ(c.Milliseconds(), 0.0);
  c.Start();
  clock.Advance(50);
  c.Pause();
  EXPECT_TRUE(c.Paused());
  clock.Advance(500);  // paused time does not count
  EXPECT_DOUBLE_EQ(c.Milliseconds(), 50.0);
  c.Start();
  clock.Advance(50);
  EXPECT_DOUBLE_EQ(c.Milliseconds(), 100.0);
  c.Reset();
  EXPECT_TRUE(c.Stopped());
  EXPECT_EQ(c.Milliseconds(), 0.0);
  c.Start();
  clock.Advance(7.5);
  EXPECT_DOUBLE_EQ(c.Milliseconds(), 7.5);
}

TEST(Chrono, StartOnARunningStopwatchKeepsItsStartTime) {
  SimulatedClock clock;
  TTEChrono c;
  c.Start();
  clock.Advance(30);
  c.Start();
  clock.Advance(20);
  EXPECT_DOUBLE_EQ(c.Milliseconds(), 50.0);
}

TEST(Chrono, ResetFromPausedThenStartCountsFromZero) {
  SimulatedClock clock;
  TTEChrono c;
  c.Start();
  clock.Advance(40);
  c.Pause();
  c.Reset();
  c.Start();
  EXPECT_TRUE(c.Running());
  clock.Advance(10);
  EXPECT_DOUBLE_EQ(c.Milliseconds(), 10.0);
}

TEST(Chrono, TimerFallbackSurvivesTheWrap) {
  SimulatedClock clock(false);
  // 16 ms before the 32-bit wrap: after 40 ms the timer reads 24, and only unsigned subtraction
  // still gives 40.
  clock.SetTimer(0xFFFFFFF0u);
  TTEChrono c;
  EXPECT_FALSE(c.HighResolution());
  c.Start();
  clock.Advance(40);  // the timer passes 2^32 on the way
  EXPECT_DOUBLE_EQ(c.Milliseconds(), 40.0);
  c.Pause();
  EXPECT_DOUBLE_EQ(c.Milliseconds(), 40.0);
}

TEST(Chrono, SystemCounterRunsForward) {
  TTEChrono c;
  EXPECT_TRUE(c.HighResolution());
  c.Start();
  double a = c.Milliseconds();
  double b = c.Milliseconds();
  EXPECT_GE(a, 0.0);
  EXPECT_GE(b, a);
}
