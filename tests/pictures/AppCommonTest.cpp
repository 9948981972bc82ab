/*
 * Checks that IsPictureFile returns whether a name counts as a picture and reports the matching
 * PictureExtensions entry through its index argument, which stays untouched when nothing matches.
 */
#include <gtest/gtest.h>

#include "player/App_Common.h"

TEST(IsPictureFile, NamesAndExtensions) {
  struct Case {
    const char* Name;
    bool Result;
    // A match does not imply true: exe, dll and scr set 49 to 51 yet return false.
    int Index;  // -1: left unchanged
  } cases[] = {
      {"photo.JPEG", true, 3},   {".jpeg", true, 3},        {"scan.TIFF", true, 29}, {"bmp", true, 0},
      {"clip.avi", true, 30},    {"C:\\a.b\\pic.cel", true, 52}, {"x.PNG", true, 25},  {"movie.mov", true, 31},
      {"setup.exe", false, 49},  {"lib.dll", false, 50},    {"saver.scr", false, 51}, {"notes.txt", false, -1},
      {"jpeg.", false, -1},      {"noext", false, -1},      {".tif", true, 29},       {"a.tiff.bak", false, -1},
  };
  for (const Case& c : cases) {
    // Lies beyond the last entry, 52, so it cannot be mistaken for a match.
    uint8_t index = 200;
    EXPECT_EQ(IsPictureFile(c.Name, index), c.Result) << c.Name;
    EXPECT_EQ(index, c.Index < 0 ? 200 : c.Index) << c.Name;
  }
}

TEST(IsPictureFile, TableHas53ShortLowerCaseEntries) {
  EXPECT_STREQ(PictureExtensions[0], "bmp");
  EXPECT_STREQ(PictureExtensions[30], "avi");
  EXPECT_STREQ(PictureExtensions[48], "psp");
  EXPECT_STREQ(PictureExtensions[52], "cel");
  for (int i = 0; i < PictureExtensionCount; ++i) {
    std::string e = PictureExtensions[i];
    // Four-letter endings have no entry of their own; JPEG and TIFF resolve to 3 and 29.
    EXPECT_TRUE(e.size() >= 2 && e.size() <= 3) << e;
    uint8_t index = 255;
    // Every entry finds itself: no entry shadows a later one.
    IsPictureFile(e, index);
    EXPECT_EQ(index, i) << e;
  }
}
