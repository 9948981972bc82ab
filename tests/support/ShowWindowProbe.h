// Acting while a modal show runs in this thread: once a visible window of
// the thread appears, a test's action runs and a key is posted to that
// window to end the show.
#pragma once
#include <windows.h>

#include <functional>

class ShowWindowProbe {
 public:
  ShowWindowProbe(std::function<void()> Action, WPARAM Key);
  ~ShowWindowProbe();
  ShowWindowProbe(const ShowWindowProbe&) = delete;
  ShowWindowProbe& operator=(const ShowWindowProbe&) = delete;
};
