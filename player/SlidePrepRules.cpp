// The playback window's decisions, kept apart from the window so they can
// be checked without a show.
#include <algorithm>
#include <cmath>

#include "SlidePrep.h"
#include "vcl/System.h"
#include "zip/ZipMaster.h"

using namespace vcl;

// Decisions ---------------------------------------------------------------------

unsigned ClampSlideInterval(int64_t Ms) {
  // A VCL timer with interval 0 never fires, so a wait that is already over becomes 1 ms.
  if (Ms < 1) return 1;
  if (Ms > MaxSlideTimerInterval) return MaxSlideTimerInterval;
  return static_cast<unsigned>(Ms);
}

// With 150000 ms remaining and 60000 armed, 90000 are left and the timer is armed with 60000
// again; the next tick leaves 30000 and arms just that, and the one after reaches 0 and changes
// the slide.
TSlideTimerTick SlideTimerTick(int32_t Remaining, unsigned ArmedInterval) {
  // Widened first: int32_t less unsigned would be computed unsigned, and an overrun wait would
  // turn into a huge positive one.
  int64_t left = static_cast<int64_t>(Remaining) - ArmedInterval;
  // The countdown only ever shrinks, so clamping at the type's bottom keeps
  // an absurd wait from wrapping round to a long one.
  left = std::max<int64_t>(left, INT32_MIN);
  TSlideTimerTick t{static_cast<int32_t>(left), left <= 0, 0};
  if (!t.ChangeSlide) t.NextInterval = ClampSlideInterval(left);
  return t;
}

int FindNextSlideIndex(int Index, int Count, bool Loop, const std::function<bool(int)>& ActiveNow) {
  // An empty show asks no schedule. Without looping the result is still at or past Count, which
  // callers can read as the end.
  if (Count <= 0) return Loop ? 0 : std::max(Index + 1, 0);
  // Every slide is asked at most once per call, so a show whose schedules
  // all refuse now still ends the search at the wrap.
  for (;;) {
    ++Index;
    if (Index >= Count) return Loop ? 0 : Count;
    // A start below -1 begins the search at slide 0, so ActiveNow never gets a negative index.
    if (Index < 0) Index = 0;
    if (ActiveNow(Index)) return Index;
  }
}

bool SlideTimerRunsFor(TSlideDurationType Rule, bool Video, bool HaveForeSound, bool HaveBackSound) {
  // Comes before the rule, so even a timed video slide does not run the timer.
  if (Video) return false;
  switch (Rule) {
    case sdEnterPressed: return false;
    case sdForeSoundEnded:
    // With the channel empty no sound event could end the slide, so the timer has to.
    case sdForeSoundSync: return !HaveForeSound;
    case sdBackSoundEnded:
    case sdBackSoundSync: return !HaveBackSound;
    default: return true;
  }
}

int32_t RemainingAfterPresent(TSlideDurationType Rule, int32_t AdditionalTime, uint32_t ElapsedMs, bool HaveForeSound,
                              bool HaveBackSound) {
  switch (Rule) {
    case sdTimeElapsed: {
      // 5000 ms less a change of 1200 gives 3800; a change of 7000 gives -2000, which
      // SlideTimerTick treats as over at the first tick. ElapsedMs may exceed the int32_t range,
      // hence the wide subtraction and the clamp.
      int64_t r = static_cast<int64_t>(AdditionalTime) - ElapsedMs;
      return static_cast<int32_t>(std::max<int64_t>(r, INT32_MIN));
    }
    case sdForeSoundSync: return HaveForeSound ? 0 : 1500;
    case sdBackSoundSync: return HaveBackSound ? 0 : 1500;
    default: return 0;
  }
}

bool KeyboardMessageWaiting(HWND Wnd) {
  MSG m;
  // PeekMessage also delivers messages sent from other threads, so window procedures can run
  // inside this call.
  return PeekMessageA(&m, Wnd, WM_KEYFIRST, 0x108, PM_NOREMOVE | PM_NOYIELD) != 0;
}

bool EndingInputWaiting(HWND Wnd, bool HaveMouseReference) {
  MSG m;
  if (KeyboardMessageWaiting(Wnd)) return true;
  // A null window matches messages for any window of the calling thread, so this must run on the
  // thread that owns the windows.
  if (PeekMessageA(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE | PM_NOYIELD)) return true;
  return HaveMouseReference && PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE | PM_NOYIELD);
}

bool WindowedAbortWaiting(HWND Wnd) {
  MSG m;
  if (PeekMessageA(&m, Wnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD)) {
    switch (m.wParam) {
      case VK_BACK:
      case VK_RETURN:
      case VK_PAUSE:
      case VK_ESCAPE:
      case VK_SPACE:
      case VK_LEFT:
      case VK_RIGHT:
      case 'P': return true;
      default: return false;
    }
  }
  return PeekMessageA(&m, Wnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE | PM_NOYIELD) ||
         PeekMessageA(&m, Wnd, WM_RBUTTONDOWN, WM_RBUTTONDOWN, PM_NOREMOVE | PM_NOYIELD);
}

// A 1920 x 1080 client at ratio 0.75 first gets height 1440, which is too tall; height 1080 then
// gives width 1440, and the result is (240, 0, 1680, 1080).
TRect FitToAspect(int ClientWidth, int ClientHeight, float AspectRatio) {
  long double r = AspectRatio;
  int w = ClientWidth, h = ClientHeight;
  // A damaged design size gives no usable ratio: the canvas then fills the
  // client area.
  if (std::isfinite(r) && r > 0) {
    h = static_cast<int>(Round(w * r));
    if (h > ClientHeight) {
      h = ClientHeight;
      w = static_cast<int>(Round(h / r));
    }
  }
  int left = (ClientWidth - w) / 2, top = (ClientHeight - h) / 2;
  return Rect(left, top, left + w, top + h);
}

std::string PlainFileName(const std::string& Name) {
  if (Name.find_first_of("\\/:*?\"<>|") != std::string::npos) return "";
  // A name SafeEntryFileName would alter is refused, not replaced by the altered one, so the
  // caller never works with a different file than the one named.
  if (SafeEntryFileName(Name) != Name) return "";
  return Name;
}

namespace {

bool ScreenSavePasswordSet() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A value of another type or size counts as no password set.
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value != 0;
}

using TVerifyScreenSavePwd = BOOL(WINAPI*)(HWND);

// Answers Use's answer for the system's checker, or Missing when the system
// has none.
bool WithPasswordChecker(const std::string& SystemFolder, bool Missing,
                         const std::function<bool(TVerifyScreenSavePwd)>& Use) {
  std::string path = IncludeTrailingBackslash(SystemFolder) + "PASSWORD.CPL";
  HMODULE lib = LoadLibraryA(path.c_str());
  if (!lib) return Missing;
  auto verify =
      reinterpret_cast<TVerifyScreenSavePwd>(reinterpret_cast<void*>(GetProcAddress(lib, "VerifyScreenSavePwd")));
  // Use must run before FreeLibrary, since the function pointer is valid only while the library is
  // loaded; Use must not keep it.
  bool answer = verify ? Use(verify) : Missing;
  FreeLibrary(lib);
  return answer;
}

}  // namespace

bool SystemPasswordCheck(HWND Wnd, const std::string& SystemFolder) {
  if (!ScreenSavePasswordSet()) return true;
  return WithPasswordChecker(SystemFolder, true, [Wnd](TVerifyScreenSavePwd Verify) { return Verify(Wnd) != 0; });
}

bool PasswordCheckApplies(const std::string& SystemFolder) {
  if (!ScreenSavePasswordSet()) return false;
  // Only reports that the function exists; it is not called, so no password dialog appears.
  return WithPasswordChecker(SystemFolder, false, [](TVerifyScreenSavePwd) { return true; });
}
