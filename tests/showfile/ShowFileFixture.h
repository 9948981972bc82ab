// Loads show files written by the test writer into a fresh show, on a screen
// of fixed resolution, with the reader's messages recorded instead of shown.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "player/ScreenMetrics.h"
#include "player/SlideShow.h"
#include "player/SlideShowFile.h"
#include "tests/support/ShowWriter.h"
#include "vcl/ImgList.h"

// One message as the reader reported it, kept whole so that a test can check its kind, text and
// caption.
struct TRecordedMessage {
  TShowFileMessage Kind;
  std::string Text, Caption;
};

class ShowFileTest : public testing::Test {
 protected:
  // 1024 x 768 pixels over 270 x 203 mm.
  static constexpr int ScreenW = 1024, ScreenH = 768, ScreenWmm = 270, ScreenHmm = 203;

  // The message list is static and outlives each test, so it is emptied here before the recorder
  // goes in. GetTempPathA ends its answer with a backslash, so the folder name is appended
  // directly, and the process id keeps test processes running side by side out of each other's
  // files.
  void SetUp() override {
    SetScreenMetrics(&Metrics);
    Messages().clear();
    SetShowFileMessageHandler(&Record);
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    Folder = std::string(dir) + "QvlbShowFile" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(Folder.c_str(), nullptr);
    NewShow();
  }
  // The show goes before its thumbnail list and before the metrics are withdrawn. The files must
  // be deleted before the folder, because RemoveDirectoryA only removes an empty one.
  void TearDown() override {
    Show.reset();
    Thumbs.reset();
    SetScreenMetrics(nullptr);
    SetShowFileMessageHandler(nullptr);
    for (const std::string& f : Written) DeleteFileA(f.c_str());
    RemoveDirectoryA(Folder.c_str());
  }

  // The show is given a raw pointer to the thumbnail list, so the old show is destroyed before its
  // list is replaced.
  void NewShow() {
    Show.reset();
    Thumbs = std::make_unique<vcl::TImageList>();
    Show = std::make_unique<TSlideShow>(nullptr, Thumbs.get());
  }

  std::string Save(const std::vector<uint8_t>& bytes, const std::string& leaf = "show.bld") {
    std::string name = Folder + leaf;
    showwriter::SaveBytes(bytes, name);
    Written.push_back(name);
    return name;
  }
  // Loads into a fresh show; EReadError passes through.
  bool Load(const std::vector<uint8_t>& bytes, const std::string& leaf = "show.bld") {
    std::string name = Save(bytes, leaf);
    NewShow();
    return Show->LoadFromFile(name);
  }
  bool Load(const showwriter::WShow& show) { return Load(showwriter::WriteShow(show)); }

  TSlide& Slide(int i) { return *Show->Slides(i); }
  vcl::TPoint ToDevice(int32_t x, int32_t y) {
    TMetricPoint p = Metrics.LogicalToDevice(TMetricPoint{x, y});
    return vcl::TPoint(p.X, p.Y);
  }

  // Record is a plain static function without a fixture to write to, hence one list for the whole
  // process.
  static std::vector<TRecordedMessage>& Messages() {
    static std::vector<TRecordedMessage> m;
    return m;
  }
  static void Record(TShowFileMessage kind, const std::string& text, const std::string& caption) {
    Messages().push_back({kind, text, caption});
  }

  TFixedScreenMetrics Metrics{ScreenW, ScreenH, ScreenWmm, ScreenHmm};
  std::string Folder;
  std::vector<std::string> Written;
  std::unique_ptr<vcl::TImageList> Thumbs;
  std::unique_ptr<TSlideShow> Show;
};
