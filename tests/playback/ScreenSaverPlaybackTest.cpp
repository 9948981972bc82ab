// The real screen saver under this display with shows made by make_show:
// what it puts on the screen and when, how input ends it, and the preview
// in a parent window of this process.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "player/AppendedData.h"
#include "player/QVLB_Common.h"
#include "tests/support/AviWriter.h"
#include "tests/support/FolderListing.h"
#include "tests/support/PasswordSetting.h"
#include "tests/support/ScreenSaverPlayback.h"
#include "tests/support/ScreenSaverProcess.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/ShowWriter.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TimeBounds.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"

using namespace vcl;
using namespace scrprocess;
using timebounds::About;
using timebounds::EndBoundMs;

TEST_F(ScreenSaverPlayback, ColourSlidesShowInOrderAtTheirTimesAndLoopUntilAKey) {
  ScrProcess& p = PlayColours("slide red.bmp\ntime 1500\nslide green.bmp\ntime 1500\nslide blue.bmp\ntime 1500\n");
  ASSERT_NE(Window, nullptr);
  std::set<std::string> midSlide;
  std::vector<Sample> s = Watch(p, 8000, [&](DWORD at) {
    if (at >= 2200 && midSlide.empty()) midSlide = FolderEntries(RunFolder, true);
  });
  // Pictures are deleted once rendered and extracted again when the show
  // comes back to them.
  EXPECT_TRUE(midSlide.count("qvlbfss.bld"));
  for (const char* picture : {"red.bmp", "green.bmp", "blue.bmp"}) EXPECT_FALSE(midSlide.count(picture)) << picture;
  std::vector<Sample> ch = Changes(s);
  if (!ch.empty() && ch.front().Colour == 0) ch.erase(ch.begin());
  std::vector<COLORREF> want{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 0)};
  ASSERT_GE(ch.size(), want.size()) << Describe(s);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(ch[i].Colour, want[i]) << "change " << i << " of\n" << Describe(s);
    if (i > 0) EXPECT_TRUE(About(ch[i].At - ch[i - 1].At, 1500)) << Describe(s);
  }
  EXPECT_TRUE(DirectoryExists(RunFolder));
  EndWithKey(p);
}

TEST_F(ScreenSaverPlayback, TheFirstMouseEventOnlySetsTheReferenceAndALaterMoveEndsTheShow) {
  ScrProcess& p = PlayColours("slide red.bmp\ntime 60000\n");
  ASSERT_NE(Window, nullptr);
  // The platform's own move after the window appears has come by now.
  Watch(p, 1500);
  ASSERT_TRUE(p.Running()) << "the first mouse event ended the show";
  MoveMouseTo(400, 350);
  EXPECT_TRUE(p.WaitForExit(3000)) << "a move elsewhere did not end the show";
  EXPECT_FALSE(DirectoryExists(RunFolder));
}

TEST_F(ScreenSaverPlayback, ASlideWhoseScheduleForbidsItNowIsSkipped) {
  // The green slide could show only until 2000-01-01.
  ScrProcess& p =
      PlayColours("slide red.bmp\ntime 900\nslide green.bmp\ntime 900\nshownuntil 36526\nslide blue.bmp\ntime 900\n");
  ASSERT_NE(Window, nullptr);
  std::vector<Sample> s = Watch(p, 4200);
  std::vector<COLORREF> seen = Colours(s);
  ASSERT_GE(seen.size(), 4u) << Describe(s);
  EXPECT_EQ(std::vector<COLORREF>(seen.begin(), seen.begin() + 4),
            (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 0, 255)}))
      << Describe(s);
  for (COLORREF c : seen) EXPECT_NE(c, RGB(0, 255, 0)) << Describe(s);
  EndWithKey(p);
}

TEST_F(ScreenSaverPlayback, APasswordSetWithoutTheSystemsCheckerLetsAKeyEndTheShow) {
  ScreenSavePasswordSetting password;
  password.Set(1);
  ScrProcess& p = PlayColours("slide red.bmp\ntime 60000\n");
  ASSERT_NE(Window, nullptr);
  Watch(p, 1000);
  EndWithKey(p);
}

TEST_F(ScreenSaverPlayback, ARightClickOpensTheMenuAndTheShowGoesOnAfterIt) {
  ScrProcess& p = PlayColours("slide red.bmp\ntime 1500\nslide green.bmp\ntime 1500\n");
  ASSERT_NE(Window, nullptr);
  Watch(p, 700);
  ClickRight();
  HWND menu = nullptr;
  Watch(p, 1000, [&](DWORD) {
    HWND w = FindWindowA("#32768", nullptr);
    if (!menu && w && IsWindowVisible(w)) menu = w;
  });
  ASSERT_NE(menu, nullptr) << "no context menu";
  // This Wine lets no other process read a menu's items, so the third item
  // is known by what it does: the keys choose it.
  for (WORD key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) PressKey(key);
  HWND dialog = nullptr;
  for (DWORD start = GetTickCount(); !dialog && GetTickCount() - start < EndBoundMs && p.Running(); Sleep(50))
    for (HWND w : p.VisibleWindows()) {
      char title[64] = "";
      GetWindowTextA(w, title, sizeof title);
      if (std::string(title) == "Go To Slide...") dialog = w;
    }
  ASSERT_NE(dialog, nullptr) << "the menu's third item did not open \"Go To Slide...\"";
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  std::vector<Sample> s = Watch(p, 3500, 40, 40);
  ASSERT_TRUE(p.Running()) << "closing the menu and the dialog ended the show";
  EXPECT_GE(Colours(s).size(), 2u) << "the show froze after the menu\n" << Describe(s);
  EndWithKey(p);
}

// What the child draws does not reach this display from another process
// (the parent's surface is this process's), so the thumbnails themselves are
// checked in the preview's own tests; here the run around them.
TEST_F(ScreenSaverPlayback, ThePreviewLivesInItsParentAndEndsWithIt) {
  Picture("a.bmp", RGB(255, 0, 0));
  Picture("ta.bmp", RGB(255, 255, 0), 60, 60);
  Make("slide a.bmp\nthumbnail ta.bmp\nbackground 800000\n");
  HWND parent = CreateWindowExA(0, "STATIC", "monitor", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 200, 150,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  ScrProcess p(Exe, "/p " + IntToStr(reinterpret_cast<intptr_t>(parent)));
  HWND child = nullptr;
  for (int i = 0; i < 400 && !child && p.Running(); ++i) {
    ScreenPixel(0, 0);
    HWND c = GetWindow(parent, GW_CHILD);
    if (c && IsWindowVisible(c))
      child = c;
    else
      Sleep(50);
  }
  ASSERT_NE(child, nullptr) << "no preview window in the parent";
  RECT r;
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 150);
  EXPECT_EQ(GetWindowLongA(child, GWL_STYLE) & (WS_CHILD | WS_CAPTION | WS_BORDER), LONG(WS_CHILD));
  // Thumbnails keep coming: the preview runs until its parent goes.
  Watch(p, 2500, 0, 0);
  ASSERT_TRUE(p.Running());
  EXPECT_TRUE(DirectoryExists(PreviewFolder));
  DestroyWindow(parent);
  EXPECT_TRUE(p.WaitForExit(5000)) << "the preview outlived its parent";
  EXPECT_EQ(p.ExitCode(), 0u);
  EXPECT_FALSE(DirectoryExists(PreviewFolder));
}

TEST_F(ScreenSaverPlayback, AVideoSlidePlaysInItsRectangleAndTheShowGoesOnAfterIt) {
  ColourPictures();
  // The first frame, the slide's still picture, is blue; the rest yellow.
  ASSERT_TRUE(WriteTestAvi(
      Dir + "clip.avi", 64, 48, 10, [](int frame, int, int) { return frame == 0 ? clBlue : clYellow; }, false, 32));
  Make("slide clip.avi\ntime 400\nslide red.bmp\ntime 60000\n");
  ScrProcess p(Exe, "/s");
  ASSERT_NE(p.WaitForWindow(), nullptr);
  std::set<std::string> during;
  std::vector<Sample> s =
      Watch(p, 4000, GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, [&](DWORD at) {
        if (at >= 3500 && during.empty()) during = FolderEntries(RunFolder, true);
      });
  EXPECT_EQ(Colours(s), (std::vector<COLORREF>{RGB(0, 0, 255), RGB(255, 255, 0), RGB(255, 0, 0)})) << Describe(s);
  // The video stays in the folder after its still frame was rendered.
  EXPECT_TRUE(during.count("clip.avi"));
  EXPECT_FALSE(during.count("red.bmp"));
  EndWithKey(p);
}

TEST_F(ScreenSaverPlayback, ManyFastSlideChangesKeepTheProcessMemoryFlat) {
  std::string desc;
  for (int i = 0; i < 20; ++i) {
    std::string name = "s" + IntToStr(i) + ".bmp";
    Picture(name, RGB(12 * i, 255 - 12 * i, (i % 2) * 200));
    desc += "slide " + name + "\ntime 1\n";
  }
  Make(desc);
  ScrProcess p(Exe, "/s");
  ASSERT_NE(p.WaitForWindow(), nullptr);
  auto memory = [&] {
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof m;
    GetProcessMemoryInfo(p.Process(), &m, sizeof m);
    return static_cast<int64_t>(m.PagefileUsage);
  };
  // A full-screen bitmap comes and goes with every change, so each figure is
  // the least seen over two seconds: what stays, not what is passing.
  int64_t early = INT64_MAX, late = INT64_MAX;
  std::vector<Sample> s = Watch(p, 14000, [&](DWORD at) {
    if (at >= 2000 && at < 4000) early = std::min(early, memory());
    if (at >= 12000) late = std::min(late, memory());
  });
  ASSERT_TRUE(early != INT64_MAX && late != INT64_MAX);
  EXPECT_GE(Changes(s).size(), 50u) << "the show did not keep changing slides";
  // The least seen can still catch one screen bitmap in passing on a loaded
  // machine; a leak of anything per change would add up over the changes.
  const int64_t screenBitmap = int64_t(GetSystemMetrics(SM_CXSCREEN)) * GetSystemMetrics(SM_CYSCREEN) * 4;
  EXPECT_LT(late - early, 2 * 1024 * 1024 + screenBitmap) << "memory grew from " << early << " to " << late;
  EndWithKey(p);
}

TEST_F(ScreenSaverPlayback, AKeyDuringALongTransitionBreaksItOffAndEndsTheShow) {
  // The green slide comes in with a six-second blend.
  ScrProcess& p = PlayColours("slide red.bmp\ntime 1000\nslide green.bmp\ntransition 0 6000\ntime 60000\n");
  ASSERT_NE(Window, nullptr);
  std::vector<Sample> s = Watch(p, 1800);
  ASSERT_FALSE(Colours(s).empty());
  EXPECT_EQ(Colours(s).front(), RGB(255, 0, 0)) << Describe(s);
  DWORD pressed = GetTickCount();
  PressKey(VK_SPACE);
  EXPECT_TRUE(p.WaitForExit(8000));
  EXPECT_LT(GetTickCount() - pressed, EndBoundMs) << "the transition ran on after the key";
  EXPECT_EQ(p.ExitCode(), 0u);
  EXPECT_FALSE(DirectoryExists(RunFolder));
}

TEST_F(ScreenSaverPlayback, SlidesWhoseCropCannotBeMadePlayWithoutTheirPictures) {
  // The first slide's crop is empty, the second's past any bitmap; each
  // shows its background instead of its picture.
  ScrProcess& p = PlayColours(
      "slide red.bmp\ntime 900\ncrop 5 1 3 4\nbackground 00FFFF\n"
      "slide green.bmp\ntime 900\ncrop 0 0 2147483647 2147483647\nbackground FF00FF\n"
      "slide blue.bmp\ntime 900\n");
  ASSERT_NE(Window, nullptr);
  size_t windows = 0;
  std::vector<Sample> s = Watch(p, 4500, [&](DWORD) { windows = std::max(windows, p.VisibleWindows().size()); });
  ASSERT_TRUE(p.Running()) << "the show ended by itself\n" << Describe(s);
  EXPECT_EQ(windows, 1u) << "a window appeared over the show";
  std::vector<COLORREF> seen = Colours(s);
  ASSERT_GE(seen.size(), 4u) << Describe(s);
  EXPECT_EQ(std::vector<COLORREF>(seen.begin(), seen.begin() + 4),
            (std::vector<COLORREF>{RGB(0, 255, 255), RGB(255, 0, 255), RGB(0, 0, 255), RGB(0, 255, 255)}))
      << Describe(s);
  EndWithKey(p);
}

// A slide whose follower waits for its fore sound's end keeps its own time:
// the follower's sound is on disk before the show, so preparing it takes no
// extraction. The show plays its sounds through our fmod.dll.
TEST_F(ScreenSaverPlayback, ASlideBeforeOneThatWaitsForItsSoundsEndKeepsItsOwnTime) {
  const std::string key = KeyNameFromExe(Exe);
  RegWriteBool("Settings", "Silent", false, key);
  ColourPictures();
  showattach::WriteFileBytes(Dir + "fmod.dll", showattach::ReadFileBytes(testsupport::BinaryDir() + "\\bin\\fmod.dll"));
  showattach::WriteFileBytes(Dir + "tone.mp3",
                             showattach::ReadFileBytes(testsupport::BinaryDir() + "\\tests\\fixtures\\tone22m.mp3"));
  Make(
      "slide red.bmp\ntime 4000\n"
      "slide green.bmp\ntime 1000\nsound tone.mp3\npoke slide1.Duration 2\n"
      "slide blue.bmp\ntime 60000\n");
  ScrProcess p(Exe, "/s");
  ASSERT_NE(p.WaitForWindow(), nullptr);
  std::vector<Sample> s = Watch(p, 11000);
  std::vector<Sample> ch = Changes(s);
  if (!ch.empty() && ch.front().Colour == 0) ch.erase(ch.begin());
  ASSERT_GE(ch.size(), 3u) << Describe(s);
  EXPECT_EQ(ch[0].Colour, RGB(255, 0, 0)) << Describe(s);
  EXPECT_EQ(ch[1].Colour, RGB(0, 255, 0)) << Describe(s);
  EXPECT_EQ(ch[2].Colour, RGB(0, 0, 255)) << Describe(s);
  EXPECT_TRUE(About(ch[1].At - ch[0].At, 4000)) << Describe(s);
  // The 1.5 s sound, up to the output's buffer late, then the slide's 1000 ms.
  EXPECT_GE(static_cast<int>(ch[2].At - ch[1].At), 1500 + 1000 - 100) << Describe(s);
  EXPECT_LT(static_cast<int>(ch[2].At - ch[1].At), 1500 + 1000 + 1500 + timebounds::LateMs) << Describe(s);
  EndWithKey(p);
  RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}
