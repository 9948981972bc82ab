/*
 * Runs the message loop by polling a condition between rounds of messages and queued synchronize
 * calls.
 */
#include "MessagePump.h"

#include <windows.h>

#include "vcl/Forms.h"

bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start >= timeoutMs) return done();
    vcl::Application->ProcessMessages();
    vcl::CheckSynchronize();
    // Wakes on input or after 10 ms, so a condition that changes without a message is still
    // noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

void PumpFor(unsigned ms) {
  DWORD start = GetTickCount();
  PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}
