// Running the built screen saver with a show made by make_show, and
// watching it from outside: its windows, the screen and its folder.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace scrprocess {

// The built screen saver and the make_show tool, as Windows paths.
std::string ScreenSaverPath();
std::string MakeShowTool();
// Runs make_show on the description file; answers its exit code.
DWORD MakeShow(const std::string& Description, const std::string& Output);

// One run of a screen-saver copy; ended by force when still running at the
// end of the test.
class ScrProcess {
 public:
  ScrProcess(const std::string& Exe, const std::string& Args);
  ~ScrProcess();
  ScrProcess(const ScrProcess&) = delete;
  ScrProcess& operator=(const ScrProcess&) = delete;

  // A visible top-level window of the process, or null when it ended or
  // none appeared in time.
  HWND WaitForWindow(DWORD Ms = 20000);
  // Every visible top-level window of the process now.
  std::vector<HWND> VisibleWindows();
  bool WaitForExit(DWORD Ms = 20000);
  bool Running();
  DWORD ExitCode();
  HANDLE Process() const { return FInfo.hProcess; }
  bool Started = false;

 private:
  PROCESS_INFORMATION FInfo{};
};

// The screen's pixel, after the test's own messages are handled.
COLORREF ScreenPixel(int X, int Y);
// Real input, through the system's input queue.
void PressKey(WORD Key);
void ReleaseKey(WORD Key);
void MoveMouseTo(int X, int Y);
void MoveMouseBy(int Dx, int Dy);
void ClickLeft();
void ClickRight();

}  // namespace scrprocess
