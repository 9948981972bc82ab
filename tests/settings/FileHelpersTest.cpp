/*
 * Runs the folder, file search and font helpers against real files under the temp folder. TreeTest
 * builds a small tree before each of its tests, with read-only entries and a dot file, and clears
 * it afterwards; List turns a search result into sorted names relative to the root. The remaining
 * tests cover absent folders, system folders, font registration and a prepared tree that contains
 * a link.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "player/QVLB_Common.h"
#include "tests/support/FontFixture.h"

using namespace vcl;

namespace {

// The read-only attribute is set last, after the byte is written and the handle closed. A failed
// ASSERT leaves only this helper, not the calling test.
void Touch(const std::string& path, bool readOnly = false) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD n;
  WriteFile(h, "x", 1, &n, nullptr);
  CloseHandle(h);
  if (readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
}

class TreeTest : public testing::Test {
 protected:
  // root\a.txt, root\b.jpg (read-only), root\.hidden, root\sub\c.txt (read-only),
  // root\sub\deep\d.txt, root\sub2 (read-only folder)
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's tree.
    root = GetTempFolder() + "qvlb_tree_" + IntToStr(GetCurrentProcessId());
    DeleteFolder(root, true);
    ForceDirectories(root + "\\sub\\deep");
    CreateDirectoryA((root + "\\sub2").c_str(), nullptr);
    Touch(root + "\\a.txt");
    Touch(root + "\\b.jpg", true);
    Touch(root + "\\.hidden");
    Touch(root + "\\sub\\c.txt", true);
    Touch(root + "\\sub\\deep\\d.txt");
    SetFileAttributesA((root + "\\sub2").c_str(), FILE_ATTRIBUTE_READONLY);
  }
  void TearDown() override {
    // DeleteFolder skips dot names, so this file must go first or its folder would not be empty
    // and would stay.
    DeleteFileA((root + "\\.hidden").c_str());
    DeleteFolder(root, true);
  }
  // The mask must begin with root, because that many characters are cut from each result. Sorting
  // makes the expectations independent of the order in which the file system returns names.
  std::vector<std::string> List(const std::string& mask, bool recurse, bool folders) {
    TStringList l;
    FindFiles(mask, &l, recurse, false, folders);
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l.Strings(i).substr(root.size()));
    std::sort(v.begin(), v.end());
    return v;
  }
  std::string root;
};

}  // namespace

TEST_F(TreeTest, ListsMatchingFilesSkippingDotNames) {
  EXPECT_EQ(List(root + "\\*.*", false, false), (std::vector<std::string>{"\\a.txt", "\\b.jpg"}));
  EXPECT_EQ(List(root + "\\*.txt", true, false),
            (std::vector<std::string>{"\\a.txt", "\\sub\\c.txt", "\\sub\\deep\\d.txt"}));
}

TEST_F(TreeTest, ListFoldersListsTheFirstLevelOnlyEvenWhenRecursing) {
  // No file matches *.zzz, yet both folders appear: folders are listed regardless of the mask.
  // sub\deep is absent although recursion is on.
  EXPECT_EQ(List(root + "\\*.zzz", true, true), (std::vector<std::string>{"\\sub", "\\sub2"}));
  EXPECT_EQ(List(root + "\\*.txt", false, true), (std::vector<std::string>{"\\a.txt", "\\sub", "\\sub2"}));
}

TEST_F(TreeTest, DeleteFolderRemovesTheTreeAndKeepsTheCurrentFolder) {
  DeleteFileA((root + "\\.hidden").c_str());  // dot names are never deleted; see below
  std::string before = GetCurrentDir();
  DeleteFolder(root, true);
  EXPECT_FALSE(DirectoryExists(root));
  EXPECT_EQ(GetCurrentDir(), before);
}

TEST_F(TreeTest, ADotFileIsNeitherListedNorDeleted) {
  // The root is given with a trailing backslash here and without one in the other tests. It
  // survives because .hidden is still inside.
  DeleteFolder(root + "\\", true);
  EXPECT_TRUE(FileExists(root + "\\.hidden"));
  EXPECT_FALSE(DirectoryExists(root + "\\sub"));
}

TEST(FileHelpers, MissingFolderDoesNothing) {
  std::string before = GetCurrentDir();
  TStringList l;
  FindFiles("C:\\no\\such\\folder\\*.*", &l, true, false, true);
  EXPECT_EQ(l.Count(), 0);
  DeleteFolder("C:\\no\\such\\folder", true);
  EXPECT_EQ(GetCurrentDir(), before);
}

TEST(FileHelpers, TempFolderEndsInABackslashAndExists) {
  std::string t = GetTempFolder();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '\\');
  EXPECT_TRUE(DirectoryExists(t));
  // Three characters is the length of a bare drive root such as C:\.
  EXPECT_GE(GetMyDocumentsFolder().size(), 3u);
}

TEST(FileHelpers, PlatformIsNT) { EXPECT_TRUE(IsWinNT()); }

TEST(FileHelpers, FontsOfAFolderAreRegisteredAndRemoved) {
  std::string dir = GetTempFolder() + "qvlb_fonts_" + IntToStr(GetCurrentProcessId()) + "\\";
  ForceDirectories(dir);
  if (!WriteUniqueFont(dir + "probe.ttf")) GTEST_SKIP() << "fonts-liberation is not installed";
  // Were the family already present, the check after InstallFonts would prove nothing.
  ASSERT_FALSE(FontFamilyExists(UniqueFontFamily));
  InstallFonts(dir);
  EXPECT_TRUE(FontFamilyExists(UniqueFontFamily));
  RemoveFonts(dir);
  EXPECT_FALSE(FontFamilyExists(UniqueFontFamily));
  DeleteFolder(dir, true);
  EXPECT_FALSE(DirectoryExists(dir));
}

TEST(FileHelpers, DeleteFolderNeverWalksALinkOutOfTheTree) {
  const char* bin = getenv("QVLB_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  // The variable holds a path with forward slashes: /build becomes
  // Z:\build\tests\fixtures\linktree once the loop has replaced them.
  std::string base = std::string("Z:") + bin + "/tests/fixtures/linktree";
  for (char& c : base)
    if (c == '/') c = '\\';
  // The file must exist beforehand, or its survival could not be judged below.
  ASSERT_TRUE(FileExists(base + "\\outside\\keep.txt"));
  DeleteFolder(base + "\\tree", true);
  EXPECT_TRUE(FileExists(base + "\\outside\\keep.txt"));
  EXPECT_FALSE(FileExists(base + "\\tree\\sub\\a.txt"));
}
