#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>

#include "player/QVLB_Common.h"
#include "tests/support/FolderListing.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/ZipBuilder.h"
#include "vcl/SysUtils.h"
#include "zip/ZipMaster.h"

using namespace vcl;
using zipbuilder::Bytes;
using zipbuilder::MakeZip;
using zipbuilder::ZipItem;
using showattach::ReadFileBytes;
using showattach::WriteFileBytes;

namespace {

// Makes repeatable data that differs by seed. The shifted index changes the sequence every 128
// bytes, so lost or swapped blocks show up: with seed 1, byte 0 is 1 but byte 128 is 128.
std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 7));
  return v;
}

// Lists folders as well as files. The expected sets are written in lower case, even for entries
// such as FMOD.DLL.
std::set<std::string> FilesIn(const std::string& dir) { return FolderEntries(dir, true); }

// A fresh folder with the archive written into it and an extraction target
// "out" below it, so anything that escapes the target lands in the top folder.
class ZipMasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the running test, so tests don't share files. A slash in a test name would act
    // as a folder separator and is replaced below.
    Top = GetTempFolder() + "zip_test_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(Top.begin(), Top.end(), '/', '_');
    // Removes what an interrupted earlier run may have left, which would upset the exact listings.
    DeleteFolder(Top, true);
    // Two levels below Top, so a name that climbs one or two folders still lands where the tests
    // look.
    Out = Top + "\\out\\deep";
    ASSERT_TRUE(ForceDirectories(Out));
    Zip.ExtrBaseDir = Out;
    Zip.ExtrOptions = ExtrOverWrite;
    Zip.Unattended = true;
  }
  void TearDown() override {
    // The archive is given up before the folder that holds it is deleted.
    Zip.SetZipFileName("");
    DeleteFolder(Top, true);
  }
  void Open(const std::vector<uint8_t>& archive) {
    ArchivePath = Top + "\\a.zip";
    WriteFileBytes(ArchivePath, archive);
    // Setting the name reads the directory at once, so ErrCode and Count can be checked right
    // after Open.
    Zip.SetZipFileName(ArchivePath);
  }
  void Extract(std::initializer_list<const char*> specs) {
    // Specs left from before would widen the selection. With no specs at all, every entry is
    // extracted.
    Zip.FSpecArgs()->Clear();
    for (const char* s : specs) Zip.FSpecArgs()->Add(s);
    Zip.Extract();
  }
  std::string Top, Out, ArchivePath;
  TZipMaster Zip;
};

TEST_F(ZipMasterTest, ListsEntriesInDirectoryOrder) {
  Open(MakeZip({{"zeta.txt", Bytes("z"), false},
                {"Sub/", {}, true},
                {"Sub/alpha.JPG", Pattern(5000, 1), false},
                {"mid.wav", Pattern(10, 2), true}}));
  EXPECT_EQ(Zip.ErrCode, 0);
  ASSERT_EQ(Zip.Count(), 4);
  EXPECT_EQ(Zip.DirEntry(0).FileName, "zeta.txt");
  EXPECT_EQ(Zip.DirEntry(1).FileName, "Sub/");
  EXPECT_TRUE(Zip.DirEntry(1).IsFolder);
  EXPECT_EQ(Zip.DirEntry(2).FileName, "Sub/alpha.JPG");
  EXPECT_EQ(Zip.DirEntry(2).UncompressedSize, 5000u);
  // The third field of an item asks for storing: this entry is deflated and must shrink, while the
  // stored one below keeps its 10 bytes.
  EXPECT_LT(Zip.DirEntry(2).CompressedSize, 5000u);
  EXPECT_EQ(Zip.DirEntry(3).CompressedSize, 10u);  // stored
  Zip.SetZipFileName("");
  EXPECT_EQ(Zip.Count(), 0);
}

TEST_F(ZipMasterTest, ExtractsStoredAndDeflatedEntriesWithoutFolders) {
  auto big = Pattern(300000, 7);  // several read blocks
  Open(MakeZip({{"stored.bin", Pattern(1000, 3), true},
                {"a/b/deflated.bin", big, false},
                {"empty.txt", {}, false}}));
  // The spec list was never filled, so all three entries are taken.
  EXPECT_EQ(Zip.Extract(), 3);
  EXPECT_EQ(Zip.ErrCode, 0) << Zip.Message;
  EXPECT_EQ(FilesIn(Out), (std::set<std::string>{"stored.bin", "deflated.bin", "empty.txt"}));
  EXPECT_EQ(ReadFileBytes(Out + "\\stored.bin"), Pattern(1000, 3));
  EXPECT_EQ(ReadFileBytes(Out + "\\deflated.bin"), big);
  EXPECT_TRUE(ReadFileBytes(Out + "\\empty.txt").empty());
  // Folder parts are dropped on extraction, so a/b/deflated.bin ends up directly in Out.
  EXPECT_FALSE(DirectoryExists(Out + "\\a"));
}

TEST_F(ZipMasterTest, SpecArgsSelectByNameAndPatternWithoutCase) {
  Open(MakeZip({{"FMOD.DLL", Bytes("1")},
                {"libs/other.dll", Bytes("2")},
                {"Font.TTF", Bytes("3")},
                {"QVLBFSS.bld", Bytes("4")},
                {"song.mp3", Bytes("5")},
                {"a.jpg", Bytes("6")},
                {"ab.jpg", Bytes("7")},
                {"noext", Bytes("8")}}));
  // Patterns are held against the whole entry name, folders included: "*b*" takes libs/other.dll
  // because of its folder, while plain "other.dll" does not match it. "*.*" stands for everything
  // here, even noext, although ZipNameMatches alone says no to that pair.
  struct Case {
    std::vector<const char*> specs;
    std::set<std::string> files;
  } cases[] = {
      {{"*.dll", "*.ttf", "*.mp3", "*.wav"}, {"fmod.dll", "other.dll", "font.ttf", "song.mp3"}},
      {{"qvlbfss.bld"}, {"qvlbfss.bld"}},
      {{"other.dll"}, {}},  // a plain name is the whole entry name
      {{"LIBS\\OTHER.DLL"}, {"other.dll"}},
      {{"?.jpg"}, {"a.jpg"}},
      {{"*b*"}, {"qvlbfss.bld", "other.dll", "ab.jpg"}},
      {{"*.*"}, {"fmod.dll", "other.dll", "font.ttf", "qvlbfss.bld", "song.mp3", "a.jpg", "ab.jpg", "noext"}},
      {{}, {"fmod.dll", "other.dll", "font.ttf", "qvlbfss.bld", "song.mp3", "a.jpg", "ab.jpg", "noext"}},
      {{"*.wav", "nothing"}, {}},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty target, so files of the previous one can't be counted.
    DeleteFolder(Out, true);
    ASSERT_TRUE(ForceDirectories(Out));
    Zip.FSpecArgs()->Clear();
    for (const char* s : c.specs) Zip.FSpecArgs()->Add(s);
    int n = Zip.Extract();
    std::string label = c.specs.empty() ? "(empty)" : c.specs[0];
    // Selecting nothing is no error: such a batch returns 0 files and leaves ErrCode at 0.
    EXPECT_EQ(Zip.ErrCode, 0) << label << ": " << Zip.Message;
    EXPECT_EQ(n, static_cast<int>(c.files.size())) << label;
    EXPECT_EQ(FilesIn(Out), c.files) << label;
    EXPECT_EQ(Zip.FSpecArgs()->Count(), 0) << label;
  }
}

TEST_F(ZipMasterTest, OverwritesOnlyWhenAsked) {
  Open(MakeZip({{"x.txt", Bytes("new")}}));
  WriteFileBytes(Out + "\\x.txt", Bytes("old contents"));
  Zip.ExtrOptions = 0;
  Extract({"x.txt"});
  EXPECT_EQ(ReadFileBytes(Out + "\\x.txt"), Bytes("old contents"));
  // Overwriting must also get past the read-only attribute, which would make a plain open for
  // writing fail.
  SetFileAttributesA((Out + "\\x.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  Zip.ExtrOptions = ExtrOverWrite;
  Extract({"x.txt"});
  EXPECT_EQ(Zip.ErrCode, 0) << Zip.Message;
  EXPECT_EQ(ReadFileBytes(Out + "\\x.txt"), Bytes("new"));
}

// What the extraction tells is what it wrote: not a file it left alone, not
// a refused name, not an entry above the cap.
TEST_F(ZipMasterTest, TellsEveryFileItCreatesOrReplaces) {
  Open(MakeZip({{"new.txt", Bytes("1")}, {"kept.txt", Bytes("2")}, {"sub/Replaced.txt", Bytes("3")},
                {"..", Bytes("4")}, {"big.bin", Bytes("12345")}}));
  WriteFileBytes(Out + "\\kept.txt", Bytes("old"));
  WriteFileBytes(Out + "\\Replaced.txt", Bytes("old"));
  Zip.MaxEntrySize = 4;
  std::vector<std::string> told;
  Zip.OnFileCreated = [&](const std::string& f) { told.push_back(f); };
  Zip.ExtrOptions = 0;
  Extract({"kept.txt"});
  EXPECT_TRUE(told.empty()) << told.front();
  Zip.ExtrOptions = ExtrOverWrite;
  Extract({"*.*"});
  EXPECT_EQ(told, (std::vector<std::string>{Out + "\\new.txt", Out + "\\kept.txt", Out + "\\Replaced.txt"}));
}

TEST_F(ZipMasterTest, ReportsProgressOfABatch) {
  Open(MakeZip({{"d/one.bin", Pattern(200000, 1)}, {"two.bin", Pattern(5, 2), true}, {"skip.txt", Bytes("s")}}));
  struct Ev {
    TProgressType kind;
    std::string name;
    int64_t size;
  };
  std::vector<Ev> ev;
  Zip.OnProgress = [&](TObject* sender, TProgressType k, const std::string& n, int64_t s) {
    EXPECT_EQ(sender, &Zip);
    ev.push_back({k, n, s});
  };
  Extract({"*.bin"});
  // Two totals, two NewFile events, at least one update for each file and the end event make
  // seven.
  ASSERT_GE(ev.size(), 7u);
  EXPECT_EQ(ev[0].kind, TotalFiles2Process);
  EXPECT_EQ(ev[0].size, 2);
  EXPECT_EQ(ev[1].kind, TotalSize2Process);
  EXPECT_EQ(ev[1].size, 200005);
  EXPECT_EQ(ev[2].kind, NewFile);
  EXPECT_EQ(ev[2].name, "d/one.bin");
  EXPECT_EQ(ev[2].size, 200000);
  EXPECT_EQ(ev.back().kind, EndOfBatch);
  int64_t sum = 0;
  size_t second = 0;
  // Walks the events between the first NewFile and the end. Updates carry the bytes since the last
  // report, not a running total, so they must add up to 200000 before the second file starts and
  // to 200005 at the end.
  for (size_t i = 3; i + 1 < ev.size(); ++i) {
    if (ev[i].kind == NewFile) {
      EXPECT_EQ(sum, 200000);
      EXPECT_EQ(ev[i].name, "two.bin");
      second = i;
      continue;
    }
    EXPECT_EQ(ev[i].kind, ProgressUpdate);
    sum += ev[i].size;
  }
  // Updates for the large file start at index 3, so a second NewFile at 5 or later means at least
  // two of them.
  EXPECT_GT(second, 4u);  // more than one report for the large file
  EXPECT_EQ(sum, 200005);
}

TEST_F(ZipMasterTest, CancelFromTheProgressEventEndsTheBatchAndRemovesTheFileBeingWritten) {
  auto big = Pattern(300000, 4);  // several reports
  Open(MakeZip({{"a.bin", Pattern(10, 1), true}, {"big.bin", big}, {"c.bin", Pattern(20, 3), true}}));
  struct Case {
    const char* what;
    TProgressType kind;  // cancel at the first report of this kind ...
    const char* name;    // ... for this entry
    std::set<std::string> files;
  } cases[] = {
      {"at a file's start", NewFile, "big.bin", {"a.bin"}},
      {"in the middle of a file", ProgressUpdate, "big.bin", {"a.bin"}},
      {"at the last file's start", NewFile, "c.bin", {"a.bin", "big.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFolder(Out, true);
    ASSERT_TRUE(ForceDirectories(Out));
    std::vector<std::string> started;
    Zip.OnProgress = [&](TObject*, TProgressType k, const std::string& n, int64_t) {
      if (k == NewFile) started.push_back(n);
      // The handler only raises the flag; the batch has to notice it after the event returns.
      if (k == c.kind && n == c.name) Zip.Cancel = true;
    };
    // Called without the Extract helper because the return value is needed. The list is empty
    // here, since the batch before cleared it.
    Zip.FSpecArgs()->Add("*.bin");
    // Only finished files count. Cancelling within big.bin gives 1, for a.bin, and the partly
    // written file must be gone.
    EXPECT_EQ(Zip.Extract(), static_cast<int>(c.files.size()));
    EXPECT_EQ(Zip.ErrCode, zeAborted);
    EXPECT_EQ(FilesIn(Out), c.files);
    EXPECT_EQ(started.back(), c.name) << "an entry started after the cancel";
    EXPECT_EQ(Zip.FSpecArgs()->Count(), 0);
  }
  // The next batch starts afresh.
  Zip.OnProgress = nullptr;
  // The last case left with Cancel set, and it must not carry over into this batch.
  Extract({"big.bin"});
  EXPECT_EQ(Zip.ErrCode, 0) << Zip.Message;
  EXPECT_EQ(ReadFileBytes(Out + "\\big.bin"), big);
}

TEST_F(ZipMasterTest, BatchThatMatchesNothingReportsAndSucceeds) {
  Open(MakeZip({{"a.txt", Bytes("a")}}));
  std::vector<TProgressType> kinds;
  Zip.OnProgress = [&](TObject*, TProgressType k, const std::string&, int64_t) { kinds.push_back(k); };
  // A stale error code must be reset even when the batch has nothing to do.
  Zip.ErrCode = 42;
  Extract({"*.dll"});
  EXPECT_EQ(Zip.ErrCode, 0);
  EXPECT_EQ(kinds, (std::vector<TProgressType>{TotalFiles2Process, TotalSize2Process, EndOfBatch}));
  EXPECT_TRUE(FilesIn(Out).empty());
}

TEST_F(ZipMasterTest, HostileNamesLandInsideTheTargetOrAreRefused) {
  // Only the part after the last slash or backslash is kept, so the first four entries become x1,
  // x2, b3 and x4. The next five are refused because that part holds a colon or a control
  // character, or is a dot name.
  Open(MakeZip({{"..\\x1", Bytes("1")},
                {"C:\\x2", Bytes("2")},
                {"a/../../b3", Bytes("3")},
                {"../../x4", Bytes("4")},
                {"C:x5", Bytes("5")},
                {"ads.txt:stream", Bytes("6")},
                {"ctl\x01name", Bytes("7")},
                {"dir/..", Bytes("8")},
                {"dir/.", Bytes("9")},
                {"good.txt", Bytes("10")}}));
  Extract({"*"});
  // The last entry extracts well, so the error of an earlier one must survive a later success.
  EXPECT_EQ(Zip.ErrCode, zeBadName);
  EXPECT_FALSE(Zip.Message.empty());
  // The good entries of the batch are still written.
  EXPECT_EQ(FilesIn(Out), (std::set<std::string>{"x1", "x2", "b3", "x4", "good.txt"}));
  // These two listings would show any file written above the target.
  EXPECT_EQ(FilesIn(Top + "\\out"), (std::set<std::string>{"deep"}));
  EXPECT_EQ(FilesIn(Top), (std::set<std::string>{"a.zip", "out"}));
}

// An empty result means the entry is refused. "C:\\x" gives x because the colon goes with the
// folder part, but "C:x" has no separator, keeps its colon and is refused.
TEST(ZipNames, SafeEntryFileName) {
  struct {
    const char* entry;
    const char* name;
  } cases[] = {{"a.txt", "a.txt"},       {"x/y/z.jpg", "z.jpg"}, {"x\\y\\z.jpg", "z.jpg"}, {"..\\x", "x"},
               {"C:\\x", "x"},           {"a/../../b", "b"},     {"", ""},                 {"dir/", ""},
               {".", ""},                {"..", ""},             {"a/..", ""},             {"C:x", ""},
               {"f:stream", ""},         {"tab\tname", ""},      {"del\x7f", ""},          {".hidden", ".hidden"},
               {"sp ace.txt", "sp ace.txt"}};
  for (auto& c : cases) EXPECT_EQ(SafeEntryFileName(c.entry), c.name) << c.entry;
}

// A star may stand for nothing and may cross slashes, and a question mark takes exactly one
// character. Case and the kind of slash don't matter. "*a*b" fails on "ab_ba" because the text
// must end in b.
TEST(ZipNames, WildcardMatching) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*.dll", "FMOD.DLL", true},  {"*.dll", "a/b.dll", true},     {"*.dll", "a.dllx", false},
               {"a?c", "abc", true},         {"a?c", "ac", false},          {"*", "", true},
               {"", "", true},               {"", "a", false},              {"*a*b*", "xxaYYbzz", true},
               {"*a*b", "ab_ba", false},     {"sub\\x.jpg", "SUB/X.JPG", true}, {"x.jpg", "sub/x.jpg", false},
               {"**.ttf", "f.ttf", true},    {"*.*", "noext", false}};
  for (auto& c : cases) EXPECT_EQ(ZipNameMatches(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

// A batch's total is reported as a signed 64-bit count: claimed sizes that
// add up past it (or one above it) report the largest count, not a wrapped
// or negative one.
TEST(ZipNames, BatchTotalStopsAtTheLargestReportableCount) {
  const uint64_t top = uint64_t(INT64_MAX);
  struct {
    std::vector<uint64_t> sizes;
    uint64_t total;
  } cases[] = {{{10, 20, 0}, 30}, {{UINT64_MAX, 10}, top}, {{top + 1}, top}, {{top, 1, 2}, top},
               {{top / 2 + 1, top / 2 + 1}, top}, {{top - 5, 5}, top}};
  for (auto& c : cases) {
    std::vector<ZipDirEntry> entries;
    for (uint64_t s : c.sizes) entries.push_back(MakeZipDirEntry("f" + std::to_string(entries.size()), s, 0, false));
    entries.push_back(MakeZipDirEntry("folder/", UINT64_MAX, 0, false));
    const TZipBatch batch = SelectZipBatch(entries, std::vector<std::string>{"*.*"});
    EXPECT_EQ(batch.Entries.size(), c.sizes.size());
    EXPECT_EQ(batch.TotalBytes, c.total) << c.sizes.size() << " entries, the first " << c.sizes[0];
  }
}

TEST_F(ZipMasterTest, DeviceNamesAreRefused) {
  // The device name is recognised in either case, and also after its folder has been cut off.
  Open(MakeZip({{"sub/NUL", Bytes("1")}, {"con", Bytes("2")}, {"ok", Bytes("3")}}));
  Extract({"*"});
  EXPECT_EQ(Zip.ErrCode, zeBadName) << Zip.Message;
  EXPECT_EQ(FilesIn(Out), (std::set<std::string>{"ok"}));
}

TEST_F(ZipMasterTest, EntryAboveTheCapIsRefusedAndNotWritten) {
  Open(MakeZip({{"big.bin", Pattern(4096, 1)}, {"small.bin", Pattern(100, 2)}}));
  // Lies between the two sizes, 100 and 4096, so just one entry is over it; the batch must go on
  // to the other.
  Zip.MaxEntrySize = 1000;
  Extract({"*.bin"});
  EXPECT_EQ(Zip.ErrCode, zeTooLarge);
  EXPECT_EQ(FilesIn(Out), (std::set<std::string>{"small.bin"}));
}

TEST_F(ZipMasterTest, TruncatedArchiveGivesAnErrorAndNoEntries) {
  auto z = MakeZip({{"a.txt", Pattern(2000, 1)}, {"b.txt", Pattern(2000, 2)}});
  // From an empty file to one short by a single byte. The end record closes the archive, so even
  // that last cut leaves it incomplete.
  for (size_t keep : {size_t(0), size_t(10), z.size() / 2, z.size() - 1}) {
    Open(std::vector<uint8_t>(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(keep)));
    EXPECT_NE(Zip.ErrCode, 0) << keep;
    EXPECT_FALSE(Zip.Message.empty()) << keep;
    EXPECT_EQ(Zip.Count(), 0) << keep;
    Extract({"*.*"});
    // Extracting from an unreadable archive must report an error again, unlike a batch that merely
    // matches nothing.
    EXPECT_NE(Zip.ErrCode, 0) << keep;
    EXPECT_TRUE(FilesIn(Out).empty()) << keep;
    // Each pass writes to the same path, so the name is cleared before the file changes.
    Zip.SetZipFileName("");
  }
}

TEST_F(ZipMasterTest, CorruptedDataGivesAnErrorAndNoPartialFile) {
  auto good = Pattern(50000, 9);
  std::vector<ZipItem> items = {{"ok.bin", Pattern(100, 1), true}, {"bad.bin", good, false}};
  auto z = MakeZip(items);
  // Damage the middle of the second entry's compressed data, found from its
  // local header (signature, then name and extra lengths at 26 and 28).
  size_t hdr = 0;
  // Starts past the signature of the first entry at 0, so the first hit is the second entry. Zero
  // means none was found.
  for (size_t i = 4; i + 30 < z.size() && !hdr; ++i)
    if (z[i] == 'P' && z[i + 1] == 'K' && z[i + 2] == 3 && z[i + 3] == 4) hdr = i;
  ASSERT_NE(hdr, 0u);
  // The fixed header is 30 bytes and both lengths are low byte first. For bad.bin with no extra
  // field, the data starts at hdr + 37.
  size_t dataStart = hdr + 30 + (z[hdr + 26] | z[hdr + 27] << 8) + (z[hdr + 28] | z[hdr + 29] << 8);
  ASSERT_LT(dataStart + 200, z.size());
  // XOR with a non-zero value is sure to change each of these 40 bytes.
  for (size_t i = dataStart + 100; i < dataStart + 140; ++i) z[i] ^= 0x5A;
  Open(z);
  ASSERT_EQ(Zip.ErrCode, 0) << Zip.Message;  // the directory is intact
  Extract({"*.bin"});
  EXPECT_EQ(Zip.ErrCode, zeRead) << Zip.Message;
  EXPECT_FALSE(Zip.Message.empty());
  // The bad file must be removed after the failure, while the entry before it stays.
  EXPECT_EQ(FilesIn(Out), (std::set<std::string>{"ok.bin"}));
}

TEST_F(ZipMasterTest, MissingArchiveAndNoArchive) {
  Zip.SetZipFileName(Top + "\\missing.zip");
  EXPECT_EQ(Zip.ErrCode, zeNoArchive);
  EXPECT_EQ(Zip.Count(), 0);
  Zip.SetZipFileName("");
  // With no archive set, extracting gives the same code as a missing file.
  Extract({"*.*"});
  EXPECT_EQ(Zip.ErrCode, zeNoArchive);
}

TEST(ZipEngine, LoadsNothingAndAnswersAVersion) {
  TZipMaster z;
  z.MinUnzDllVers = 170;
  // The version returned has to meet the minimum set just before; the loaded state then follows
  // the load and unload calls.
  EXPECT_GE(z.Load_Unz_Dll(), z.MinUnzDllVers);
  EXPECT_TRUE(z.UnzDllLoaded());
  z.Unload_Unz_Dll();
  EXPECT_FALSE(z.UnzDllLoaded());
}

}  // namespace
