/*
 * A watcher thread looks for the dialog every 20 ms until it finds it, is stopped or runs out of
 * time. FText is a plain string, so Text joins the thread before reading it.
 */
#include "MessageBoxCloser.h"

#include <windows.h>

TMessageBoxCloser::TMessageBoxCloser(std::string Caption, unsigned timeoutMs) : FCaption(std::move(Caption)) {
  FWatcher = std::thread([this, timeoutMs] {
    const DWORD start = GetTickCount();
    while (!FStop && GetTickCount() - start < timeoutMs) {
      if (HWND box = FindWindowA("#32770", FCaption.c_str())) {
        char text[1024] = {};
        // The message text is the dialog's static control 0xFFFF.
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        FText = text;
        // Posted, not sent, so the watcher does not wait for the box's thread to handle it.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        FClosed = true;
        return;
      }
      Sleep(20);
    }
  });
}

TMessageBoxCloser::~TMessageBoxCloser() { Stop(); }

bool TMessageBoxCloser::Stop() {
  FStop = true;
  // The joinable test lets Stop, Closed and the destructor follow one another in whatever order.
  if (FWatcher.joinable()) FWatcher.join();
  return FClosed;
}

bool TMessageBoxCloser::Closed() {
  if (FWatcher.joinable()) FWatcher.join();
  return FClosed;
}

std::string TMessageBoxCloser::Text() {
  Closed();
  return FText;
}
