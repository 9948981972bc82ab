// soak_run PROGRAM [KEY_AFTER_MS] [HANG_MS] [SHOW_WAIT_MS]
// Plays one show full screen and watches it from outside, for tools/soak:
// whether and when the playback window appears, every other visible
// top-level window, whether a key ends the program, and whether its
// temporary folder is gone after it. Prints one "soak-window" line per
// window seen, "soak-unshown" when the key had to come without the playback
// window, and a final "soak-result".
// Test use only; plain Win32, so it runs beside any build of the player.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

std::string Stem(const std::string& Path) {
  size_t slash = Path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string RunFolder(const std::string& Program) {
  char tmp[MAX_PATH + 1] = "";
  GetTempPathA(sizeof tmp, tmp);
  std::string t = tmp;
  if (!t.empty() && t.back() != '\\') t += '\\';
  return t + Stem(Program) + "~s";
}

bool FolderExists(const std::string& Path) {
  DWORD a = GetFileAttributesA(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes the tree; answers how many files it held.
int RemoveTree(const std::string& Path) {
  int files = 0;
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((Path + "\\*").c_str(), &f);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = f.cFileName;
      if (n == "." || n == "..") continue;
      std::string full = Path + "\\" + n;
      if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        files += RemoveTree(full);
      } else {
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(full.c_str());
        ++files;
      }
    } while (FindNextFileA(h, &f));
    FindClose(h);
  }
  RemoveDirectoryA(Path.c_str());
  return files;
}

std::string Quoted(std::string s) {
  for (char& c : s)
    if (c == '"' || c == '\r' || c == '\n') c = ' ';
  return "\"" + s + "\"";
}

// The two messages the program may show over a show; any other window is
// an error box.
bool Allowed(const std::string& Text) {
  return Text.find("Unable to open the program file for input.") != std::string::npos ||
         Text.find("is not a slide show file or is from a later version") != std::string::npos;
}

struct Seen {
  DWORD Pid;
  std::set<HWND>* Reported;
  int* Others;
  bool Playing;
  int Allowed = 0;
};

BOOL CALLBACK ChildText(HWND w, LPARAM lp) {
  auto* out = reinterpret_cast<std::string*>(lp);
  char text[512] = "";
  GetWindowTextA(w, text, sizeof text);
  if (text[0]) {
    if (!out->empty()) *out += " | ";
    *out += text;
  }
  return TRUE;
}

// Reports each visible top-level window once, except the playback window.
BOOL CALLBACK Report(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<Seen*>(lp);
  if (!IsWindowVisible(w) || s->Reported->count(w)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[128] = "", title[256] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  if (pid == s->Pid && std::string(cls) == "TSlidePrepForm") {
    s->Playing = true;
    return TRUE;
  }
  // Windows without area (the task bar the program shows again at its end)
  // are nothing a viewer sees.
  RECT r{};
  GetWindowRect(w, &r);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  s->Reported->insert(w);
  ++*s->Others;
  std::string texts;
  EnumChildWindows(w, ChildText, reinterpret_cast<LPARAM>(&texts));
  bool allowed = pid == s->Pid && Allowed(texts);
  if (allowed) ++s->Allowed;
  std::printf("soak-window own=%d allowed=%d class=%s title=%s size=%ldx%ld text=%s\n", pid == s->Pid ? 1 : 0,
              allowed ? 1 : 0, Quoted(cls).c_str(), Quoted(title).c_str(), r.right - r.left, r.bottom - r.top,
              Quoted(texts).c_str());
  std::fflush(stdout);
  return TRUE;
}

void PressSpace() {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = VK_SPACE;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soak_run PROGRAM [KEY_AFTER_MS] [HANG_MS] [SHOW_WAIT_MS]\n");
    return 2;
  }
  std::string program = argv[1];
  DWORD keyAfter = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4000;
  DWORD hangAfter = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 10000;
  DWORD showWait = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 20000;
  std::string folder = RunFolder(program);
  // A folder left by an earlier run of the same name would be counted again.
  if (FolderExists(folder)) RemoveTree(folder);

  std::string cmd = "\"" + program + "\" /s";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("soak-result started=0 error=%lu\n", GetLastError());
    return 1;
  }
  std::set<HWND> reported;
  int others = 0;
  Seen seen{pi.dwProcessId, &reported, &others, false};
  auto look = [&] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EnumWindows(Report, reinterpret_cast<LPARAM>(&seen));
  };

  // The key comes KEY_AFTER_MS after the start, but not before the show has
  // played for a while or a box has come: on a loaded machine the start-up
  // alone can take seconds, and a key before any window exists reaches
  // nobody. After SHOW_WAIT_MS more it comes anyway, so that a program that
  // never shows is still asked to end; the result says it never showed.
  bool early = false;
  DWORD start = GetTickCount(), shown = 0, now = 0;
  for (;;) {
    look();
    now = GetTickCount() - start;
    if (seen.Playing && !shown) shown = now ? now : 1;
    if (now >= keyAfter && ((shown && now >= shown + 1500) || others > 0 || now >= keyAfter + showWait)) break;
    if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) {
      early = true;
      break;
    }
  }
  DWORD endedAfterKey = 0;
  bool hang = false;
  if (!early && !shown) {
    std::printf("soak-unshown after_ms=%lu windows=%d\n", now, others);
    std::fflush(stdout);
  }
  if (!early) {
    look();
    PressSpace();
    DWORD pressed = GetTickCount();
    bool again = false;
    while (WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT) {
      look();
      // A key that closed one of the allowed messages leaves the show
      // playing; the viewer presses another.
      if (!again && others > 0 && others == seen.Allowed && GetTickCount() - pressed >= 1500) {
        again = true;
        PressSpace();
        pressed = GetTickCount();
      }
      if (GetTickCount() - pressed >= hangAfter) {
        hang = true;
        break;
      }
    }
    endedAfterKey = GetTickCount() - pressed;
    if (hang) {
      DWORD fg = 0;
      GetWindowThreadProcessId(GetForegroundWindow(), &fg);
      std::printf("soak-hang foreground=%s\n", fg == pi.dwProcessId ? "own" : fg ? "other" : "none");
      TerminateProcess(pi.hProcess, 99);
      WaitForSingleObject(pi.hProcess, 5000);
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  // A forced end leaves the folder by nature: only a run that ended by
  // itself is asked to have removed it.
  bool left = false;
  int leftFiles = 0;
  if (FolderExists(folder)) {
    left = !hang;
    leftFiles = RemoveTree(folder);
  }
  std::printf(
      "soak-result started=1 early=%d exit=%lu hang=%d shown=%d shown_ms=%lu ms_after_key=%lu windows=%d "
      "folder_left=%d files_left=%d\n",
      early ? 1 : 0, code, hang ? 1 : 0, shown ? 1 : 0, shown, early ? 0 : endedAfterKey, others, left ? 1 : 0,
      leftFiles);
  return 0;
}
