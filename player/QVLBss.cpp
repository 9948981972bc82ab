// The screen saver's entry: chooses the run mode from the command line and
// runs the password change, the settings dialog, the preview or the show.
#include <windows.h>

#include <string>

#include "effects/TransEff.h"
#include "player/PlayFreestanding.h"
#include "player/QVLB_Common.h"
#include "player/Sound.h"
#include "player/Ssetup.h"
#include "player/TransitionUnit.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"

using namespace vcl;

enum TRunMode : uint8_t { rmChangePassword, rmPreview, rmSetup, rmRun, rmQuit };

// The show is the default: ChooseRunMode leaves this value alone when no switch matches.
static TRunMode RunMode = rmRun;
static std::string Argument1;

static void ChangeScreenSaverPassword(const std::string& RegKeyName, HWND ParentWindow) {
  char sys[260] = {};
  GetSystemDirectoryA(sys, sizeof sys);
  HMODULE lib = LoadLibraryA((std::string(sys) + "\\mpr.dll").c_str());
  if (!lib) return;
  using TPwdChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
  // The function is looked up at run time, so the program still starts where the library does not
  // export it; the password change then does nothing.
  auto change = reinterpret_cast<TPwdChangePassword>(reinterpret_cast<void*>(GetProcAddress(lib, "PwdChangePasswordA")));
  if (change) change(RegKeyName.c_str(), ParentWindow, 0, nullptr);
  FreeLibrary(lib);
}

static bool Starts(const std::string& s, const char* two) { return s.compare(0, 2, two) == 0; }

// Argument1 is already in upper case, so "/p" selects the preview and "/c:123" the settings, as
// does an empty command line. "/s" matches no branch and leaves the show selected.
static void ChooseRunMode() {
  const std::string& a = Argument1;
  char c = a.empty() ? '\0' : a[0];
  if (Starts(a, "/A") || Starts(a, "-A") || c == 'A')
    RunMode = rmChangePassword;
  else if (Starts(a, "/P") || Starts(a, "-P") || c == 'P')
    RunMode = rmPreview;
  else if (Starts(a, "/C") || Starts(a, "-C") || c == 'C' || a.empty())
    RunMode = rmSetup;
}

// Runs at the end of every mode, also when a second copy quits at once, so the taskbar is shown
// again in each case.
static void Finalize() {
  if (HWND tray = FindWindowA("Shell_TrayWnd", nullptr)) ShowWindow(tray, SW_SHOWNORMAL);
  ShutdownSound();
  UnloadSoundLibrary();
  DoneTransitionEngine();
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The caller's floating-point control word is kept here and put back just before the return.
  uint16_t savedCW = Get8087CW();
  Set8087CW(Default8087CW);
  // Process-wide state, in a known order: the transition table's default
  // (which seeds the generator from the clock), then the engine's display,
  // processor and class registrations.
  InitTransitionUnit();
  InitTransitionEngine();
  ShowWindow(Application->Handle(), SW_HIDE);

  Argument1 = UpperCase(ParamStr(1));
  ChooseRunMode();

  if (RunMode == rmChangePassword) {
    // A missing or non-numeric handle is no parent window.
    HWND parent = reinterpret_cast<HWND>(static_cast<intptr_t>(StrToIntDef(ParamStr(2), 0)));
    ChangeScreenSaverPassword("SCRSAVE", parent);
    RunMode = rmQuit;
  }

  HANDLE mutex = nullptr;
  if (RunMode == rmRun) {
    mutex = CreateMutexA(nullptr, TRUE, KeyNameFromExe(ParamStr(0)).c_str());
    // CreateMutexA returns a valid handle even when the name exists; only the error code, read
    // before any other call can change it, tells that another copy is running. The preview and the
    // settings take no mutex, so they can run beside a show.
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      mutex = nullptr;
      RunMode = rmQuit;
    }
  }

  if (RunMode != rmQuit) Application->Initialize();
  HWND app = Application->Handle();
  // A tool window gets no taskbar button, which keeps the hidden application window off the
  // taskbar.
  SetWindowLongA(app, GWL_EXSTYLE, (GetWindowLongA(app, GWL_EXSTYLE) & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);

  switch (RunMode) {
    case rmSetup:
      RunMode = rmQuit;
      Application->CreateForm<TSetup>();
      Application->Run();
      break;
    case rmPreview:
    case rmRun: {
      Application->ShowMainForm = false;
      auto* form = Application->CreateForm<TPlayFreeStandingForm>();
      // Both flags must be set before StartShow, which reads them to decide whether to show its
      // window and how to unpack.
      form->FScreenSaver = true;
      form->FPreview = RunMode == rmPreview;
      form->StartShow();
      // The show is over by now, so giving up the name lets another copy start while this one
      // closes down.
      if (mutex) CloseHandle(mutex);
      SetActiveWindow(form->FPrevActiveWnd);
      Application->Run();
      break;
    }
    default:
      break;
  }

  Finalize();
  Set8087CW(savedCW);
  return 0;
}
