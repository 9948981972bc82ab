// Every registered format decodes its fixture pixel for pixel through the
// loader, and damaged files give errors, never crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "FormatWriters.h"
#include "PictureFixtures.h"
#include "graphics/GraphicFormats.h"
#include "player/LoadPictureUnit.h"
#include "vcl/Classes.h"

using namespace vcl;
using namespace fixtures;

namespace {

// Names the reference picture a fixture is checked against. Expected turns it into colours, and
// eBits also switches the expected size from 8 x 6 to 10 x 4.
enum TExpect { ePattern, eGray, eBits, eRla, eSix, eFive, eHalves };

// One row of the recognition test. Format does double duty: it must equal the recognised format's
// Name, and ExtensionFor looks up the temporary file's extension by it. Tolerance is the largest
// difference allowed in a single colour channel.
struct TFormatCase {
  const char* File;  // in the fixtures folder; "@name" = made in code
  const char* Format;
  TExpect Expect;
  int Tolerance;
};

// Returns the bytes by value, so a caller may damage its copy freely. A name that matches none of
// the comparisons, even one with an "@", falls through to the fixtures folder.
std::vector<uint8_t> Content(const std::string& file) {
  if (file == "@cel") return AutodeskCel();
  if (file == "@tga16") return Targa16();
  if (file == "@rla") return Rla();
  if (file == "@psp") return Psp(5);
  if (file == "@psp3") return Psp(3);
  // Version 5 with plain 8-byte rows and no packing, so a channel's data is exactly 48 bytes.
  // ShortenLastPspChannel is used on this layout.
  if (file == "@psp_raw") {
    TPspSpec raw;
    raw.Compression = 0;
    return Psp(raw);
  }
  // The flag decides which pair of header fields points at the preview: false fills the TIFF
  // offset and length at bytes 20 and 24, true fills the metafile pair at 12 and 16.
  if (file == "@eps") return Eps(ReadFile(Path("pattern_none.tif")), false);
  if (file == "@epswmf") return Eps(HalvesMetafile(), true);
  return ReadFile(Path(file));
}

// Maps a format's display name to the extension its temporary file gets; an unlisted name gives
// "bin". Building a std::string makes the comparison go by text and not by pointer.
std::string ExtensionFor(const std::string& file, const char* format) {
  static const std::pair<const char*, const char*> ext[] = {
      {"PNG", "png"}, {"GIF", "gif"}, {"TIFF", "tif"}, {"Targa", "tga"}, {"PCX", "pcx"}, {"SGI", "sgi"},
      {"Photoshop", "psd"}, {"Portable pixmap", "ppm"}, {"Photo-CD", "pcd"}, {"Autodesk", "cel"},
      {"RLA", "rla"}, {"Paint Shop Pro", "psp"}, {"EPS", "pcc"}};
  for (auto& e : ext)
    if (std::string(format) == e.first) return e.second;
  return "bin";
}

// Writes content to a temporary file with the format's extension and loads it.
uint16_t LoadBytes(const std::vector<uint8_t>& data, const std::string& ext, TPicture& pic, std::string& error) {
  // Only the extension varies, so calls with the same extension share one path. Write, load and
  // delete therefore have to finish before the next call starts.
  std::string name = TempPath("qvlb_pictures_case." + ext);
  WriteFile(name, data);
  uint16_t status = LoadPictureFromFile(name, &pic, error, TRect());
  // The status is kept in a variable so that the file is deleted after a failed load as well as
  // after a good one.
  DeleteFileA(name.c_str());
  return status;
}

// Rows with tolerance 0 must match exactly. The JPEG strips get the widest margin, 24, because
// that compression is lossy.
const TFormatCase FormatCases[] = {
    {"pattern.png", "PNG", ePattern, 0},
    {"pattern.gif", "GIF", ePattern, 0},
    {"pattern_interlaced.gif", "GIF", ePattern, 0},
    {"pattern_none.tif", "TIFF", ePattern, 0},
    {"pattern_zip.tif", "TIFF", ePattern, 0},
    {"pattern_jpeg.tif", "TIFF", ePattern, 24},
    {"pattern_raw.tga", "Targa", ePattern, 0},
    {"pattern_rle.tga", "Targa", ePattern, 0},
    {"pattern_map.tga", "Targa", ePattern, 0},
    {"@tga16", "Targa", eFive, 0},
    {"pattern.pcx", "PCX", ePattern, 0},
    {"pattern_pal.pcx", "PCX", ePattern, 0},
    {"bits.pcx", "PCX", eBits, 0},
    {"pattern_raw.sgi", "SGI", ePattern, 0},
    {"pattern_rle.sgi", "SGI", ePattern, 0},
    {"pattern16.sgi", "SGI", ePattern, 0},
    {"pattern.psd", "Photoshop", ePattern, 0},
    {"gray.psd", "Photoshop", eGray, 0},
    {"pattern_pal.psd", "Photoshop", ePattern, 0},
    {"pattern16.psd", "Photoshop", ePattern, 0},
    {"pattern_cmyk.psd", "Photoshop", ePattern, 4},
    {"@psp3", "Paint Shop Pro", ePattern, 0},
    {"pattern.ppm", "Portable pixmap", ePattern, 0},
    {"pattern_ascii.ppm", "Portable pixmap", ePattern, 0},
    {"pattern16.ppm", "Portable pixmap", ePattern, 0},
    {"pattern_max1000.ppm", "Portable pixmap", ePattern, 1},
    {"gray.pgm", "Portable pixmap", eGray, 0},
    {"gray_ascii.pgm", "Portable pixmap", eGray, 0},
    {"bits.pbm", "Portable pixmap", eBits, 0},
    {"bits_ascii.pbm", "Portable pixmap", eBits, 0},
    {"@cel", "Autodesk", eSix, 0},
    {"@rla", "RLA", eRla, 0},
    {"@psp", "Paint Shop Pro", ePattern, 0},
    {"@eps", "EPS", ePattern, 0},
    {"@epswmf", "EPS", eHalves, 0},
};

// Gives the colour a correct decoder should produce at x, y. It applies the same loss the writer
// caused, so reduced formats can still be compared exactly.
TRGB Expected(TExpect e, int x, int y) {
  switch (e) {
    case eGray: return {GrayPattern(x, y), GrayPattern(x, y), GrayPattern(x, y)};
    // A set bit is black and a clear one white, with nothing in between.
    case eBits: return BitPatternBlack(x, y) ? TRGB{0, 0, 0} : TRGB{255, 255, 255};
    case eRla: return RlaPattern(x, y);
    // The picture is 8 pixels wide, so x 0..3 is red and x 4..7 is blue.
    case eHalves: return x < 4 ? TRGB{255, 0, 0} : TRGB{0, 0, 255};
    // Five keeps the top five bits and refills the low three from the highest ones: 200 becomes
    // 25, then 200 | 6 = 206.
    case eFive: {
      TRGB c = Pattern(x, y);
      return {Five(c.R), Five(c.G), Five(c.B)};
    }
    // The same widening from six bits: 200 becomes 50, then 200 | 3 = 203. A decoder that only
    // shifted left would give 200 and fail.
    case eSix: {
      TRGB c = Pattern(x, y);
      return {Six(c.R), Six(c.G), Six(c.B)};
    }
    // Serves ePattern, the one value without its own case.
    default: return Pattern(x, y);
  }
}

}  // namespace

// Checks two routes for a fixture: recognition from the bytes in memory, then the full loader
// through a temporary file. SCOPED_TRACE names the fixture in a failure, since the loop runs them
// in a single test.
TEST(Formats, EachFixtureIsRecognisedAndDecodedPixelForPixel) {
  for (const TFormatCase& c : FormatCases) {
    SCOPED_TRACE(c.File);
    std::vector<uint8_t> data = Content(c.File);
    ASSERT_FALSE(data.empty());
    // Recognition gets no file name, so the extension cannot help it here.
    const gfx::TGraphicFormat* f = gfx::GraphicFromContent(data.data(), data.size());
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->Name, c.Format);
    TPicture pic;
    std::string error;
    ASSERT_EQ(LoadBytes(data, ExtensionFor(c.File, c.Format), pic, error), lsLoaded) << error;
    TBitmap* b = pic.Bitmap();
    // The bit pictures are 10 wide on purpose to the packing: at one bit a pixel a row needs two
    // bytes, and six bits of the second are padding that must not show up as pixels.
    int w = c.Expect == eBits ? 10 : 8, h = c.Expect == eBits ? 4 : 6;
    // Fatal checks, because the loop below reads pixels by these dimensions and must not run on a
    // bitmap of another size.
    ASSERT_EQ(b->Width(), w);
    ASSERT_EQ(b->Height(), h);
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        TRGB got = PixelOf(b, x, y), want = Expected(c.Expect, x, y);
        // The distance is that of the worst channel, not a sum: differences of 3, 0 and 5 give 5,
        // which a tolerance of 4 rejects.
        int d = std::max({std::abs(got.R - want.R), std::abs(got.G - want.G), std::abs(got.B - want.B)});
        worst = std::max(worst, d);
        // The failure is not fatal, so the loop goes on and lists the other wrong pixels too.
        if (d > c.Tolerance)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << got.R << "," << got.G << "," << got.B
                        << " expected " << want.R << "," << want.G << "," << want.B;
      }
    // Sums the picture up with its largest deviation, which shows how far a tolerance was missed.
    EXPECT_LE(worst, c.Tolerance);
  }
}

TEST(Formats, PhotoCdBaseImageAndItsOrientation) {
  // ImageMagick's Photo YCC tone curve differs from Kodak's, so only the
  // layout is checked exactly: size, halves, and the quarter turns.
  std::vector<uint8_t> data = ReadFile(Path("halves.pcd"));
  // Rewrites the orientation byte in the same buffer on each pass, so one fixture serves the four
  // turns.
  for (uint8_t orientation : {0, 1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    data[0xE02] = orientation;
    TPicture pic;
    std::string error;
    ASSERT_EQ(LoadBytes(data, "pcd", pic, error), lsLoaded) << error;
    TBitmap* b = pic.Bitmap();
    // Odd values are quarter turns, which swap the sides: 768 x 512 becomes 512 x 768. Value 2 is
    // a half turn and keeps them.
    bool quarter = orientation & 1;
    ASSERT_EQ(b->Width(), quarter ? 512 : 768);
    ASSERT_EQ(b->Height(), quarter ? 768 : 512);
    // Where the red half (the picture's left) lands after the turn.
    TRGB red, blue;
    // The probes lie on the middle line, 100 pixels in from the two ends (768 - 100 = 668), well
    // away from the border between the halves. The left half lands at the bottom for 1, on the
    // right for 2 and at the top for 3.
    switch (orientation) {
      case 0: red = PixelOf(b, 100, 256), blue = PixelOf(b, 668, 256); break;
      case 1: red = PixelOf(b, 256, 668), blue = PixelOf(b, 256, 100); break;
      case 2: red = PixelOf(b, 668, 256), blue = PixelOf(b, 100, 256); break;
      default: red = PixelOf(b, 256, 100), blue = PixelOf(b, 256, 668); break;
    }
    // Only asks which channel dominates, by a margin of 100, so a different tone curve does not
    // matter.
    EXPECT_GT(red.R, red.B + 100);
    EXPECT_GT(blue.B, blue.R + 100);
  }
}

TEST(Formats, PspChannelsThatDisagreeOnRowPaddingEachKeepTheirOwn) {
  // A one-pixel-wide picture, so a padded row is four times a plain one: a
  // row size shared by all channels reads the wrong rows, and past the end
  // of the plain channels.
  struct TCase {
    const char* Name;
    bool Padded[3];
    unsigned Compression;
  } cases[] = {
      {"only blue padded, raw", {false, false, true}, 0},
      {"only red padded, raw", {true, false, false}, 0},
      {"red and green padded, run-length", {true, true, false}, 1},
      {"only green plain, run-length", {true, false, true}, 1},
  };
  // Captures nothing, so it converts to the plain function pointer in TPspSpec. Within 64 rows no
  // channel repeats a value (5 and 256 share no factor, and the green runs from 255 down to 66),
  // so a row read from the wrong place shows up.
  auto pixel = [](int, int y) { return TRGB{(5 * y + 1) % 256, (255 - 3 * y) % 256, (7 * y + 2) % 256}; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPspSpec spec;
    // With one pixel a row, a plain channel unpacks to 64 bytes and a padded one to 4 * 64 = 256.
    spec.Width = 1, spec.Height = 64, spec.Compression = c.Compression, spec.Pixel = pixel;
    std::copy(std::begin(c.Padded), std::end(c.Padded), spec.Padded);
    std::vector<uint8_t> data = Psp(spec);
    gfx::TRawImage image;
    // Calls the decoder directly, without recognition or a temporary file, to look at its raw
    // output.
    gfx::PSPFormat.Decode(data.data(), data.size(), image);
    ASSERT_EQ(image.Width, 1);
    ASSERT_EQ(image.Height, 64);
    for (int y = 0; y < 64; ++y) {
      const uint8_t* p = image.Row(y);
      TRGB want = pixel(0, y);
      // Decoded pixels are stored blue, green, red, hence the reversed indices. The extra
      // parentheses keep the macro from splitting the braces at their commas.
      ASSERT_EQ((TRGB{p[2], p[1], p[0]}), want) << "row " << y;
    }
  }
}

TEST(Formats, PsdAlphaTakesTheWhiteMatteOutAndClampsColoursBelowIt) {
  // Colours under the matte's floor only come from damaged files; they once
  // went to a float conversion out of range.
  struct TCase {
    // Want follows from removing white at the given coverage: 255 - (255 - Colour) * 255 / Alpha.
    // For 100 at alpha 200 that is 255 - 197.6, so 57; for 0 at alpha 128 it is about -253, which
    // must become 0. Alpha 0 would divide by zero, so that pixel keeps its colour.
    uint8_t Colour, Alpha, Want;
  } cases[] = {
      {0, 128, 0},       // below the matte
      {191, 128, 127},   // half covered: 2 * 191 - 255
      {100, 200, 57},
      {200, 255, 200},   // opaque and fully transparent pixels are left alone
      {90, 0, 90},
  };
  const int w = static_cast<int>(std::size(cases));
  std::vector<std::vector<uint8_t>> planes(4);
  for (const TCase& c : cases) {
    // The three colour planes get the same value, so this test does not depend on channel order.
    for (int ch = 0; ch < 3; ++ch) planes[ch].push_back(c.Colour);
    planes[3].push_back(c.Alpha);
  }
  // Builds a picture one row high, with one pixel per case and alpha as the fourth plane.
  std::vector<uint8_t> data = PsdRaw(w, 1, 3, planes);
  gfx::TRawImage image;
  gfx::PSDFormat.Decode(data.data(), data.size(), image);
  // Must hold before the loop, which steps four bytes a pixel through row 0.
  ASSERT_EQ(image.Width, w);
  EXPECT_TRUE(image.HasAlpha);
  for (int x = 0; x < w; ++x) {
    const uint8_t* p = image.Row(0) + 4 * x;
    SCOPED_TRACE(x);
    EXPECT_EQ(p[0], cases[x].Want);
    EXPECT_EQ(p[1], cases[x].Want);
    EXPECT_EQ(p[2], cases[x].Want);
    // Alpha itself must come through unchanged, also where the colour was clamped.
    EXPECT_EQ(p[3], cases[x].Alpha);
  }
}

TEST(Formats, PortableCommentsEndAtACarriageReturnToo) {
  // stb_image ends a comment there as well; reading on to the newline made
  // the two disagree about where the header's numbers are.
  struct TCase {
    // The binary case passes its length, 16, so the string is exactly the header's 14 bytes and
    // two samples. In the ASCII bitmap the digits "10" are two pixels without a space: 1 is black
    // (0) and 0 is white (255).
    const char* Name;
    std::string Data;
    int Width;
    std::vector<uint8_t> Grey;
  } cases[] = {
      {"binary graymap", std::string("P5\n2 1\n#c\r255\n\x80\x10", 16), 2, {0x80, 0x10}},
      {"ascii graymap", "P2 2 1 #c\r255 7 200", 2, {7, 200}},
      {"ascii bitmap", "P1\n2 1\n#c\r10", 2, {0, 255}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.Data.data());
    // Compares addresses, so the result has to be the PPMFormat object itself and not merely one
    // with an equal name.
    ASSERT_EQ(gfx::GraphicFromContent(bytes, c.Data.size()), &gfx::PPMFormat);
    gfx::TRawImage image;
    gfx::PPMFormat.Decode(bytes, c.Data.size(), image);
    ASSERT_EQ(image.Width, c.Width);
    ASSERT_EQ(image.Height, 1);
    // The first byte of a pixel is enough, because a grey pixel has equal colour channels.
    for (int x = 0; x < c.Width; ++x) EXPECT_EQ(image.Row(0)[4 * x], c.Grey[x]) << x;
  }
  // A header number past the int range, hidden from a reader that runs the
  // comment on to the newline, is refused.
  std::string huge = "P5\n1 1\n#\r99999999999999\n\x80";
  gfx::TRawImage image;
  EXPECT_THROW(gfx::PPMFormat.Decode(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), image),
               gfx::EInvalidGraphic);
}

TEST(Formats, NeverClaimBitmapIconMetafileOrJpeg) {
  // Most entries are bare headers, just long enough to show their type.
  std::vector<std::vector<uint8_t>> foreign = {
      ReadFile(Path("pattern.jpg")),
      {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0},
      {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0x68, 4, 0, 0, 22, 0, 0, 0},  // icon directory
      {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x20, 0x03, 0x20, 0x03, 0xE8, 0x03},  // placeable metafile
      {1, 0, 9, 0, 0, 3, 0x24, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},                       // plain metafile
      {1, 0, 0, 0, 0x6C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},    // enhanced metafile
  };
  for (size_t i = 0; i < foreign.size(); ++i) {
    std::vector<uint8_t> d = foreign[i];
    // Pads the short headers with zeros to 600 bytes, so that a refusal comes from the content and
    // not from too little data. The JPEG is never shortened by this.
    d.resize(std::max<size_t>(d.size(), 600), 0);
    EXPECT_EQ(gfx::GraphicFromContent(d.data(), d.size()), nullptr) << i;
  }
}

TEST(Formats, RecognitionLeavesTheStreamPosition) {
  TMemoryStream s;
  // The picture starts after three foreign bytes. Finding PNG shows that recognition reads from
  // the current position, and position 3 afterwards shows that it went back there.
  FixtureAfterPrefix(s, "xyz", "pattern.png");
  const gfx::TGraphicFormat* f = gfx::GraphicFromContent(s);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->Name, "PNG");
  EXPECT_EQ(s.Position(), 3);
}

namespace {

using TMutation = std::function<void(std::vector<uint8_t>&)>;
// Keeps at most the given number of bytes. The min matters because resize would otherwise lengthen
// a shorter file with zeros.
TMutation Truncate(size_t keep) {
  return [keep](std::vector<uint8_t>& d) { d.resize(std::min(d.size(), keep)); };
}
// Sizes are unsigned, so a drop larger than the file must give 0: 100 - 200 would wrap to a huge
// length.
TMutation CutTail(size_t drop) {
  return [drop](std::vector<uint8_t>& d) { d.resize(d.size() > drop ? d.size() - drop : 0); };
}
// Overwrites in place and stops at the end of the data, so the file never grows. The bytes are
// captured by value because the returned function outlives the arguments.
TMutation Poke(size_t at, std::vector<uint8_t> bytes) {
  return [at, bytes](std::vector<uint8_t>& d) {
    for (size_t i = 0; i < bytes.size() && at + i < d.size(); ++i) d[at + i] = bytes[i];
  };
}

// Pokes bytes at an offset from the first occurrence of a marker.
TMutation PokeAfter(std::vector<uint8_t> marker, size_t offset, std::vector<uint8_t> bytes) {
  return [=](std::vector<uint8_t>& d) {
    auto it = std::search(d.begin(), d.end(), marker.begin(), marker.end());
    // A missing marker fails the test; otherwise an undamaged file would pass for a damaged one.
    // The assertion only leaves this lambda, which it can do because the lambda returns void.
    ASSERT_NE(it, d.end());
    Poke(static_cast<size_t>(it - d.begin()) + offset, bytes)(d);
  };
}

// Ends the last channel's block, and the layer with it, Bytes before the
// channel's data does: the packed length then claims more than the block.
TMutation ShortenLastPspChannel(uint32_t bytes) {
  return [bytes](std::vector<uint8_t>& d) {
    // Lowers the total length in one block header. The flag picks the last or the first block with
    // the marker, since the three channels share one marker.
    auto shorten = [&](std::vector<uint8_t> marker, bool last) {
      auto it = last ? std::find_end(d.begin(), d.end(), marker.begin(), marker.end())
                     : std::search(d.begin(), d.end(), marker.begin(), marker.end());
      ASSERT_NE(it, d.end());
      // The length follows the four marker bytes and the two-byte id. That holds for files after
      // version 3, whose block headers carry no first-chunk length in between.
      size_t at = static_cast<size_t>(it - d.begin()) + 6;
      uint32_t total = d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
      // Writes back only the low 16 bits and zeros above them, so the total has to stay below
      // 65536.
      Poke(at, {static_cast<uint8_t>(total - bytes), static_cast<uint8_t>((total - bytes) >> 8), 0, 0})(d);
    };
    // For "@psp_raw" the block goes from 64 to 56 bytes: 16 of chunk header leave 40 for data
    // whose packed length still says 48.
    shorten({'~', 'B', 'K', 0, 5, 0}, true);
    // The layer shrinks by the same amount, 287 to 279, so the channel still ends where its layer
    // does and the packed length is what disagrees.
    shorten({'~', 'B', 'K', 0, 4, 0}, false);
  };
}

// Pairs a fixture with one kind of damage and the status the loader must return. Ext is given
// outright because Content yields only bytes.
struct TDamageCase {
  const char* Name;
  const char* File;
  const char* Ext;
  TMutation Damage;
  uint16_t Status;  // 7: still recognised, fails; 1: no longer recognised, picture unchanged
};

}  // namespace

TEST(Formats, DamagedFilesGiveErrorsNotCrashes) {
  // Offsets into the made files follow their writers. In the RLA, 740 is the line table and 740 +
  // 24 the first line's data; two bytes on, the run byte becomes -128, a literal run of 128 in an
  // 8-byte record. In the Paint Shop Pro channel, 18 is past the 10-byte block header, the chunk
  // length and the packed length, so the unpacked size goes from 48 to 99. In the EPS, 20 is the
  // TIFF offset.
  const TDamageCase cases[] = {
      {"png cut in half", "pattern.png", "png", CutTail(200), lsFailed},
      {"png signature only half there", "pattern.png", "png", Truncate(5), lsLoaded},
      {"gif cut", "pattern.gif", "gif", CutTail(60), lsFailed},
      {"gif screen 65535 x 65535", "pattern.gif", "gif", Poke(6, {0xFF, 0xFF, 0xFF, 0xFF}), lsFailed},
      {"tiff cut", "pattern_zip.tif", "tif", CutTail(150), lsFailed},
      {"tiff jpeg strips cut", "pattern_jpeg.tif", "tif", CutTail(300), lsFailed},
      {"tga raw cut", "pattern_raw.tga", "tga", CutTail(40), lsFailed},
      {"tga rle cut", "pattern_rle.tga", "tga", CutTail(60), lsFailed},
      {"tga 65535 x 65535", "pattern_raw.tga", "tga", Poke(12, {0xFF, 0xFF, 0xFF, 0xFF}), lsFailed},
      {"tga mapped, map cut", "pattern_map.tga", "tga", Truncate(30), lsFailed},
      {"tga 16-bit cut", "@tga16", "tga", CutTail(2), lsFailed},
      {"tga with a bad image type", "pattern_raw.tga", "tga", Poke(2, {7}), lsLoaded},
      {"pcx cut", "pattern.pcx", "pcx", CutTail(60), lsFailed},
      {"pcx lines shorter than the width", "pattern.pcx", "pcx", Poke(66, {1, 0}), lsFailed},
      {"pcx 65535 wide", "pattern.pcx", "pcx", Poke(8, {0xFF, 0xFF}), lsFailed},
      {"sgi raw cut", "pattern_raw.sgi", "sgi", CutTail(40), lsFailed},
      {"sgi rle cut", "pattern_rle.sgi", "sgi", CutTail(100), lsFailed},
      {"sgi row offset past the end", "pattern_rle.sgi", "sgi", Poke(512, {0x7F, 0xFF, 0xFF, 0xFF}), lsFailed},
      {"sgi with a bad magic", "pattern_raw.sgi", "sgi", Poke(0, {0x02}), lsLoaded},
      {"psd cut", "pattern.psd", "psd", CutTail(100), lsFailed},
      {"psd grey cut", "gray.psd", "psd", CutTail(20), lsFailed},
      {"psd 2^31 rows", "pattern.psd", "psd", Poke(14, {0x7F, 0xFF, 0xFF, 0xFF}), lsFailed},
      {"ppm cut", "pattern.ppm", "ppm", CutTail(30), lsFailed},
      {"ppm lying size", "pattern.ppm", "ppm", Poke(3, {'9'}), lsFailed},
      {"ppm ascii cut", "pattern_ascii.ppm", "ppm", CutTail(50), lsFailed},
      {"pbm cut", "bits.pbm", "pbm", CutTail(3), lsFailed},
      {"pcd without its base image", "halves.pcd", "pcd", Truncate(0x30000 + 1000), lsFailed},
      {"cel cut", "@cel", "cel", CutTail(10), lsFailed},
      {"rla cut", "@rla", "rla", CutTail(20), lsFailed},
      {"rla line offset past the end", "@rla", "rla", Poke(740, {0x7F, 0, 0, 0}), lsFailed},
      {"rla run longer than its line", "@rla", "rla", Poke(740 + 24 + 2, {0x80}), lsFailed},
      {"psp cut", "@psp", "psp", CutTail(30), lsFailed},
      {"psp channel size lies", "@psp", "psp", PokeAfter({'~', 'B', 'K', 0, 5, 0}, 18, {99}), lsFailed},
      {"psp last channel's block shorter than its packed length", "@psp_raw", "psp", ShortenLastPspChannel(8),
       lsFailed},
      {"eps preview outside the file", "@eps", "pcc", Poke(20, {0xFF, 0xFF, 0xFF, 0x7F}), lsFailed},
      {"eps preview cut", "@eps", "pcc", CutTail(100), lsFailed},
      {"eps metafile without a bounding box", "@epswmf", "pcc", PokeAfter({'%', '%', 'B'}, 0, {'x'}), lsFailed},
  };
  for (const TDamageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> data = Content(c.File);
    c.Damage(data);
    TPicture pic;
    // Loaded beforehand at 3 x 3, a size the fixtures do not have, so an unchanged picture can be
    // told from a decoded one.
    TBitmap before;
    FillBitmap(before, 3, 3, [](int, int) { return TRGB{1, 2, 3}; });
    pic.Assign(&before);
    std::string error;
    EXPECT_EQ(LoadBytes(data, c.Ext, pic, error), c.Status) << error;
    // A failure must bring a message. With lsLoaded the data was not recognised, and the earlier
    // picture must still be there.
    if (c.Status == lsFailed) {
      EXPECT_FALSE(error.empty());
    } else {
      EXPECT_EQ(pic.Width(), 3);
      EXPECT_EQ(pic.Height(), 3);
    }
  }
}

// A chunk before the pixels that claims more bytes than the file holds (here
// an sPLT of 600 MB behind the header of a 300-byte file) is refused by the
// reader's own check: libpng only warns about such a length and takes an
// ancillary chunk's claimed size in memory before it finds the data missing.
TEST(Formats, PngChunkLongerThanTheFileIsRefusedBeforeLibpngReadsIt) {
  std::vector<uint8_t> data = Content("pattern.png");
  // The length is big-endian, 0x24000000 or 603,979,776 bytes, but only eight bytes of body follow
  // the type.
  const std::vector<uint8_t> chunk = {0x24, 0, 0, 0, 's', 'P', 'L', 'T', 'p', 'a', 'l', 0, 8, 1, 2, 3};
  // The signature takes 8 bytes and IHDR 25: length 4, type 4, data 13 and checksum 4. The chunk
  // thus goes in at byte 33, ahead of the pixels.
  data.insert(data.begin() + 8 + 25, chunk.begin(), chunk.end());  // after the signature and IHDR
  TPicture pic;
  std::string error;
  EXPECT_EQ(LoadBytes(data, "png", pic, error), lsFailed);
  // The status alone would not tell the two apart, since an error from libpng could fail the load
  // as well; the text shows which check refused the file.
  EXPECT_NE(error.find("chunk longer than the file"), std::string::npos) << error;
}

TEST(Formats, RandomlyDamagedFilesNeverCrash) {
  // Each fixture with a few bytes overwritten or its tail cut, many times
  // over: any status is fine, a crash or a hang is not.
  const char* files[] = {"pattern.png", "pattern.gif", "pattern_zip.tif", "pattern_jpeg.tif", "pattern_rle.tga",
                         "pattern_map.tga", "@tga16", "pattern.pcx", "pattern_pal.pcx", "pattern_rle.sgi",
                         "pattern.psd", "gray.psd", "pattern_pal.psd", "pattern_ascii.ppm", "pattern16.ppm",
                         "bits.pbm", "@cel", "@rla", "@psp", "@psp3", "@eps", "@epswmf",
                         "pattern_cmyk.psd", "pattern16.sgi", "pattern_interlaced.gif", "bits.pcx"};
  // A fixed seed gives the same damage on each run, so a crash can be repeated.
  std::mt19937 rng(1234);
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> original = Content(file);
    const gfx::TGraphicFormat* format = gfx::GraphicFromContent(original.data(), original.size());
    ASSERT_NE(format, nullptr);
    for (int round = 0; round < 800; ++round) {
      std::vector<uint8_t> d = original;
      // One to four writes, which may fall on the same byte or write the value already there.
      int hits = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < hits; ++i) d[rng() % d.size()] = static_cast<uint8_t>(rng());
      // Every fifth round also cuts the file to between 0 and size - 1 bytes, so at least one byte
      // goes.
      if (round % 5 == 0) d.resize(rng() % d.size());
      gfx::TRawImage image;
      try {
        // Decodes only while the bytes are still taken for the original format. A vcl::Exception
        // is an accepted outcome; an exception of another type would leave the loop and fail the
        // test.
        if (gfx::GraphicFromContent(d.data(), d.size()) == format) format->Decode(d.data(), d.size(), image);
      } catch (const vcl::Exception&) {
      }
      // Checked after a throw too: pixels left behind must fit the stated size at four bytes each.
      // The cast comes first so that the product is computed in size_t and not in int.
      if (!image.Pixels.empty()) {
        EXPECT_EQ(image.Pixels.size(), static_cast<size_t>(image.Width) * image.Height * 4);
      }
    }
  }
}
