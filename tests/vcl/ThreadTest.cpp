/*
 * Runs short bodies on real threads and checks on which thread each callback runs and how a thread
 * ends. TWorker wraps a function as the thread body and records the thread id and control word it
 * ran under. Tests that set handlers or flags create it unstarted, fill these in and then call
 * Start, so the worker can't run ahead of them. They then wait by pumping messages or through
 * WaitFor before reading the results.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "tests/support/MessagePump.h"
#include "vcl/Classes.h"
#include "vcl/Forms.h"
#include "vcl/System.h"

using namespace vcl;

namespace {

class TWorker : public TThread {
 public:
  std::function<void(TWorker&)> Body;
  std::atomic<DWORD> ExecThread{0};
  uint16_t ControlWord = 0;
  // Points to a flag set on destruction, or null; the flag must outlive the worker.
  bool* Destroyed = nullptr;
  // With start true the body may run before the constructor returns, so anything assigned to the
  // object afterwards could come too late.
  explicit TWorker(std::function<void(TWorker&)> body, bool start = true) : Body(std::move(body)) {
    if (start) Start();
  }
  ~TWorker() override {
    if (Destroyed) *Destroyed = true;
  }
  using TThread::ReturnValue;
  using TThread::Synchronize;

 protected:
  void Execute() override {
    ExecThread = GetCurrentThreadId();
    ControlWord = Get8087CW();
    if (Body) Body(*this);
  }
};

}  // namespace

TEST(ThreadTest, OnTerminateRunsOnTheGuiThread) {
  DWORD terminateThread = 0;
  int terminations = 0;
  TWorker* w = new TWorker(nullptr, false);
  w->OnTerminate = [&](TObject* sender) {
    terminateThread = GetCurrentThreadId();
    ++terminations;
    EXPECT_EQ(sender, w);
    EXPECT_TRUE(w->Finished());
  };
  w->Start();
  ASSERT_TRUE(PumpUntil([&] { return terminations == 1; }));
  EXPECT_EQ(terminateThread, MainThreadID);
  EXPECT_NE(w->ExecThread.load(), MainThreadID);
  // Waiting on a thread that has already finished must return, and must not raise OnTerminate
  // again.
  w->WaitFor();
  delete w;
  EXPECT_EQ(terminations, 1);
}

TEST(ThreadTest, WaitForOnTheGuiThreadServesTheThreadsSynchronizeCalls) {
  std::vector<DWORD> syncThreads;
  bool terminated = false;
  TWorker w([&](TWorker& self) {
    for (int i = 0; i < 3; ++i) self.Synchronize([&] { syncThreads.push_back(GetCurrentThreadId()); });
    self.ReturnValue = 42;
  }, false);
  w.OnTerminate = [&](TObject*) { terminated = true; };
  w.Start();
  // No message loop runs: WaitFor itself must serve the worker, or this hangs.
  EXPECT_EQ(w.WaitFor(), 42u);
  EXPECT_TRUE(terminated);
  EXPECT_EQ(syncThreads, std::vector<DWORD>(3, MainThreadID));
}

TEST(ThreadTest, SynchronizeRaisesTheMethodsExceptionInTheWorker) {
  std::string caught;
  TWorker w([&](TWorker& self) {
    try {
      // The method throws on the GUI thread, and Synchronize has to carry the exception back into
      // the worker's own try block.
      self.Synchronize([] { throw EConvertError("bad value"); });
    } catch (const EConvertError& e) {
      caught = e.Message;
    }
  });
  w.WaitFor();
  EXPECT_EQ(caught, "bad value");
}

TEST(ThreadTest, TerminateEndsAPollingWorkerAndFreeOnTerminateFreesIt) {
  std::atomic<int> loops{0};
  bool destroyed = false;
  bool terminated = false;
  auto* w = new TWorker([&](TWorker& self) {
    while (!self.Terminated()) {
      ++loops;
      Sleep(1);
    }
  }, false);
  w->Destroyed = &destroyed;
  // The object deletes itself, so after Terminate the test reads only its local flags and never w.
  w->FreeOnTerminate = true;
  w->OnTerminate = [&](TObject*) { terminated = true; };
  w->Start();
  ASSERT_TRUE(PumpUntil([&] { return loops > 3; }));
  EXPECT_FALSE(w->Finished());
  w->Terminate();
  EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
  EXPECT_TRUE(terminated);
}

TEST(ThreadTest, ANeverStartedThreadIsFreedWithoutRunning) {
  bool ran = false;
  {
    TWorker w([&](TWorker&) { ran = true; }, false);
    EXPECT_TRUE(w.Suspended());
  }
  EXPECT_FALSE(ran);
}

TEST(ThreadTest, WorkersRunUnderTheCreatorsControlWord) {
  uint16_t saved = Get8087CW();
  Set8087CW(0x1F3F);
  TWorker w(nullptr);
  // Restored before the worker is waited for, so it must run with the word in force when it was
  // created.
  Set8087CW(saved);
  w.WaitFor();
  EXPECT_EQ(w.ControlWord & 0x1F3F, 0x1F3F);
}
