#include "ExtractionInput.h"

TInputSource SystemInput() {
  TInputSource s;
  s.KeyState = [](int Key) { return GetAsyncKeyState(Key); };
  s.CursorPos = [](POINT& Pos) { return GetCursorPos(&Pos) != FALSE; };
  s.ButtonsSwapped = [] { return GetSystemMetrics(SM_SWAPBUTTON) != 0; };
  return s;
}

TExtractionInput::TExtractionInput(TInputSource Source) : FSource(std::move(Source)) {}

namespace {

// The key state names the physical buttons; the show ends on the logical
// left one. The other buttons open its menu or do nothing.
bool IsOtherButton(int Key, bool Swapped) {
  switch (Key) {
    case VK_LBUTTON:
      return Swapped;
    case VK_RBUTTON:
      return !Swapped;
    case VK_MBUTTON:
    case VK_XBUTTON1:
    case VK_XBUTTON2:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TExtractionInput::Start() {
  for (int k = 1; k < 256; ++k) FDown[k] = (FSource.KeyState(k) & 0x8000) != 0;
  FHaveCursor = FSource.CursorPos(FCursor);
  FMoved = false;
}

bool TExtractionInput::EndsShow() {
  bool ends = false;
  const bool swapped = FSource.ButtonsSwapped();
  // Every key is asked, so that each one's "pressed since" mark is read and
  // cleared now: a press and release between two looks shows only there.
  for (int k = 1; k < 256; ++k) {
    const SHORT s = FSource.KeyState(k);
    const bool down = (s & 0x8000) != 0;
    if (((s & 1) || (down && !FDown[k])) && !IsOtherButton(k, swapped)) ends = true;
    FDown[k] = down;
  }
  POINT p;
  if (FSource.CursorPos(p)) {
    if (FHaveCursor && (p.x != FCursor.x || p.y != FCursor.y)) {
      if (FMoved) ends = true;
      FMoved = true;
    }
    FCursor = p;
    FHaveCursor = true;
  }
  return ends;
}
