/*
 * Checks that timer ticks and window messages reach their handlers while the test pumps messages.
 * The timer tests count ticks over a pumped stretch of time, and the last test sends and posts to
 * a window whose handler is a plain function.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/MessagePump.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

using namespace vcl;

TEST(TimerTest, FiresOnTheGuiThreadUntilDisabled) {
  TTimer timer(nullptr);
  int ticks = 0;
  DWORD thread = 0;
  timer.SetEnabled(false);
  timer.SetInterval(30);
  timer.OnTimer = [&](TObject* s) {
    ++ticks;
    thread = GetCurrentThreadId();
    EXPECT_EQ(s, &timer);
  };
  PumpFor(150);
  EXPECT_EQ(ticks, 0);  // disabled: nothing
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  EXPECT_EQ(thread, MainThreadID);
  timer.SetEnabled(false);
  int stopped = ticks;
  PumpFor(150);
  EXPECT_EQ(ticks, stopped);
}

TEST(TimerTest, IntervalRestartsTheWaitAndZeroStops) {
  TTimer timer(nullptr);
  DWORD start = GetTickCount(), fired = 0;
  timer.SetInterval(2000);
  timer.OnTimer = [&](TObject*) {
    if (!fired) fired = GetTickCount();
  };
  timer.SetInterval(40);  // the long wait is replaced
  // The 1500 ms limit is shorter than the first interval, so a tick within it can't come from the
  // old 2000 ms wait.
  ASSERT_TRUE(PumpUntil([&] { return fired != 0; }, 1500));
  EXPECT_LT(fired - start, 1500u);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(0);
  PumpFor(120);
  EXPECT_EQ(ticks, 0);
}

TEST(TimerTest, MessageWindowsTakePostedMessagesAndReportExceptions) {
  std::vector<unsigned> got;
  HWND wnd = nullptr;
  wnd = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER + 1) {
      got.push_back(static_cast<unsigned>(m.WParam));
      // The value is recorded before the throw, so it still counts; message 3 arriving afterwards
      // shows that the loop goes on.
      if (m.WParam == 2) throw Exception("from a handler");
      m.Result = 7;
    } else {
      DefaultWndHandler(wnd, m);
    }
  });
  std::string reported;
  Application->OnException = [&](TObject*, const Exception& e) { reported = e.Message; };
  EXPECT_EQ(SendMessageA(wnd, WM_USER + 1, 1, 0), 7);
  PostMessageA(wnd, WM_USER + 1, 2, 0);
  PostMessageA(wnd, WM_USER + 1, 3, 0);
  EXPECT_TRUE(PumpUntil([&] { return got.size() == 3; }));
  // The handler refers to the local string, so it must be removed before the test returns.
  Application->OnException = nullptr;
  EXPECT_EQ(got, (std::vector<unsigned>{1, 2, 3}));
  EXPECT_EQ(reported, "from a handler");
  DeallocateHWnd(wnd);
  EXPECT_FALSE(IsWindow(wnd));
}
