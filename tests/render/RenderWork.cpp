/*
 * Puts nine replacement functions in place of gdi32, user32 and usp10 imports; they add to one
 * shared tally and forward the call with its arguments unchanged. A TCounting object owns the
 * hooks, and its constructor publishes them through file-level pointers, because a plain WINAPI
 * callback has no object through which to reach the original function. Create the object, run the
 * drawing code, then copy the tally with Work(). The tally and the pointers are globals without a
 * lock, so a count belongs to one object and one drawing thread at a time.
 */
#include "RenderWork.h"

#include <windows.h>
#include <usp10.h>

#include <algorithm>
#include <vector>

#include "tests/support/ImportHook.h"

using testsupport::TImportHook;

namespace rendertest {

namespace {

TWork gWork;

TImportHook* gExtentA = nullptr;
TImportHook* gExtentExA = nullptr;
TImportHook* gExtentExW = nullptr;
TImportHook* gDrawA = nullptr;
TImportHook* gDrawW = nullptr;
TImportHook* gPathToRegion = nullptr;
TImportHook* gScriptBreak = nullptr;
TImportHook* gBitBlt = nullptr;
TImportHook* gStretchBlt = nullptr;

BOOL WINAPI CountExtentA(HDC dc, LPCSTR s, int n, LPSIZE size) {
  gWork.Measured += n;
  return gExtentA->Original<decltype(&GetTextExtentPoint32A)>()(dc, s, n, size);
}
BOOL WINAPI CountExtentExA(HDC dc, LPCSTR s, int n, int max, LPINT fit, LPINT dx, LPSIZE size) {
  gWork.Measured += n;
  return gExtentExA->Original<decltype(&GetTextExtentExPointA)>()(dc, s, n, max, fit, dx, size);
}
BOOL WINAPI CountExtentExW(HDC dc, LPCWSTR s, int n, int max, LPINT fit, LPINT dx, LPSIZE size) {
  gWork.Measured += n;
  return gExtentExW->Original<decltype(&GetTextExtentExPointW)>()(dc, s, n, max, fit, dx, size);
}
// Derives the number of lines from the height DrawText returned. 100 characters at a line height
// of 16 and a returned height of 48 add 100 * 3 = 300. Both lower limits of 1 matter: the inner
// one avoids a division by zero when no metrics come back, the outer one counts a zero height as
// one line.
void CountLaidOut(HDC dc, int n, UINT flags, int height) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int line = std::max<int>(1, tm.tmHeight + (flags & DT_EXTERNALLEADING ? tm.tmExternalLeading : 0));
  gWork.LaidOut += static_cast<int64_t>(n) * std::max(1, height / line);
  if (!(flags & DT_CALCRECT)) ++gWork.Paints;
}
int WINAPI CountDrawA(HDC dc, LPCSTR s, int n, LPRECT r, UINT flags) {
  // The original runs first, since the line count comes from the height it returns.
  int h = gDrawA->Original<decltype(&DrawTextA)>()(dc, s, n, r, flags);
  CountLaidOut(dc, n, flags, h);
  return h;
}
int WINAPI CountDrawW(HDC dc, LPCWSTR s, int n, LPRECT r, UINT flags) {
  int h = gDrawW->Original<decltype(&DrawTextW)>()(dc, s, n, r, flags);
  CountLaidOut(dc, n, flags, h);
  return h;
}
// The path is measured before the call is passed on, because PathToRegion discards it from the DC.
// GetPath with a size of 0 just returns the number of points; an empty path (0) or an error (-1)
// adds nothing. 200 points from y = 10 to y = 29 add 200 * 20 = 4000.
HRGN WINAPI CountPathToRegion(HDC dc) {
  int n = GetPath(dc, nullptr, nullptr, 0);
  if (n > 0) {
    std::vector<POINT> pts(n);
    std::vector<BYTE> types(n);
    GetPath(dc, pts.data(), types.data(), n);
    LONG top = pts[0].y, bottom = pts[0].y;
    for (const POINT& p : pts) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    gWork.PathArea += static_cast<int64_t>(n) * (bottom - top + 1);
  }
  return gPathToRegion->Original<decltype(&PathToRegion)>()(dc);
}
HRESULT WINAPI CountScriptBreak(const WCHAR* s, int n, const SCRIPT_ANALYSIS* sa, SCRIPT_LOGATTR* la) {
  gWork.Measured += n;
  return gScriptBreak->Original<decltype(&ScriptBreak)>()(s, n, sa, la);
}
BOOL WINAPI CountBitBlt(HDC d, int x, int y, int w, int h, HDC s, int sx, int sy, DWORD rop) {
  ++gWork.Blits;
  return gBitBlt->Original<decltype(&BitBlt)>()(d, x, y, w, h, s, sx, sy, rop);
}
BOOL WINAPI CountStretchBlt(HDC d, int x, int y, int w, int h, HDC s, int sx, int sy, int sw, int sh, DWORD rop) {
  ++gWork.Blits;
  return gStretchBlt->Original<decltype(&StretchBlt)>()(d, x, y, w, h, s, sx, sy, sw, sh, rop);
}

}  // namespace

struct TCounting::THooks {
  TImportHook ExtentA{"gdi32.dll", "GetTextExtentPoint32A", reinterpret_cast<void*>(&CountExtentA)};
  TImportHook ExtentExA{"gdi32.dll", "GetTextExtentExPointA", reinterpret_cast<void*>(&CountExtentExA)};
  TImportHook ExtentExW{"gdi32.dll", "GetTextExtentExPointW", reinterpret_cast<void*>(&CountExtentExW)};
  TImportHook DrawA{"user32.dll", "DrawTextA", reinterpret_cast<void*>(&CountDrawA)};
  TImportHook DrawW{"user32.dll", "DrawTextW", reinterpret_cast<void*>(&CountDrawW)};
  TImportHook Path{"gdi32.dll", "PathToRegion", reinterpret_cast<void*>(&CountPathToRegion)};
  TImportHook Break{"usp10.dll", "ScriptBreak", reinterpret_cast<void*>(&CountScriptBreak)};
  TImportHook Blit{"gdi32.dll", "BitBlt", reinterpret_cast<void*>(&CountBitBlt)};
  TImportHook Stretch{"gdi32.dll", "StretchBlt", reinterpret_cast<void*>(&CountStretchBlt)};
};

TCounting::TCounting() : FHooks(std::make_unique<THooks>()) {
  THooks& h = *FHooks;
  gExtentA = &h.ExtentA, gExtentExA = &h.ExtentExA, gExtentExW = &h.ExtentExW, gDrawA = &h.DrawA, gDrawW = &h.DrawW;
  gPathToRegion = &h.Path, gScriptBreak = &h.Break, gBitBlt = &h.Blit, gStretchBlt = &h.Stretch;
  gWork = TWork();
}

// Defined here, where THooks is complete, as unique_ptr needs the full type to delete it.
TCounting::~TCounting() = default;

TWork TCounting::Work() const { return gWork; }

}  // namespace rendertest
