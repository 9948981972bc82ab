// Input while the show is unpacked, before any window of ours is up to
// receive it: the key state and the cursor, looked at from time to time and
// read by the show's own rules, so that only what would end the show ends
// the run.
#pragma once
#include <windows.h>

#include <functional>

// Where the input is read; the system's by default.
struct TInputSource {
  std::function<SHORT(int VirtualKey)> KeyState;  // as GetAsyncKeyState
  std::function<bool(POINT& Pos)> CursorPos;      // as GetCursorPos
  std::function<bool()> ButtonsSwapped;           // the left-handed mouse setting
};
TInputSource SystemInput();

class TExtractionInput {
 public:
  explicit TExtractionInput(TInputSource Source = SystemInput());

  // Forgets what came before: keys pressed long ago (the system keeps their
  // "pressed since" mark until somebody asks), keys held down now, and where
  // the cursor is.
  void Start();
  // Whether the input since the last look would end the show: a key going
  // down, a left click, or a move of the cursor after the first one (the
  // show takes its first mouse event as the reference only). Release alone,
  // other buttons and a first move do not.
  bool EndsShow();

 private:
  TInputSource FSource;
  bool FDown[256] = {};
  POINT FCursor{};
  bool FHaveCursor = false;
  bool FMoved = false;
};
