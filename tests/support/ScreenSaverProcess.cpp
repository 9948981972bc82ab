/*
 * Starts the show maker and the screen saver as child processes, then observes and drives the
 * latter from outside through window enumeration, screen pixels and injected input. A ScrProcess
 * owns the handles of its child, and its waiting methods check Started before using them. The
 * input functions act on the whole desktop and not on a particular process, so what they reach
 * depends on the focus and the cursor position at that moment.
 */
#include "ScreenSaverProcess.h"

#include <cstdlib>

namespace scrprocess {

// Turns a Unix-style build folder into a path on drive Z:, where Wine maps the root: "/b/x" gives
// "Z:\b\x\bin\QVLBss.scr".
std::string ScreenSaverPath() {
  const char* dir = std::getenv("QVLB_BINARY_DIR");
  std::string p = dir ? dir : "";
  for (char& c : p)
    if (c == '/') c = '\\';
  return "Z:" + p + "\\bin\\QVLBss.scr";
}

std::string MakeShowTool() {
  std::string p = ScreenSaverPath();
  // Cuts the known tail off the saver's path and keeps the backslash before it, so
  // "Z:\b\x\bin\QVLBss.scr" leads to "Z:\b\x\tests\make_show.exe". The literal must match the one
  // in ScreenSaverPath.
  return p.substr(0, p.size() - std::string("bin\\QVLBss.scr").size()) + "tests\\make_show.exe";
}

DWORD MakeShow(const std::string& Description, const std::string& Output) {
  std::string cmd = "\"" + MakeShowTool() + "\" \"" + Description + "\" \"" + ScreenSaverPath() + "\" \"" + Output + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 255;
  // Stays 254 when the tool has not finished within a minute, while 255 means it could not be
  // started.
  DWORD code = 254;
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

ScrProcess::ScrProcess(const std::string& Exe, const std::string& Args) {
  std::string cmd = "\"" + Exe + "\"" + (Args.empty() ? "" : " " + Args);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  Started = CreateProcessA(Exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &FInfo);
}

ScrProcess::~ScrProcess() {
  if (!Started) return;
  if (Running()) {
    TerminateProcess(FInfo.hProcess, 99);
    // Termination is asynchronous, so this gives the process up to five seconds to be really gone.
    WaitForSingleObject(FInfo.hProcess, 5000);
  }
  CloseHandle(FInfo.hThread);
  CloseHandle(FInfo.hProcess);
}

namespace {
struct FindData {
  DWORD Pid;
  bool All;
  std::vector<HWND> Found;
};
BOOL CALLBACK FindVisible(HWND w, LPARAM lp) {
  auto* d = reinterpret_cast<FindData*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == d->Pid && IsWindowVisible(w)) {
    d->Found.push_back(w);
    // Returning FALSE ends the enumeration, so with All unset the search stops at the first match.
    return d->All;
  }
  return TRUE;
}
}  // namespace

std::vector<HWND> ScrProcess::VisibleWindows() {
  FindData d{FInfo.dwProcessId, true, {}};
  if (Started) EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&d));
  return d.Found;
}

HWND ScrProcess::WaitForWindow(DWORD Ms) {
  if (!Started) return nullptr;
  for (DWORD t = 0; t < Ms; t += 50) {
    FindData d{FInfo.dwProcessId, false, {}};
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&d));
    if (!d.Found.empty()) return d.Found.front();
    // Waiting on the process doubles as the 50 ms pause between looks and returns early if it
    // exits. With Ms = 120 the windows are looked at three times, at t = 0, 50 and 100.
    if (WaitForSingleObject(FInfo.hProcess, 50) == WAIT_OBJECT_0) return nullptr;
  }
  return nullptr;
}

bool ScrProcess::WaitForExit(DWORD Ms) {
  return Started && WaitForSingleObject(FInfo.hProcess, Ms) == WAIT_OBJECT_0;
}

// A zero timeout only polls the state, without blocking.
bool ScrProcess::Running() { return Started && WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT; }

// Meaningful once the process has ended; before that Windows reports STILL_ACTIVE.
DWORD ScrProcess::ExitCode() {
  DWORD c = 0;
  GetExitCodeProcess(FInfo.hProcess, &c);
  return c;
}

COLORREF ScreenPixel(int X, int Y) {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  HDC dc = GetDC(nullptr);
  COLORREF c = GetPixel(dc, X, Y);
  ReleaseDC(nullptr, dc);
  return c;
}

// Down and up go in one SendInput call, so no other input can slip in between them.
void PressKey(WORD Key) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = Key;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

void ReleaseKey(WORD Key) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = Key;
  in.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof(INPUT));
}

void MoveMouseTo(int X, int Y) { SetCursorPos(X, Y); }

// The offsets are relative mouse motion, which the system's pointer speed and acceleration
// settings may scale, so the cursor need not move by exactly Dx and Dy pixels.
void MoveMouseBy(int Dx, int Dy) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_MOVE;
  in.mi.dx = Dx;
  in.mi.dy = Dy;
  SendInput(1, &in, sizeof(INPUT));
}

// Carries no position: the click lands wherever the cursor is, so move the mouse first.
static void Click(DWORD Down, DWORD Up) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = Down;
  in[1].mi.dwFlags = Up;
  SendInput(2, in, sizeof(INPUT));
}

void ClickLeft() { Click(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP); }

void ClickRight() { Click(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP); }

}  // namespace scrprocess
