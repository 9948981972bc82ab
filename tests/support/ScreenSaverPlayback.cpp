/*
 * Plays a real show and reads it back as colours: pictures and a description go into a scratch
 * folder, MakeShow builds the program from them, ScrProcess runs it, and Watch turns the screen
 * into timed samples. SetUp has to run first, since the other methods write under Dir and
 * EndWithKey checks RunFolder. PlayColours keeps the process in Run and hands it back, so that
 * Watch and EndWithKey can be given it. The free functions reduce samples to colour changes for
 * comparison and for failure messages.
 */
#include "tests/support/ScreenSaverPlayback.h"

#include "player/AppendedData.h"
#include "player/QVLB_Common.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/ShowWriter.h"
#include "vcl/SysUtils.h"

using namespace vcl;
using namespace scrprocess;

namespace scrprocess {

std::vector<Sample> Changes(const std::vector<Sample>& Samples) {
  std::vector<Sample> out;
  for (const Sample& s : Samples)
    if (out.empty() || out.back().Colour != s.Colour) out.push_back(s);
  return out;
}

std::vector<COLORREF> Colours(const std::vector<Sample>& Samples) {
  std::vector<COLORREF> out;
  for (const Sample& s : Changes(Samples)) out.push_back(s.Colour);
  // Changes has merged equal neighbours, so at most one black entry leads. Black, black, red,
  // black, green becomes red, black, green: black between pictures still shows up.
  if (!out.empty() && out.front() == 0) out.erase(out.begin());
  return out;
}

std::string Describe(const std::vector<Sample>& Samples) {
  std::string out;
  // A COLORREF has red in its lowest byte, so the digits read blue, green, red: RGB(255, 0, 0)
  // prints as 0000FF.
  for (const Sample& s : Changes(Samples)) out += Format("%lu ms: %06lX\n", s.At, s.Colour);
  return out;
}

}  // namespace scrprocess

void ScreenSaverPlayback::SetUp() {
  Dir = GetCurrentDir() + "\\playback-e2e\\";
  ForceDirectories(ExcludeTrailingBackslash(Dir));
  Exe = Dir + "pbshow.scr";
  RunFolder = ShowTempFolder(GetTempFolder(), Exe, false, true);
  PreviewFolder = ShowTempFolder(GetTempFolder(), Exe, true, true);
  SetCursorPos(300, 300);
}

void ScreenSaverPlayback::TearDown() { DeleteFolder(Dir, true); }

void ScreenSaverPlayback::Picture(const std::string& Name, COLORREF Colour, int W, int H) {
  showattach::WriteFileBytes(Dir + Name, showwriter::MakeBitmapFile(W, H, [Colour](int, int) { return Colour; }));
}

void ScreenSaverPlayback::Make(const std::string& Description) {
  showattach::WriteFileBytes(Dir + "show.txt", std::vector<uint8_t>(Description.begin(), Description.end()));
  ASSERT_EQ(MakeShow(Dir + "show.txt", Exe), 0u);
}

void ScreenSaverPlayback::ColourPictures() {
  Picture("red.bmp", RGB(255, 0, 0));
  Picture("green.bmp", RGB(0, 255, 0));
  Picture("blue.bmp", RGB(0, 0, 255));
}

ScrProcess& ScreenSaverPlayback::PlayColours(const std::string& Description) {
  ColourPictures();
  Make(Description);
  Run = std::make_unique<ScrProcess>(Exe, "/s");
  Window = Run->WaitForWindow();
  return *Run;
}

std::vector<Sample> ScreenSaverPlayback::Watch(ScrProcess& P, DWORD Ms, int X, int Y,
                                               const std::function<void(DWORD)>& Each) {
  std::vector<Sample> out;
  DWORD start = GetTickCount();
  // The clock is read again each round, so time spent in Each counts too and samples lie at least
  // about 40 ms apart. The unsigned subtraction survives a wrap of the tick count. A process that
  // ends early shortens the result.
  for (DWORD at = 0; at < Ms && P.Running(); at = GetTickCount() - start) {
    out.push_back({at, ScreenPixel(X, Y)});
    if (Each) Each(at);
    Sleep(40);
  }
  return out;
}

std::vector<Sample> ScreenSaverPlayback::Watch(ScrProcess& P, DWORD Ms, const std::function<void(DWORD)>& Each) {
  return Watch(P, Ms, GetSystemMetrics(SM_CXSCREEN) / 4, GetSystemMetrics(SM_CYSCREEN) / 4, Each);
}

void ScreenSaverPlayback::EndWithKey(ScrProcess& P) {
  PressKey(VK_SPACE);
  EXPECT_TRUE(P.WaitForExit(5000)) << "a key did not end the show";
  EXPECT_EQ(P.ExitCode(), 0u);
  EXPECT_FALSE(DirectoryExists(RunFolder)) << "temporary folder left behind";
}
