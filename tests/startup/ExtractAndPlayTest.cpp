// The extraction window inside this process, where the fonts it registers
// can be seen (fonts added by another process are not visible here).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "player/PlayFreestanding.h"
#include "player/QVLB_Common.h"
#include "tests/support/FontFixture.h"
#include "tests/support/MessageBoxCloser.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/ShowWindowProbe.h"
#include "tests/support/ShowWriter.h"
#include "tests/support/ZipBuilder.h"
#include "vcl/SysUtils.h"

using namespace vcl;
using zipbuilder::Bytes;

namespace {

TEST(ExtractAndPlay, FontsOfTheShowAreRegisteredDuringItOnly) {
  std::string dir = GetTempFolder() + "startup_inproc\\";
  ASSERT_TRUE(ForceDirectories(ExcludeTrailingBackslash(dir)));
  std::string font = dir + "unique.ttf";
  ASSERT_TRUE(WriteUniqueFont(font));
  std::string program = dir + "show.scr";
  // The test program's own file serves as the program part, with a show and a font packed behind
  // it.
  showattach::WriteFileBytes(
      program, showattach::Attach(showattach::ReadFileBytes(ParamStr(0)), showattach::PlaceholderEngine(),
                                  zipbuilder::MakeZip({{"QVLBFSS.bld", showwriter::WriteShow(showwriter::WShow{})},
                                                       {"Unique.ttf", showattach::ReadFileBytes(font)}})));
  // The folder is named after the running process, not after the program handed to ExtractAndPlay.
  std::string folder = GetTempFolder() + KeyNameFromExe(ParamStr(0)) + "~s";
  // Were the family already known, seeing it during the show would prove nothing.
  ASSERT_FALSE(FontFamilyExists(UniqueFontFamily));

  bool shown = false, fontDuring = false, fileDuring = false;
  {
    // The probe must be set up before ExtractAndPlay, since the show is over when that call
    // returns; the callback only notes what it sees, and the checks follow once the form is gone.
    ShowWindowProbe probe(
        [&] {
          shown = true;
          fontDuring = FontFamilyExists(UniqueFontFamily);
          fileDuring = FileExists(folder + "\\Unique.ttf");
        },
        VK_SPACE);
    auto* form = new TPlayFreeStandingForm(Application);
    form->DoCreate();
    form->FScreenSaver = true;
    form->ExtractAndPlay(program);
    delete form;
  }

  EXPECT_TRUE(shown);
  EXPECT_TRUE(fileDuring);
  EXPECT_TRUE(fontDuring);
  EXPECT_FALSE(FontFamilyExists(UniqueFontFamily));
  EXPECT_FALSE(DirectoryExists(folder));
  DeleteFolder(dir, true);
}

// Once the show plays, the progress handler serves the show's own sound
// extractions: input that has not ended the show does not cancel them.
TEST(ExtractAndPlay, InputDuringTheShowDoesNotCancelItsSoundExtractions) {
  std::string dir = GetTempFolder() + "startup_inproc\\";
  ASSERT_TRUE(ForceDirectories(ExcludeTrailingBackslash(dir)));
  std::string program = dir + "show.scr";
  // An empty show: no load thread shares the archive with this test.
  showattach::WriteFileBytes(
      program, showattach::Attach(showattach::ReadFileBytes(ParamStr(0)), showattach::PlaceholderEngine(),
                                  zipbuilder::MakeZip({{"QVLBFSS.bld", showwriter::WriteShow(showwriter::WShow{})},
                                                       {"late.wav", Bytes("wave")}})));
  std::string folder = GetTempFolder() + KeyNameFromExe(ParamStr(0)) + "~s\\";
  int code = -1;
  bool extracted = false;
  auto* form = new TPlayFreeStandingForm(Application);
  {
    ShowWindowProbe probe(
        [&] {
          // A key held down, as one the password check refused would be.
          INPUT in{};
          in.type = INPUT_KEYBOARD;
          in.ki.wVk = 'Q';
          SendInput(1, &in, sizeof in);
          DeleteFileA((folder + "late.wav").c_str());
          form->ZipMaster1->FSpecArgs()->Clear();
          form->ZipMaster1->FSpecArgs()->Add("late.wav");
          form->ZipMaster1->Extract();
          code = form->ZipMaster1->ErrCode;
          extracted = FileExists(folder + "late.wav");
          in.ki.dwFlags = KEYEVENTF_KEYUP;
          SendInput(1, &in, sizeof in);
        },
        VK_SPACE);
    form->DoCreate();
    form->FScreenSaver = true;
    form->ExtractAndPlay(program);
  }
  delete form;
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(extracted);
  EXPECT_FALSE(DirectoryExists(folder));
  DeleteFolder(dir, true);
}

TEST(ExtractAndPlay, AProgramFileThatCannotBeOpenedIsReportedAndLeavesNoFolder) {
  std::string folder = GetTempFolder() + KeyNameFromExe(ParamStr(0)) + "~s";
  // A folder left by an earlier run would make the last check fail for the wrong reason.
  DeleteFolder(folder, true);
  ASSERT_FALSE(DirectoryExists(folder));
  // Set up first, because a modal message box would hold this thread inside ExtractAndPlay.
  TMessageBoxCloser box("Error");
  auto* form = new TPlayFreeStandingForm(Application);
  form->DoCreate();
  form->FScreenSaver = true;
  form->ExtractAndPlay(GetTempFolder() + "no such program.scr");
  delete form;
  ASSERT_TRUE(box.Closed());
  EXPECT_EQ(box.Text(), "Unable to open the program file for input.");
  EXPECT_FALSE(DirectoryExists(folder));
}

}  // namespace
