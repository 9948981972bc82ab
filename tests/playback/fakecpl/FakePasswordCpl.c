/* A stand-in for the system's PASSWORD.CPL: its answer is the value of the
   environment variable QVLB_FAKE_PASSWORD ("1" accepts). */
#include <windows.h>
#include <stdlib.h>

__declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND Wnd) {
  const char* v = getenv("QVLB_FAKE_PASSWORD");
  (void)Wnd;
  return v && v[0] == '1';
}
