// The real screen saver with shows made by make_show that are long or
// damaged in ways only a whole run shows: a key while a long show is read,
// a thumbnail list past its capacity, a video whose stream headers the
// system's AVI library trips over. Each run must play (or end on the key)
// with no window but the playback window, end on a key in good time and
// leave no folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "player/QVLB_Common.h"
#include "tests/support/ScreenSaverProcess.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/ShowWriter.h"
#include "tests/support/TimeBounds.h"
#include "vcl/SysUtils.h"

using namespace vcl;
using scrprocess::ScrProcess;
using timebounds::EndBoundMs;

namespace {

bool IsPlaybackWindow(HWND w) {
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  return std::string(cls) == "TSlidePrepForm";
}

std::string Describe(HWND w) {
  char cls[64] = {}, text[256] = {};
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, text, sizeof text);
  return std::string(cls) + " \"" + text + "\"";
}

class LongShowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = GetTempFolder() + "qvlb_longshow\\";
    Stem = std::string("L_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Src = Dir + Stem + "_src\\";
    ForceDirectories(ExcludeTrailingBackslash(Src));
    Exe = Dir + Stem + ".scr";
    RunFolder = GetTempFolder() + Stem + "~s";
    DeleteFolder(RunFolder, true);
    showattach::WriteFileBytes(Src + "red.bmp", showwriter::MakeBitmapFile(64, 48, [](int, int) { return 0x0000FFu; }));
    showattach::WriteFileBytes(Src + "dot.bmp", showwriter::MakeBitmapFile(1, 1, [](int, int) { return 0xC08030u; }));
  }
  void TearDown() override {
    DeleteFileA(Exe.c_str());
    DeleteFolder(RunFolder, true);
    DeleteFolder(Src, true);
  }

  void Make(const std::string& description) {
    showattach::WriteFileBytes(Src + "show.txt", std::vector<uint8_t>(description.begin(), description.end()));
    ASSERT_EQ(scrprocess::MakeShow(Src + "show.txt", Exe), 0u);
  }

  // Watches the run for Ms, noting every visible window but the playback
  // window; answers whether the run was still going at the end.
  bool Watch(ScrProcess& r, DWORD Ms) {
    const DWORD start = GetTickCount();
    do {
      for (HWND w : r.VisibleWindows())
        if (!IsPlaybackWindow(w)) Others.push_back(Describe(w));
      if (WaitForSingleObject(r.Process(), 50) == WAIT_OBJECT_0) return false;
    } while (GetTickCount() - start < Ms);
    return true;
  }

  // A key ends the run within the bound, with no other window on the way,
  // and the folder goes with it.
  void KeyEnds(ScrProcess& r) {
    scrprocess::PressKey(VK_SPACE);
    const DWORD pressed = GetTickCount();
    EXPECT_FALSE(Watch(r, EndBoundMs)) << "still running " << EndBoundMs << " ms after the key";
    EXPECT_LE(GetTickCount() - pressed, EndBoundMs + 200);
    ASSERT_TRUE(r.WaitForExit());
    EXPECT_EQ(r.ExitCode(), 0u);
    EXPECT_TRUE(Others.empty()) << "other windows: " << Others.front();
    EXPECT_FALSE(DirectoryExists(RunFolder)) << "temporary folder left behind";
  }

  // The show reaches the screen and plays on for Ms.
  void PlaysOn(ScrProcess& r, DWORD Ms) {
    ASSERT_TRUE(r.Started);
    HWND w = r.WaitForWindow();
    ASSERT_NE(w, nullptr) << "ended before any window, exit code " << r.ExitCode();
    ASSERT_TRUE(IsPlaybackWindow(w)) << "first window: " << Describe(w);
    EXPECT_TRUE(Watch(r, Ms)) << "ended by itself, exit code " << r.ExitCode();
  }

  std::string Dir, Stem, Src, Exe, RunFolder;
  std::vector<std::string> Others;
};

}  // namespace

TEST_F(LongShowRun, AKeyWhileALongShowIsReadEndsTheRun) {
  // 30,000 slides with thumbnails take seconds to read; without looking
  // for input the key was lost and the show played after it (the old
  // reader took over a minute for this one).
  Make("version 8.3\nthumbnailsize 8\nslide red.bmp\nthumbnail dot.bmp\nrepeat 29999\n");
  ScrProcess r(Exe, "/s");
  ASSERT_TRUE(r.Started);
  const std::string showFile = RunFolder + "\\QVLBFSS.bld";
  for (int i = 0; i < 400 && r.Running() && !FileExists(showFile); ++i) Sleep(25);
  ASSERT_TRUE(FileExists(showFile)) << "the show file was never extracted";
  // Well into the reading, before any window.
  Sleep(300);
  ASSERT_TRUE(r.Running());
  ASSERT_TRUE(r.VisibleWindows().empty()) << "the show was read already";
  KeyEnds(r);
}

TEST_F(LongShowRun, AThumbnailListPastItsCapacityPutsUpNoBox) {
  // 350 thumbnails of 255 x 255 are more than the list holds: each one
  // past it put up "Thumbnail Capacity Exceeded" over the saver, after
  // rebuilding the whole list.
  Make("thumbnailsize 255\nslide red.bmp\ntime 1500\nthumbnail dot.bmp\nrepeat 349\n");
  ScrProcess r(Exe, "/s");
  ASSERT_NO_FATAL_FAILURE(PlaysOn(r, 3000));
  KeyEnds(r);
}

TEST_F(LongShowRun, AVideoWithDamagedStreamHeadersDoesNotEndTheShow) {
  // A stream start of 0x80000000 made the AVI library assert, ending the
  // process before the first slide, the folder left behind; frames larger
  // than their format says overran the video player's frame buffer, and a
  // later opening of the video crashed.
  for (const char* damage : {"start 2147483648", "width 9"}) {
    SCOPED_TRACE(damage);
    Make(std::string("video 32 24 3\nvideopoke ") + damage + "\ntime 1500\nslide red.bmp\ntime 1500\n");
    ScrProcess r(Exe, "/s");
    ASSERT_NO_FATAL_FAILURE(PlaysOn(r, 5000));
    KeyEnds(r);
    Others.clear();
  }
}
