// The fixture of the end-to-end runs of the real screen saver: shows made by
// make_show from solid-colour pictures, the screen sampled while they play,
// and the checks that a key ends the run and leaves nothing behind.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScreenSaverProcess.h"

namespace scrprocess {

struct Sample {
  DWORD At;
  COLORREF Colour;
};

// The run of distinct colours, with the time each began.
std::vector<Sample> Changes(const std::vector<Sample>& Samples);
// The distinct colours in order, without a black start.
std::vector<COLORREF> Colours(const std::vector<Sample>& Samples);
std::string Describe(const std::vector<Sample>& Samples);

}  // namespace scrprocess

class ScreenSaverPlayback : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A solid BMP of the colour, 4:3 like the design.
  void Picture(const std::string& Name, COLORREF Colour, int W = 64, int H = 48);
  void Make(const std::string& Description);
  // red.bmp, green.bmp and blue.bmp.
  void ColourPictures();

  // Makes a show of the red, green and blue pictures by Description and
  // starts it full screen; Window is its window once it is up.
  scrprocess::ScrProcess& PlayColours(const std::string& Description);

  // Samples the screen at (X, Y) every 40 ms for Ms, calling Each with the
  // time since the start; by default a point a quarter into the screen.
  std::vector<scrprocess::Sample> Watch(scrprocess::ScrProcess& P, DWORD Ms, int X, int Y,
                                        const std::function<void(DWORD)>& Each = nullptr);
  std::vector<scrprocess::Sample> Watch(scrprocess::ScrProcess& P, DWORD Ms,
                                        const std::function<void(DWORD)>& Each = nullptr);

  // Ends the show with a key and checks that it cleaned up.
  void EndWithKey(scrprocess::ScrProcess& P);

  std::string Dir, Exe, RunFolder, PreviewFolder;
  std::unique_ptr<scrprocess::ScrProcess> Run;
  HWND Window = nullptr;
};
