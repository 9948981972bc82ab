// soak_standin: a screen saver that misbehaves on purpose, for the soak's
// self-check (tools/soak --self-check). It takes the place of the player
// under a show; SOAK_STANDIN says how it goes wrong:
//   noshow   shows nothing at all, stays alive and ends on a key (seen
//            through the key state, as a program without a window sees it)
//   slowkey  plays like the player (a full-screen window of the playback
//            window's class) but ends 1.5 s after the key
// Either way it ends by itself after two minutes, and it writes nothing.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK SlowKeyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN) {
    Sleep(1500);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

int SlowKey(HINSTANCE inst) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = SlowKeyProc;
  wc.hInstance = inst;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "TSlidePrepForm";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, inst,
                           nullptr);
  SetForegroundWindow(w);
  SetFocus(w);
  SetTimer(w, 1, 120000, nullptr);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER) break;
    DispatchMessageA(&m);
  }
  return 0;
}

int NoShow() {
  GetAsyncKeyState(VK_SPACE);  // forget any press from before the start
  for (int i = 0; i < 120000 / 20; ++i) {
    if (GetAsyncKeyState(VK_SPACE) & 0x8001) return 0;
    Sleep(20);
  }
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  const char* how = std::getenv("SOAK_STANDIN");
  if (how && std::strcmp(how, "slowkey") == 0) return SlowKey(inst);
  return NoShow();
}
