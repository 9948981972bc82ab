/*
 * Polls from a thread timer, which fires only while this thread dispatches messages, as a modal
 * loop does. The callback gets no user pointer, so the state is global and one probe at a time can
 * be alive.
 */
#include "tests/support/ShowWindowProbe.h"

namespace {

std::function<void()> GAction;
WPARAM GKey = 0;
UINT_PTR GTimer = 0;

BOOL CALLBACK FirstVisible(HWND w, LPARAM lp) {
  if (!IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(lp) = w;
  return FALSE;
}

void CALLBACK Poll(HWND, UINT, UINT_PTR id, DWORD) {
  HWND w = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FirstVisible, reinterpret_cast<LPARAM>(&w));
  if (!w) return;
  // The timer stops before the action, which could otherwise re-enter Poll by dispatching
  // messages.
  KillTimer(nullptr, id);
  GTimer = 0;
  if (GAction) GAction();
  PostMessageA(w, WM_KEYDOWN, GKey, 0);
}

}  // namespace

ShowWindowProbe::ShowWindowProbe(std::function<void()> Action, WPARAM Key) {
  GAction = std::move(Action);
  GKey = Key;
  GTimer = SetTimer(nullptr, 0, 100, Poll);
}

ShowWindowProbe::~ShowWindowProbe() {
  if (GTimer) KillTimer(nullptr, GTimer);
  GTimer = 0;
  GAction = nullptr;
}
