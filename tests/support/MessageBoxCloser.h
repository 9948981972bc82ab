// Answers a message box that the code under test shows, from a watcher
// thread, so the test neither blocks nor needs a user.
#pragma once
#include <atomic>
#include <string>
#include <thread>

class TMessageBoxCloser {
 public:
  // Watches for a top-level window with this caption and presses its default
  // button; gives up after timeoutMs.
  explicit TMessageBoxCloser(std::string Caption, unsigned timeoutMs = 10000);
  ~TMessageBoxCloser();
  TMessageBoxCloser(const TMessageBoxCloser&) = delete;
  TMessageBoxCloser& operator=(const TMessageBoxCloser&) = delete;

  // Waits for the watcher; true when a box was seen and closed.
  bool Closed();
  // Stops watching at once; true when a box had been seen and closed.
  bool Stop();
  // The box's message text.
  std::string Text();

 private:
  std::string FCaption, FText;
  std::atomic<bool> FClosed{false};
  std::atomic<bool> FStop{false};
  std::thread FWatcher;
};
