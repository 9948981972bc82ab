// The picture loader: decoder choice by extension and content, status codes
// and texts, AVI first frames, cropping.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vfw.h>

#include "PictureFixtures.h"
#include "tests/support/AviWriter.h"
#include "tests/support/ShowAttach.h"
#include "player/LoadPictureUnit.h"
#include "vcl/Forms.h"
#include "vcl/Jpeg.h"

using namespace vcl;
using namespace fixtures;

namespace {

// Gives the picture a 3 x 3 near-black content that no fixture has. The fixtures are 8 wide, so a
// width of 3 after a load proves the loader left the picture alone.
void Prefill(TPicture& pic) {
  TBitmap b;
  FillBitmap(b, 3, 3, [](int, int) { return TRGB{1, 2, 3}; });
  pic.Assign(&b);
}

// A copy of a fixture under another name, so the extension can lie.
std::string CopyAs(const std::string& fixture, const std::string& leaf) {
  // The copy lands in the temp folder and nothing here removes it, so the calling test has to
  // delete it.
  std::string name = TempPath(leaf);
  WriteFile(name, ReadFile(Path(fixture)));
  return name;
}

// Checks size first, then all 48 pixels channel by channel. Tolerance 0 is for lossless formats, a
// larger one for JPEG. A wrong size ends this helper before a pixel is read, but the calling test
// goes on. As an example, Pattern(7, 5) is 230, 215, 254.
void ExpectPattern(TPicture& pic, int tolerance) {
  TBitmap* b = pic.Bitmap();
  ASSERT_EQ(b->Width(), 8);
  ASSERT_EQ(b->Height(), 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      TRGB got = PixelOf(b, x, y), want = Pattern(x, y);
      EXPECT_NEAR(got.R, want.R, tolerance) << x << "," << y;
      EXPECT_NEAR(got.G, want.G, tolerance) << x << "," << y;
      EXPECT_NEAR(got.B, want.B, tolerance) << x << "," << y;
    }
}

}  // namespace

TEST(LoadPicture, ContentIsTestedBeforeTheExtension) {
  TPicture pic;
  // Starting with a text shows that a successful load empties error instead of leaving it as it
  // was.
  std::string error = "stale";
  EXPECT_EQ(LoadPictureFromFile(Path("png_content.bmp"), &pic, error, TRect()), lsLoaded);
  EXPECT_EQ(error, "");
  ExpectPattern(pic, 0);
}

TEST(LoadPicture, JpegGoesThroughTheJpegClassOnlyByItsExtension) {
  TPicture pic;
  std::string error;
  EXPECT_EQ(LoadPictureFromFile(Path("pattern.jpg"), &pic, error, TRect()), lsLoaded) << error;
  ExpectPattern(pic, 40);
  // No registered format claims JPEG content: under another picture
  // extension nothing is loaded and the picture keeps what it held.
  std::string other = CopyAs("pattern.jpg", "qvlb_jpeg_content.png");
  // The picture holds the 8-wide photo from the load above, so it is refilled to make an untouched
  // picture distinguishable from a newly loaded one.
  Prefill(pic);
  // lsLoaded here means only that nothing failed. A caller can't conclude from the status alone
  // that the picture changed.
  EXPECT_EQ(LoadPictureFromFile(other, &pic, error, TRect()), lsLoaded);
  EXPECT_EQ(pic.Width(), 3);
  DeleteFileA(other.c_str());
}

TEST(LoadPicture, JpegOnAPaletteDisplayKeepsItsColourTable) {
  // DisplayBits is shared by the whole process, so the old value is put back right after the load.
  // The check in between is an EXPECT, which doesn't leave the test and so can't skip the restore.
  int was = TJPEGImage::DisplayBits;
  TJPEGImage::DisplayBits = 8;
  TPicture pic;
  std::string error;
  EXPECT_EQ(LoadPictureFromFile(Path("pattern.jpg"), &pic, error, TRect()), lsLoaded) << error;
  TJPEGImage::DisplayBits = was;
  EXPECT_EQ(pic.Bitmap()->PixelFormat(), pf8bit);
  // The tolerance is wider than the 40 of the full-colour load, because each colour is also
  // rounded to one in a table of at most 256.
  ExpectPattern(pic, 48);
}

// Every byte of two 24-bit bitmaps' pixels.
bool SamePixels(TBitmap* a, TBitmap* b) {
  if (a->Width() != b->Width() || a->Height() != b->Height() || a->PixelFormat() != b->PixelFormat()) return false;
  // Comparing Width * 3 bytes leaves out the padding that rounds a bitmap row up to a multiple of
  // 4: a row of 9 pixels has 27 bytes of colour in 28.
  for (int y = 0; y < a->Height(); ++y)
    if (std::memcmp(a->ScanLine(y), b->ScanLine(y), static_cast<size_t>(a->Width()) * 3) != 0) return false;
  return true;
}

// Decoding over an earlier picture must give the same bytes as decoding into an empty one. The
// bitmap's handle tells whether its memory was reused: kept when the old picture was 8 x 6,
// replaced when it was 9 x 6.
TEST(LoadPicture, AJpegGoesIntoThePicturesBitmapWhenItHasTheSize) {
  TPicture fresh;
  std::string error;
  ASSERT_EQ(LoadPictureFromFile(Path("pattern.jpg"), &fresh, error, TRect()), lsLoaded) << error;
  struct Case {
    const char* Name;
    int Width;
    bool SameMemory;
  } cases[] = {{"same size", 8, true}, {"other size", 9, false}};
  for (const Case& c : cases) {
    TPicture held;
    TBitmap last;
    // Solid red differs clearly from the pattern, so rows the decoder failed to overwrite would
    // show up in SamePixels.
    FillBitmap(last, c.Width, 6, [](int, int) { return TRGB{255, 0, 0}; });
    held.Assign(&last);
    // Taken from held after Assign, not from last, because it is held's own bitmap that the load
    // may reuse.
    HBITMAP dib = held.Bitmap()->Handle();
    // From a file and from a memory stream (decoded from its own bytes).
    EXPECT_EQ(LoadPictureFromFile(Path("pattern.jpg"), &held, error, TRect()), lsLoaded) << c.Name;
    EXPECT_EQ(held.Bitmap()->Handle() == dib, c.SameMemory) << c.Name;
    EXPECT_TRUE(SamePixels(held.Bitmap(), fresh.Bitmap())) << c.Name;
    TMemoryStream bytes;
    bytes.LoadFromFile(Path("pattern.jpg"));
    // By now held is 8 x 6 in both cases, because the file load above has replaced the 9-wide
    // bitmap.
    EXPECT_EQ(LoadPictureFromStream(bytes, "pattern.jpg", &held, error, TRect()), lsLoaded) << c.Name;
    EXPECT_EQ(bytes.Position(), bytes.Size());
    EXPECT_TRUE(SamePixels(held.Bitmap(), fresh.Bitmap())) << c.Name;
  }
  // Half a photo over the last one is no picture.
  std::vector<uint8_t> cut = ReadFile(Path("pattern.jpg"));
  cut.resize(cut.size() / 2);
  TMemoryStream damaged;
  damaged.Write(cut.data(), static_cast<int32_t>(cut.size()));
  // Writing leaves the position at the end, and the loader reads from the current position, so
  // without this it would see no bytes at all.
  damaged.SetPosition(0);
  TPicture held;
  // The old picture has the size of the new one, the case in which the decoder writes into
  // existing memory. After the failure neither the old photo nor a half-overwritten one may
  // remain, unlike unrecognised content, which leaves the picture as it was.
  held.Assign(fresh.Bitmap());
  EXPECT_EQ(LoadPictureFromStream(damaged, "cut.jpg", &held, error, TRect()), lsFailed);
  EXPECT_TRUE(held.Bitmap()->Empty());
}

TEST(LoadPicture, UnrecognisedGifLoadsNothingAndSucceeds) {
  std::string name = TempPath("qvlb_not_a.gif");
  // Sixty-four equal letters carry no GIF signature, so the extension promises a format that the
  // content doesn't confirm.
  WriteFile(name, std::vector<uint8_t>(64, 'z'));
  TPicture pic;
  Prefill(pic);
  std::string error;
  EXPECT_EQ(LoadPictureFromFile(name, &pic, error, TRect()), lsLoaded);
  EXPECT_EQ(error, "");
  EXPECT_EQ(pic.Width(), 3);
  EXPECT_EQ(PixelOf(pic.Bitmap(), 1, 1), (TRGB{1, 2, 3}));
  DeleteFileA(name.c_str());
}

TEST(LoadPicture, StatusByExtensionGroup) {
  // All six files get the same PNG bytes, so a difference in status can come only from the name.
  struct Case {
    const char* Leaf;
    uint16_t Status;
    bool NotRecognised;
  } cases[] = {
      {"qvlb_clip.mov", lsFailed, true}, {"qvlb_vector.emf", lsFailed, true}, {"qvlb_anim.ani", lsFailed, true},
      {"qvlb_notes.txt", lsNothing, false}, {"qvlb_setup.exe", lsNothing, false}, {"qvlb_noext", lsNothing, false},
  };
  // The error text begins with the application's title. A known one is set for the comparison and
  // the old one restored at the end, since other tests share Application.
  std::string title = Application->Title();
  Application->SetTitle("Harbour Lights");
  for (const Case& c : cases) {
    std::string name = TempPath(c.Leaf);
    WriteFile(name, ReadFile(Path("pattern.png")));
    TPicture pic;
    std::string error;
    EXPECT_EQ(LoadPictureFromFile(name, &pic, error, TRect()), c.Status) << c.Leaf;
    if (c.NotRecognised) EXPECT_EQ(error, "Harbour Lights does not recognize the format of " + name);
    else EXPECT_EQ(error, "") << c.Leaf;
    // The global LoadStatus has to agree with the returned value after a load.
    EXPECT_EQ(LoadStatus, c.Status);
    DeleteFileA(name.c_str());
  }
  Application->SetTitle(title);
}

TEST(LoadPicture, RunLengthBitmapsMatchTheirPlainTwins) {
  // ImageMagick's run-length coding of a picture against its plain 4-bit
  // file: the same colours at every pixel.
  for (const char* name : {"pattern", "shapes"}) {
    SCOPED_TRACE(name);
    TPicture rle, plain;
    std::string error;
    ASSERT_EQ(LoadPictureFromFile(Path(std::string(name) + "_rle8.bmp"), &rle, error, TRect()), lsLoaded) << error;
    ASSERT_EQ(LoadPictureFromFile(Path(std::string(name) + "_pal4.bmp"), &plain, error, TRect()), lsLoaded) << error;
    TBitmap *a = rle.Bitmap(), *b = plain.Bitmap();
    EXPECT_EQ(a->PixelFormat(), pf8bit);
    ASSERT_EQ(a->Width(), b->Width());
    ASSERT_EQ(a->Height(), b->Height());
    // Differences are counted and checked once, so a badly decoded picture gives one failure and
    // not one per pixel. Colours are compared, not raw bytes, because the two files differ in bits
    // per pixel.
    int differ = 0;
    for (int y = 0; y < a->Height(); ++y)
      for (int x = 0; x < a->Width(); ++x) differ += !(PixelOf(a, x, y) == PixelOf(b, x, y));
    EXPECT_EQ(differ, 0);
  }
}

TEST(LoadPicture, MissingFileAndDamagedBitmapGiveStatus7WithTheirMessage) {
  TPicture pic;
  std::string error;
  EXPECT_EQ(LoadPictureFromFile(TempPath("qvlb_no_such_file.png"), &pic, error, TRect()), lsFailed);
  EXPECT_FALSE(error.empty());
  std::string bmp = TempPath("qvlb_damaged.bmp");
  // The signature marks a bitmap, but the data ends after 5 bytes of the 14-byte file header.
  WriteFile(bmp, {'B', 'M', 1, 2, 3});
  // Without this the message of the missing file would satisfy the check below.
  error.clear();
  EXPECT_EQ(LoadPictureFromFile(bmp, &pic, error, TRect()), lsFailed);
  EXPECT_FALSE(error.empty());
  DeleteFileA(bmp.c_str());
}

namespace {

// An 8 x 6 video of two frames (the pattern, then grey), optionally with a
// sound.
void WriteAvi(const std::string& name, bool video, bool audio) {
  auto pixel = [](int frame, int x, int y) {
    // The second frame is plain grey, so a loader that picked the wrong frame would fail the
    // pattern check.
    TRGB c = frame == 0 ? Pattern(x, y) : TRGB{128, 128, 128};
    // TColor keeps red in the lowest byte: the pixel at 0,0 with 20, 15, 9 becomes 0x090F14.
    return static_cast<TColor>(c.R | (c.G << 8) | (c.B << 16));
  };
  ASSERT_TRUE(WriteTestAvi(name, 8, 6, video ? 2 : 0, pixel, audio));
}

}  // namespace

TEST(LoadPicture, UncompressedAviGivesItsFirstFrameAndIsReleased) {
  std::string name = TempPath("qvlb_frames.avi");
  WriteAvi(name, true, true);
  TPicture pic;
  std::string error;
  EXPECT_EQ(LoadPictureFromFile(name, &pic, error, TRect()), lsLoaded) << error;
  ExpectPattern(pic, 0);
  // Windows refuses to delete a file that is held open without delete sharing, so the deletion
  // doubles as a check that the loader let go of it.
  EXPECT_TRUE(DeleteFileA(name.c_str())) << "the video is still open";
}

TEST(LoadPicture, AviWithoutVideoGivesStatus2AndIsReleased) {
  std::string name = TempPath("qvlb_sound_only.avi");
  WriteAvi(name, false, true);
  TPicture pic;
  Prefill(pic);
  std::string error;
  EXPECT_EQ(LoadPictureFromFile(name, &pic, error, TRect()), lsNothing);
  EXPECT_EQ(error, "Audio file--unsupported");
  EXPECT_EQ(pic.Width(), 3);
  EXPECT_TRUE(DeleteFileA(name.c_str())) << "the file is still open";
  // The loader opens the file itself first; the video path then opens it
  // again through AVIFile.
  std::string error2;
  EXPECT_EQ(LoadPictureFromFile(TempPath("qvlb_missing.avi"), &pic, error2, TRect()), lsFailed);
  // Called directly, the video path has no error argument and leaves its message in the global
  // LoadErrorText.
  EXPECT_EQ(LoadAviFirstFrame(TempPath("qvlb_missing.avi"), &pic), lsNothing);
  EXPECT_EQ(LoadErrorText, "Unable to open file");
}

TEST(LoadPicture, DamagedVideoHeadersGiveAFailedPictureNotACrash) {
  // The system's AVI library asserts, ending the process, when asked for a
  // position outside what it read; an uncompressed frame of another size
  // than its format says is read or copied past. Sane headers still give a
  // frame, also when the stream starts past 0.
  struct Case {
    const char* Field;
    // Signed and 64 bits wide, so that 0xFFFFFFFF and -6 both fit as written.
    int64_t Value;
    bool Loads;
  } cases[] = {
      {"start", 0, true},           {"start", 1, true},           {"start", 2, true},
      {"start", 3, false},          {"start", 0x80000000, false}, {"start", 0xFFFFFFFF, false},
      {"length", 0xFFFFFFFF, false}, {"width", 100000, false},     {"width", 9, false},
      {"width", 7, false},          {"sizeimage", 1, true},
      {"height", 100, false},       {"height", 0, false},         {"height", -6, true},
      {"bits", 0, false},           {"scale", 0, true},           {"rate", 0, true},
  };
  const std::string name = TempPath("qvlb_damaged.avi");
  auto pixel = [](int, int, int) { return TColor(0x0000FF); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + "=" + std::to_string(c.Value));
    // The file is written anew for each case, so the one changed field is its only damage. It has
    // three frames: the start values 0 to 2 load, and 3 does not.
    ASSERT_TRUE(WriteTestAvi(name, 8, 6, 3, pixel, false, 32));
    std::vector<uint8_t> bytes = showattach::ReadFileBytes(name);
    ASSERT_TRUE(PokeAviVideoField(bytes, c.Field, c.Value));
    showattach::WriteFileBytes(name, bytes);
    TPicture pic;
    std::string error;
    if (c.Loads) {
      EXPECT_EQ(LoadPictureFromFile(name, &pic, error, TRect()), lsLoaded) << error;
      EXPECT_EQ(pic.Width(), 8);
      // The height of -6 must also arrive as 6 rows, since a negative height in a bitmap header
      // only marks rows stored top-down.
      EXPECT_EQ(pic.Height(), 6);
    } else {
      EXPECT_EQ(LoadPictureFromFile(name, &pic, error, TRect()), lsNothing);
      EXPECT_EQ(error, "Damaged video stream");
    }
    EXPECT_TRUE(DeleteFileA(name.c_str())) << "the video is still open";
  }
}

TEST(LoadPicture, CropKeepsTheRectanglesOwnSize) {
  struct Case {
    TRect Crop;
    int W, H;
  } cases[] = {
      {TRect(2, 1, 6, 4), 4, 3},   // inside
      {TRect(6, 4, 10, 9), 4, 5},  // partly outside: only the overlap is read
      {TRect(-3, -2, 2, 1), 5, 3},
      {TRect(2, 2, 0, 5), 8, 6},   // right edge 0: no crop
      {TRect(2, 2, -4, 5), 8, 6},
  };
  for (const Case& c : cases) {
    TPicture pic;
    std::string error;
    ASSERT_EQ(LoadPictureFromFile(Path("pattern.png"), &pic, error, c.Crop), lsLoaded) << error;
    TBitmap* b = pic.Bitmap();
    ASSERT_EQ(b->Width(), c.W);
    ASSERT_EQ(b->Height(), c.H);
    // Mirrors the loader's rule that a right edge of 0 or less means no crop, whatever the other
    // edges say.
    bool cropped = c.Crop.Right > 0;
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) {
        // Maps a target pixel back to its source: with the crop at -3, -2, target pixel 3, 2 shows
        // source pixel 0, 0.
        int sx = cropped ? x + c.Crop.Left : x, sy = cropped ? y + c.Crop.Top : y;
        // Target pixels outside the source are not checked. For the crop 6, 4, 10, 9 that leaves 2
        // x 2 pixels compared out of 4 x 5.
        if (sx < 0 || sy < 0 || sx >= 8 || sy >= 6) continue;
        EXPECT_EQ(PixelOf(b, x, y), Pattern(sx, sy)) << x << "," << y;
      }
  }
}

TEST(LoadPicture, EmptyOrHugeCropRectangleIsACropError) {
  // The widths and heights give 5 to 3 as a negative width, 4 to 4 as a zero height, and 400
  // million pixels. The right edge is positive in all three, so none counts as "no crop".
  for (TRect crop : {TRect(5, 1, 3, 4), TRect(1, 4, 5, 4), TRect(0, 0, 20000, 20000)}) {
    TPicture pic;
    std::string error;
    EXPECT_EQ(LoadPictureFromFile(Path("pattern.png"), &pic, error, crop), lsFailed);
    EXPECT_FALSE(error.empty());
    TMemoryStream s;
    s.LoadFromFile(Path("pattern.png"));
    // From a stream the crop error reaches the caller as an exception, while the file version
    // turns it into lsFailed and a text.
    EXPECT_ANY_THROW(LoadPictureFromStream(s, "x.png", &pic, error, crop));
  }
}

TEST(LoadPicture, FromStreamStartsAtTheStreamsPosition) {
  TMemoryStream s;
  // The picture begins at byte 14, right after the prefix, so the decoder has to count its offsets
  // from there and not from the start of the stream.
  FixtureAfterPrefix(s, "QVLB Encrypted", "pattern.png");
  TPicture pic;
  std::string error;
  EXPECT_EQ(LoadPictureFromStream(s, "slide.PNG", &pic, error, TRect()), lsLoaded) << error;
  ExpectPattern(pic, 0);
}

namespace {

// A stop query that lets the decode begin and then asks it to stop, counting
// how often it is asked.
struct StopAfterFirstAsk {
  StopAfterFirstAsk() {
    // The first call raises Asked to 1 and answers false, the second raises it to 2 and answers
    // true. The lambda holds this object's address, so the destructor must remove the query before
    // the object is gone.
    SetDecodeStopQuery([this] { return ++Asked > 1; });
  }
  ~StopAfterFirstAsk() { SetDecodeStopQuery(nullptr); }
  int Asked = 0;
};

}  // namespace

TEST(LoadPicture, InputBreaksOffTheDecodeOfAPictureAtTheCap) {
  // 64 megapixels take seconds to decode; the playback window's query
  // (input waits) must be able to end that at once.
  for (const char* leaf : {"huge.png", "huge_zip.tif", "huge_progressive.jpg"}) {
    SCOPED_TRACE(leaf);
    {
      // Without a query a decode waits for the one given up before it.
      TPicture small;
      std::string error;
      // The status is ignored; the load is here for its wait, so that the stop count read next no
      // longer changes on account of an earlier decode.
      LoadPictureFromFile(Path("pattern.png"), &small, error, TRect());
    }
    const unsigned stops = DecodeStops();
    StopAfterFirstAsk query;
    TPicture pic;
    std::string error;
    EXPECT_EQ(LoadPictureFromFile(Path(leaf), &pic, error, TRect()), lsFailed);
    EXPECT_EQ(error, "Operation aborted");
    EXPECT_EQ(query.Asked, 2) << "asked on after it said stop";
    // The counter runs on through the process, so the test compares with the value read before the
    // load.
    EXPECT_EQ(DecodeStops(), stops + 1);
  }
}

TEST(LoadPicture, ADecodeThatMayBeBrokenOffGivesTheSamePixels) {
  for (const char* leaf : {"pattern.png", "pattern_none.tif", "pattern.jpg"}) {
    SCOPED_TRACE(leaf);
    // A query that never says stop still sends the decode down the interruptible way. It is
    // removed before the pixel checks so that it doesn't carry over into later loads.
    SetDecodeStopQuery([] { return false; });
    TPicture pic;
    std::string error;
    EXPECT_EQ(LoadPictureFromFile(Path(leaf), &pic, error, TRect()), lsLoaded) << error;
    SetDecodeStopQuery(nullptr);
    ExpectPattern(pic, std::string(leaf) == "pattern.jpg" ? 40 : 0);
  }
}
