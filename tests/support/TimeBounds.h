// The bounds of the checks that read the wall clock. A loaded machine makes
// what they watch late, seldom early: a time is held close below and loosely
// above, and an end waits as long as a loaded machine may take. The exact
// figures are pinned without the clock: the slide timer's arithmetic, the
// abort poll, the preview's timer.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

namespace timebounds {

// The program answers input within a second; on a loaded machine its exit
// and the removal of its folder may take as long again and more.
constexpr DWORD EndBoundMs = 3000;

// What sampling the screen may make a time look short, and what a loaded
// machine may add to it.
constexpr int EarlyMs = 300;
constexpr int LateMs = 1000;

// Took, in ms, is about Ms: no more than Early less, no more than LateMs more.
inline ::testing::AssertionResult About(long long Took, long long Ms, long long Early = EarlyMs) {
  if (Took >= Ms - Early && Took <= Ms + LateMs) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Took << " ms, not about " << Ms << " (" << Ms - Early << " to " << Ms + LateMs
                                       << ")";
}

}  // namespace timebounds
