#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "player/AppendedData.h"
#include "player/QVLB_Common.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// Stores v with its low byte first, growing the vector when the four bytes do not fit; at equal to
// the size therefore appends.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A program image of `head` bytes with the block (skip field, N, engine, M,
// archive) at its end, then `tail` bytes; the stored lengths can lie.
std::vector<uint8_t> Image(size_t head, uint32_t n, uint32_t m, size_t engine, size_t archive, size_t tail,
                           int64_t offset = -1) {
  // head has to be 52 or more: a shorter image would be grown by the offset field at byte 48, and
  // the default offset would no longer meet the block.
  std::vector<uint8_t> b(head, 0x11);
  PutU32(b, 48, static_cast<uint32_t>(offset < 0 ? head : offset));
  b.insert(b.end(), 8, 0xEE);
  PutU32(b, b.size(), n);
  b.insert(b.end(), engine, 0xAA);
  PutU32(b, b.size(), m);
  b.insert(b.end(), archive, 0xBB);
  b.insert(b.end(), tail, 0xCC);
  return b;
}

bool Read(const std::vector<uint8_t>& image, TAppendedBlock& block) {
  TMemoryStream s;
  s.Write(image.data(), static_cast<int32_t>(image.size()));
  return ReadAppendedBlock(s, block);
}

TEST(AppendedBlock, FindsTheEngineAndTheArchive) {
  TAppendedBlock b;
  ASSERT_TRUE(Read(Image(200, 5, 7, 5, 7, 30), b));
  // 200 bytes of program, 8 skipped and 4 of length give 212; 5 engine bytes and 4 of length more
  // give 221.
  EXPECT_EQ(b.EngineOffset, 212);
  EXPECT_EQ(b.EngineLength, 5);
  EXPECT_EQ(b.ArchiveOffset, 221);
  EXPECT_EQ(b.ArchiveLength, 7);
  ASSERT_TRUE(Read(Image(64, 0, 0, 0, 0, 0), b));  // empty parts, nothing after
  EXPECT_EQ(b.ArchiveOffset, 64 + 16);
  EXPECT_EQ(b.ArchiveLength, 0);
}

TEST(AppendedBlock, BlocksThatDoNotFitMeanNoShow) {
  struct {
    const char* what;
    std::vector<uint8_t> image;
    // The real image is 129 bytes long (100 + 8 + 4 + 4 + 4 + 9). In 32 bits, 112 + 0xFFFFFFF0
    // would wrap to 96 and seem to fit, which is what the lengths near 2^32 are there to catch.
    bool attached;
  } cases[] = {
      {"archive ends at the end of the file", Image(100, 4, 9, 4, 9, 0), true},
      {"archive one byte longer than the file", Image(100, 4, 10, 4, 9, 0), false},
      {"engine longer than the file", Image(100, 400, 9, 4, 9, 0), false},
      {"engine length near 2^32", Image(100, 0xFFFFFFF0u, 9, 4, 9, 0), false},
      {"archive length near 2^32", Image(100, 4, 0xFFFFFFFFu, 4, 9, 0), false},
      {"offset at the end of the file", Image(100, 4, 9, 4, 9, 0, 100 + 8 + 4 + 4 + 4 + 9), false},
      {"offset past the end", Image(100, 4, 9, 4, 9, 0, 0x7FFFFFFF), false},
      {"offset near 2^32", Image(100, 4, 9, 4, 9, 0, 0xFFFFFFFFu), false},
      {"offset leaves no room for the lengths", Image(100, 4, 9, 4, 9, 0, 100 + 8 + 4 + 4 + 4 + 9 - 6), false},
      {"offset 0: the header's own bytes as lengths", Image(100, 4, 9, 4, 9, 0, 0), false},
  };
  for (auto& c : cases) {
    TAppendedBlock b;
    EXPECT_EQ(Read(c.image, b), c.attached) << c.what;
  }
}

TEST(AppendedBlock, FileTooShortForTheOffsetRaises) {
  TAppendedBlock b;
  // The offset field takes bytes 48 to 51, and here only two of them exist.
  EXPECT_THROW(Read(std::vector<uint8_t>(50, 0), b), EReadError);
}

TEST(AppendedBlock, ShowFolderNames) {
  struct {
    const char* program;
    bool preview, screenSaver;
    int number;
    const char* folder;
  } cases[] = {{"C:\\apps\\QVLBss.scr", false, true, 0, "C:\\t\\QVLBss~s\\"},
               {"C:\\apps\\QVLBss.scr", true, true, 0, "C:\\t\\QVLBss~p\\"},
               {"C:\\apps\\QVLBss.scr", false, false, 0, "C:\\t\\QVLBss\\"},
               {"C:\\apps\\my.show.scr", false, true, 0, "C:\\t\\my.show~s\\"},
               {"noext", true, true, 0, "C:\\t\\noext~p\\"},
               // A preview beside a live one; only previews are numbered.
               {"C:\\apps\\QVLBss.scr", true, true, 1, "C:\\t\\QVLBss~p1\\"},
               {"C:\\apps\\QVLBss.scr", true, true, 12, "C:\\t\\QVLBss~p12\\"},
               {"C:\\apps\\QVLBss.scr", false, true, 3, "C:\\t\\QVLBss~s\\"}};
  for (auto& c : cases)
    EXPECT_EQ(ShowTempFolder("C:\\t\\", c.program, c.preview, c.screenSaver, c.number), c.folder);
}

TEST(AppendedBlock, ShowFileEntryIsTheFirstBldElseTheLast) {
  struct {
    std::vector<std::string> names;
    const char* chosen;
  } cases[] = {{{"a.jpg", "QVLBFSS.BLD", "other.bld"}, "qvlbfss.bld"},
               {{"x/One.bld", "two.bld"}, "x/one.bld"},
               {{"a.jpg", "B.JPG"}, "b.jpg"},
               {{"show.bld.bak"}, "show.bld.bak"},
               {{}, ""}};
  for (auto& c : cases) {
    TStringList l;
    for (auto& n : c.names) l.Add(n);
    // The result is in lower case and keeps its path; .bld counts only at the very end of a name.
    EXPECT_EQ(ShowFileEntryName(l), c.chosen);
  }
}

TEST(AppendedBlock, RemoveShowFolderTakesDotFilesAndReadOnlyFiles) {
  std::string dir = GetTempFolder() + "startup_remove~s\\";
  ASSERT_TRUE(ForceDirectories(dir));
  for (const char* f : {".hidden", "..dots", "plain.jpg", "ro.ttf"}) std::ofstream(dir + f) << "x";
  SetFileAttributesA((dir + "ro.ttf").c_str(), FILE_ATTRIBUTE_READONLY);
  RemoveShowFolder(dir);
  EXPECT_FALSE(DirectoryExists(dir));
}

TEST(AppendedBlock, CopyStreamPartWritesExactlyThePart) {
  TMemoryStream s;
  std::string data = "0123456789abcdef";
  s.Write(data.data(), static_cast<int32_t>(data.size()));
  std::string file = GetTempFolder() + "startup_copy.bin";
  CopyStreamPart(s, 3, 5, file);
  std::ifstream in(file, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  EXPECT_EQ(got, "34567");
  DeleteFileA(file.c_str());
}

TEST(AppendedBlock, CopyStreamPartKeepsEveryByteAroundThePieceSize) {
  // A program file: 1000 bytes before the part, 5 after, every byte its own
  // value of a position-coded run.
  const int64_t piece = CopyPieceBytes;
  std::string file = GetTempFolder() + "startup_copy_pieces.bin";
  for (int64_t length : {int64_t{1}, piece - 1, piece, piece + 1, 2 * piece + 7}) {
    std::string data(static_cast<size_t>(1000 + length + 5), '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    TMemoryStream s;
    s.Write(data.data(), static_cast<int32_t>(data.size()));
    CopyStreamPart(s, 1000, length, file);
    std::ifstream in(file, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_EQ(got.size(), static_cast<size_t>(length)) << length;
    EXPECT_TRUE(got == data.substr(1000, static_cast<size_t>(length))) << length;
  }
  DeleteFileA(file.c_str());
}

}  // namespace
