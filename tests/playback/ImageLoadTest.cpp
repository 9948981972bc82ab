// The next-slide worker with a real archive: what it extracts (and under
// which names), what it reads into the stream, and that it reports no
// progress.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "player/QVLB_Common.h"
#include "player/SlidePrep.h"
#include "player/SlideShow.h"
#include "tests/support/FolderListing.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/ZipBuilder.h"
#include "vcl/SysUtils.h"
#include "zip/ZipMaster.h"

using namespace vcl;
using zipbuilder::Bytes;

namespace {

// Gives each test a fresh folder, a freshly written archive and an empty show. A test adds slides
// with Slide, runs the worker with Load, then compares the folder's entries with what should have
// been extracted.
class ImageLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = GetCurrentDir() + "\\playback-load";
    // A run that was cut short may have left files here, and they would count as already
    // extracted.
    DeleteFolder(Folder, true);
    ForceDirectories(Folder);
    std::string zip = GetCurrentDir() + "\\playback-load.zip";
    // The picture starts with the 14-byte marker that the worker must drop when reading. The
    // entries mix upper and lower case so that names can be matched against differently written
    // ones, and other.bmp is named by no slide, so its appearance means a wildcard got through.
    showattach::WriteFileBytes(zip, zipbuilder::MakeZip({{"pic.bmp", Bytes("QVLB EncryptedBMpicture!")},
                                                         {"Tex.BMP", Bytes("BMtexture bytes")},
                                                         {"fore.wav", Bytes("RIFFfore sound")},
                                                         {"back.wav", Bytes("RIFFback sound")},
                                                         {"clip.avi", Bytes("RIFF video bytes here")},
                                                         {"other.bmp", Bytes("BMnot asked for")}}));
    Zip.SetZipFileName(zip);
    ASSERT_EQ(Zip.ErrCode, 0);
    Zip.ExtrBaseDir = Folder;
    // With overwriting on, asking for a file that is already there would replace it. A local copy
    // that survives therefore shows that the worker did not ask.
    Zip.ExtrOptions = ExtrOverWrite;
    Zip.OnProgress = [this](TObject*, TProgressType, const std::string&, int64_t) { ++Progress; };
  }
  void TearDown() override {
    Zip.SetZipFileName("");
    DeleteFolder(Folder, true);
    DeleteFileA((GetCurrentDir() + "\\playback-load.zip").c_str());
  }
  // An empty name stays empty instead of becoming the bare folder path, so the slide really has no
  // picture. The slide goes in at index SlideCount(), the end of the show.
  TSlide* Slide(const std::string& Picture) {
    auto* s = new TSlide(&Show);
    s->FFileName = Picture.empty() ? "" : Folder + "\\" + Picture;
    s->AddToShow(&Show, Show.SlideCount());
    return s;
  }
  // Runs the worker for the slide; answers what it read.
  std::string Load(TSlide* S) {
    TMemoryStream stream;
    {
      // The worker writes into the stream from its own thread, so the stream is read only after
      // WaitFor and after the thread object is gone.
      TImageLoadThread t(&Show, S, &stream, nullptr, &Zip);
      t.WaitFor();
    }
    // The length is passed explicitly so that zero bytes in the data would not cut the answer
    // short.
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  }
  std::set<std::string> Files() { return FolderEntries(Folder); }

  std::string Folder;
  TZipMaster Zip;
  TSlideShow Show{nullptr, nullptr};
  int Progress = 0;
};

}  // namespace

TEST_F(ImageLoad, ExtractsThePictureTextureAndSoundsAndReadsThePicture) {
  TSlide* s = Slide("PIC.BMP");
  s->FBackground->Use_Texture = true;
  // The blanks around the path must be trimmed, or neither the archive entry nor the target file
  // would match.
  s->FBackground->Texture = "  " + Folder + "\\Tex.BMP ";
  s->FForeSound->Play_Sound = true;
  s->FForeSound->FFileName = Folder + "\\Fore.WAV";
  s->FBackSound->FFileName = Folder + "\\back.wav";  // not played: not extracted
  // The archived picture has 24 bytes; without the 14 of the marker, these 10 remain.
  EXPECT_EQ(Load(s), "BMpicture!");
  // The picture and the sound by their lower-cased names, the texture by its
  // own; nothing else.
  EXPECT_EQ(Files(), (std::set<std::string>{"pic.bmp", "Tex.BMP", "fore.wav"}));
  EXPECT_EQ(Progress, 0) << "the worker reported progress";
  EXPECT_TRUE(static_cast<bool>(Zip.OnProgress)) << "the worker did not give the progress handler back";
}

TEST_F(ImageLoad, FilesAlreadyThereAreNotExtractedAgain) {
  // This text differs from the archived picture, so both a fresh extraction and a read from the
  // archive would be noticed.
  showattach::WriteFileBytes(Folder + "\\pic.bmp", Bytes("BMlocal copy, long enough"));
  EXPECT_EQ(Load(Slide("pic.bmp")), "BMlocal copy, long enough");
  EXPECT_EQ(Files(), (std::set<std::string>{"pic.bmp"}));
}

TEST_F(ImageLoad, AVideoIsExtractedButNotRead) {
  EXPECT_EQ(Load(Slide("clip.avi")), "");
  EXPECT_TRUE(Files().count("clip.avi"));
}

TEST_F(ImageLoad, ASlideWithoutAPictureExtractsAndReadsNothing) {
  EXPECT_EQ(Load(Slide("")), "");
  EXPECT_TRUE(Files().empty());
}

TEST_F(ImageLoad, NamesThatAreNoPlainFileNamesReachNeitherTheArchiveNorTheFolder) {
  // Used as patterns, these would match entries in the archive: o?her.bmp fits other.bmp, and *.*
  // fits all six.
  for (const char* name : {"*.bmp", "o?her.bmp", "*.*"}) {
    EXPECT_EQ(Load(Slide(name)), "") << name;
    EXPECT_TRUE(Files().empty()) << name;
  }
  TSlide* s = Slide("pic.bmp");
  s->FForeSound->Play_Sound = true;
  s->FForeSound->FFileName = Folder + "\\*.wav";
  s->FBackground->Use_Texture = true;
  s->FBackground->Texture = Folder + "\\?ex.bmp";
  // The sound and the texture are refused one by one, without holding up the valid picture. As
  // patterns they would have brought in both .wav files and Tex.BMP.
  Load(s);
  EXPECT_EQ(Files(), (std::set<std::string>{"pic.bmp"}));
}
