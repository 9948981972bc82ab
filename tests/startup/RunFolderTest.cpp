// The temporary folder of one run: which folder a run may take beside a live
// one, and that its clean-up takes only what the run wrote.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>

#include "player/QVLB_Common.h"
#include "player/RunFolder.h"
#include "tests/support/FolderListing.h"
#include "tests/support/ShowAttach.h"
#include "vcl/SysUtils.h"

using namespace vcl;
using showattach::WriteFileBytes;

namespace {

std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

class RunFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = GetTempFolder() + "runfolder_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
    DeleteFolder(Folder, true);
  }
  void TearDown() override { DeleteFolder(Folder, true); }
  std::set<std::string> Left() { return FolderEntries(Folder); }
  std::string Folder;
};

TEST_F(RunFolder, FilesTheRunDidNotWriteSurviveItsCleanUpAndKeepTheFolder) {
  TRunFolder run;
  run.Use(Folder);
  run.Create();
  ASSERT_TRUE(DirectoryExists(Folder));
  WriteFileBytes(Folder + "before.bld", Text("another run's show file"));
  run.CreateFile(Folder + "UnzDLL.dll");
  // Written by the run's extraction, which says so, read-only among them.
  WriteFileBytes(Folder + "song.mp3", Text("mp3"));
  run.Written(Folder + "song.mp3");
  WriteFileBytes(Folder + "ro.ttf", Text("font"));
  SetFileAttributesA((Folder + "ro.ttf").c_str(), FILE_ATTRIBUTE_READONLY);
  run.Written(Folder + "RO.TTF");
  // One the run wrote and deleted again itself (a rendered picture).
  run.Written(Folder + "gone.jpg");
  WriteFileBytes(Folder + "during.jpg", Text("another run's picture"));

  run.RemoveWritten();
  EXPECT_EQ(Left(), (std::set<std::string>{"before.bld", "during.jpg"}));
  EXPECT_EQ(showattach::ReadFileBytes(Folder + "before.bld"), Text("another run's show file"));
}

TEST_F(RunFolder, TheFolderGoesWhenTheRunMadeItAndLeftNothingElse) {
  struct Case {
    const char* what;
    bool existedBefore;
    bool removed;
  } cases[] = {{"made by the run", false, true}, {"there before the run", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFolder(Folder, true);
    if (c.existedBefore) {
      ASSERT_TRUE(ForceDirectories(ExcludeTrailingBackslash(Folder)));
    }
    TRunFolder run;
    run.Use(Folder);
    run.Create();
    run.CreateFile(Folder + "QVLBARC.ZIP");
    run.RemoveWritten();
    EXPECT_EQ(DirectoryExists(Folder), !c.removed);
    EXPECT_TRUE(Left().empty());
  }
}

TEST_F(RunFolder, AFileAnotherRunHoldsOpenIsNotTheRunsToRemove) {
  TRunFolder run;
  run.Use(Folder);
  run.Create();
  WriteFileBytes(Folder + "QVLBARC.ZIP", Text("the live run's archive"));
  HANDLE held = CreateFileA((Folder + "QVLBARC.ZIP").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(run.CreateFile(Folder + "QVLBARC.ZIP"), EFCreateError);
  run.RemoveWritten();
  CloseHandle(held);
  EXPECT_EQ(showattach::ReadFileBytes(Folder + "QVLBARC.ZIP"), Text("the live run's archive"));
  EXPECT_TRUE(DirectoryExists(Folder));
}

TEST_F(RunFolder, ALiveRunsFolderIsTakenUntilItsCleanUpAndTheNextFreeOneServes) {
  auto candidate = [&](int n) { return ExcludeTrailingBackslash(Folder) + (n ? IntToStr(n) : "") + "\\"; };
  TRunFolder first, second, third;
  ASSERT_TRUE(first.ClaimFirstFree(candidate, 3));
  EXPECT_EQ(first.Path(), candidate(0));
  // The hold does not care how the folder is spelt.
  EXPECT_FALSE(second.Claim(UpperCase(ExcludeTrailingBackslash(Folder))));
  ASSERT_TRUE(second.ClaimFirstFree(candidate, 3));
  EXPECT_EQ(second.Path(), candidate(1));
  ASSERT_TRUE(third.ClaimFirstFree(candidate, 3));
  EXPECT_EQ(third.Path(), candidate(2));
  TRunFolder fourth;
  EXPECT_FALSE(fourth.ClaimFirstFree(candidate, 3));
  // Once the first run has cleaned up, a new run takes the usual folder.
  first.RemoveWritten();
  EXPECT_TRUE(fourth.ClaimFirstFree(candidate, 3));
  EXPECT_EQ(fourth.Path(), candidate(0));
}

}  // namespace
