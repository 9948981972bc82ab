// The real screen saver with a second slide whose transition settings no
// editor would write: the show goes past it (or a key ends it in the middle
// of it) without an error box, and leaves no folder behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "player/TransitionUnit.h"
#include "tests/support/ScreenSaverPlayback.h"
#include "tests/support/ScreenSaverProcess.h"
#include "tests/support/TimeBounds.h"
#include "vcl/SysUtils.h"

using namespace vcl;
using namespace scrprocess;

namespace {

std::string RowOf(TTransitionType Kind) {
  for (int n = 0; n < TransitionTableCount; ++n)
    if (TransitionRow(static_cast<uint8_t>(n)).Kind == Kind) return IntToStr(n);
  return "none";
}

// What the show's windows were: its own, or something else that came up.
std::string OtherWindows(ScrProcess& P, HWND Show) {
  std::string out;
  for (HWND w : P.VisibleWindows()) {
    if (w == Show) continue;
    char title[128] = "", cls[64] = "";
    GetWindowTextA(w, title, sizeof title);
    GetClassNameA(w, cls, sizeof cls);
    out += std::string(cls) + " \"" + title + "\"; ";
  }
  return out;
}

}  // namespace

class HostileTransition : public ScreenSaverPlayback {};

TEST_F(HostileTransition, TheShowGoesPastTheSlideOrAKeyEndsItsTransition) {
  struct Case {
    const char* Name;
    std::string Settings;  // the green slide's transition statements
    bool Endless;  // the transition outlasts the test: end it with a key
  } cases[] = {
      {"wipe band 2^31-1", "transition " + RowOf(ttWipe) + " 400\nband 2147483647\n", false},
      {"wipe band 10^8", "transition " + RowOf(ttWipe) + " 400\nband 100000000\n", false},
      {"roll size 2^31-1", "transition " + RowOf(ttRoll) + " 400\nband 2147483647\n", false},
      {"blend over 40000 px", "transition 0 400\ntransitionrect 0 0 40000 768\n", false},
      {"blend of 2^31-1 ms", "transition 0 2147483647\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScrProcess& p = PlayColours("slide red.bmp\ntime 800\nslide green.bmp\n" + c.Settings +
                                "time 800\nslide blue.bmp\ntime 60000\n");
    ASSERT_NE(Window, nullptr);
    std::string others;
    auto look = [&](DWORD) {
      if (others.empty()) others = OtherWindows(p, Window);
    };
    std::vector<Sample> s = Watch(p, c.Endless ? 2000 : 5000, look);
    ASSERT_TRUE(p.Running()) << "the show ended by itself\n" << Describe(s);
    EXPECT_EQ(others, "");
    const std::vector<COLORREF> seen = Colours(s);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), RGB(255, 0, 0)) << Describe(s);
    if (c.Endless) {
      // The transition is under way: the screen is still red, or on its way.
      EXPECT_NE(seen.back(), RGB(0, 0, 255)) << Describe(s);
      DWORD pressed = GetTickCount();
      PressKey(VK_SPACE);
      EXPECT_TRUE(p.WaitForExit(5000)) << "a key did not end the transition";
      EXPECT_LT(GetTickCount() - pressed, timebounds::EndBoundMs) << "the transition ran on after the key";
      EXPECT_EQ(p.ExitCode(), 0u);
      EXPECT_FALSE(DirectoryExists(RunFolder)) << "temporary folder left behind";
    } else {
      EXPECT_EQ(seen.back(), RGB(0, 0, 255)) << "the show stopped on the damaged slide\n" << Describe(s);
      EndWithKey(p);
    }
    Run.reset();
  }
}
