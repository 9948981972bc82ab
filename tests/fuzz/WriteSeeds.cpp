// Writes each fuzz target's seed corpus: one small valid file per format and
// variant, from the suites' own fixture writers and from the files that
// tests/pictures/make_fixtures.sh made with Debian's tools.
//   write_seeds OUT_DIR FIXTURES_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/pictures/FormatWriters.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/WavBytes.h"
#include "tests/vcl/GraphicFileWriters.h"

namespace fs = std::filesystem;
using namespace fixtures;
using TData = std::vector<uint8_t>;

namespace {

// Both paths are set once in main before the first seed function runs; ReadFixture and Seed build
// their paths from them.
fs::path Out, Fixtures;
int Written = 0;

// Reads the whole file in binary mode, so no byte is translated. A file that won't open throws,
// which main turns into exit code 1.
TData ReadFixture(const std::string& name) {
  std::ifstream f(Fixtures / name, std::ios::binary);
  if (!f) throw std::runtime_error("missing fixture " + (Fixtures / name).string());
  return TData(std::istreambuf_iterator<char>(f), {});
}

// Writes one file to Out/target/name, creating the folder when needed. An existing file of that
// name is replaced, so names must differ within a target or the later seed wins.
void Seed(const std::string& target, const std::string& name, const TData& data) {
  fs::create_directories(Out / target);
  std::ofstream f(Out / target / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // A failed open also leaves the stream in a failed state, so this one test covers both the open
  // and the write.
  if (!f) throw std::runtime_error("cannot write " + (Out / target / name).string());
  ++Written;
}

// The colour depends on the row alone. The middle channel stays non-negative only up to row 85;
// the 64-row picture below ends at 255 - 3 * 63 = 66.
TRGB TallPixel(int, int y) { return {(5 * y + 1) % 256, (255 - 3 * y) % 256, (7 * y + 2) % 256}; }

void PictureSeeds() {
  // The first string is the corpus folder, the list holds fixture names, which are kept as seed
  // names.
  const std::pair<const char*, std::vector<const char*>> made[] = {
      {"png", {"pattern.png"}},
      {"gif", {"pattern.gif", "pattern_interlaced.gif"}},
      {"tiff", {"pattern_none.tif", "pattern_zip.tif", "pattern_jpeg.tif"}},
      {"tga", {"pattern_raw.tga", "pattern_rle.tga", "pattern_map.tga"}},
      {"pcx", {"pattern.pcx", "pattern_pal.pcx", "bits.pcx"}},
      {"sgi", {"pattern_raw.sgi", "pattern_rle.sgi", "pattern16.sgi"}},
      {"psd", {"pattern.psd", "gray.psd", "pattern_pal.psd", "pattern16.psd", "pattern_cmyk.psd"}},
      {"ppm",
       {"pattern.ppm", "pattern_ascii.ppm", "pattern16.ppm", "pattern_max1000.ppm", "gray.pgm", "gray_ascii.pgm",
        "bits.pbm", "bits_ascii.pbm"}},
      {"pcd", {"halves.pcd"}},
  };
  for (const auto& [target, files] : made)
    for (const char* file : files) Seed(target, file, ReadFixture(file));

  // Photo-CD decodes only files that hold the whole base image (786,432
  // bytes and more); short files with the signature reach the rest fast:
  // the orientation byte and the refusal of a file cut short.
  const TData pcd = ReadFixture("halves.pcd");
  for (uint8_t turn = 0; turn < 4; ++turn) {
    // 0xE03 bytes make 0xE02 the last index, so the orientation byte is just included; the fixture
    // must be at least that long.
    TData head(pcd.begin(), pcd.begin() + 0xE03);
    // Only the low two bits are replaced; the upper six keep the fixture's value.
    head[0xE02] = static_cast<uint8_t>((head[0xE02] & ~3) | turn);
    Seed("pcd", "short_turn" + std::to_string(turn) + ".pcd", head);
  }
  // The same change on the full-length file, so that a turned picture is not refused for its
  // length.
  TData turned = pcd;
  turned[0xE02] = static_cast<uint8_t>((turned[0xE02] & ~3) | 1);
  Seed("pcd", "halves_turned.pcd", turned);
  Seed("tga", "targa16.tga", Targa16());
  Seed("cel", "pattern.cel", AutodeskCel());
  Seed("rla", "pattern.rla", Rla());
  Seed("psp", "pattern_v5.psp", Psp(5));
  Seed("psp", "pattern_v3.psp", Psp(3));
  TPspSpec raw;
  raw.Compression = 0;
  Seed("psp", "pattern_raw.psp", Psp(raw));
  TPspSpec mixed;
  // TallPixel ignores x, so a single column still gives rows of differing colour.
  mixed.Width = 1, mixed.Height = 64, mixed.Compression = 0, mixed.Pixel = TallPixel;
  mixed.Padded[2] = true;
  Seed("psp", "mixed_row_padding.psp", Psp(mixed));
  Seed("eps", "tiff_preview.eps", Eps(ReadFixture("pattern_none.tif"), false));
  Seed("eps", "metafile_preview.eps", Eps(filewriters::HalvesWmf(), true));
}

void SoundSeeds() {
  using testsupport::TWavSpec;
  // Four depths, two channel counts and two header kinds give 16 files, with names such as
  // tone_24_2_ext.wav.
  for (int bits : {8, 16, 24, 32})
    for (int channels : {1, 2})
      for (bool extensible : {false, true}) {
        TWavSpec spec;
        spec.Rate = 8000, spec.Channels = channels, spec.Bits = bits, spec.Frames = 40, spec.Extensible = extensible;
        Seed("wav", "tone_" + std::to_string(bits) + "_" + std::to_string(channels) + (extensible ? "_ext" : "") + ".wav",
             testsupport::MakeWav(spec));
      }
}

void AppendedSeeds() {
  TData program(512, 0);
  program[0] = 'M', program[1] = 'Z';
  // An end-of-central-directory record with zero counts: a valid ZIP without entries.
  const TData archive = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Seed("appended", "show.scr", showattach::Attach(program, showattach::PlaceholderEngine(), archive));
  Seed("appended", "empty_parts.scr", showattach::Attach(program, {}, {}));
  // The bare program, never passed through Attach.
  Seed("appended", "no_show.scr", program);
}

}  // namespace

// Run-length streams behind the target's three bytes of depth and size: every
// escape at both depths, on an 8 x 6 picture.
void RleSeeds() {
  auto seed = [](const std::string& name, int bits, TData stream) {
    // Width and height are stored less one, since the target adds one: 7 and 5 give 8 x 6. An odd
    // first byte selects 4 bits.
    TData d{static_cast<uint8_t>(bits == 4), 7, 5};
    d.insert(d.end(), stream.begin(), stream.end());
    Seed("rle", name, d);
  };
  // At 8 bits: a run of 3, end of line, a run of 2, three literal bytes and a pad byte, a move by
  // (1, 1), a run of 4, end of bitmap.
  const TData runs{3, 0x12, 0, 0, 2, 0x34, 0, 3, 0x56, 0x78, 0x9A, 0, 0, 2, 1, 1, 4, 0xBC, 0, 1};
  seed("runs8.rle", 8, runs);
  // At 4 bits the three literal pixels fill only 0x56 and 0x78, so 0x9A, 0 reads as a run of 154
  // pixels on an 8-pixel row.
  seed("runs4.rle", 4, runs);
  seed("absolute8.rle", 8, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 8, 9, 0, 0, 0, 1});
  // Five literal pixels take three bytes, the low half of 0x50 being spare, and a pad byte keeps
  // the length even.
  seed("absolute4.rle", 4, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 8, 0x77, 0, 1});
}

// BMP files of every depth and header the bitmap suite writes, and its
// run-length files.
void BmpSeeds() {
  using namespace filewriters;
  const TData px(64, 0x5A);
  // The negative height marks rows stored top down. Rows are 4 * 3 = 12 bytes, and three of them
  // need 36.
  Seed("bmp", "rgb24_topdown.bmp", Bmp(4, -3, 24, kRgb, {}, TData(px.begin(), px.begin() + 36)));
  Seed("bmp", "rgb32.bmp", Bmp(3, 2, 32, kRgb, {}, TData(px.begin(), px.begin() + 24)));
  Seed("bmp", "indexed8.bmp", Bmp(3, 2, 8, kRgb, {0, 0, 0, 0, 0, 255, 255, 0}, {1, 0, 1, 0, 0, 0, 0, 0}, 2));
  Seed("bmp", "indexed4.bmp", Bmp(5, 2, 4, kRgb, Ramp(), TData(8, 0x12), 16));
  // Nine 1-bit pixels round up to a 4-byte row, so two rows take 8 bytes.
  Seed("bmp", "mono.bmp", Bmp(9, 2, 1, kRgb, {0, 0, 0, 0, 255, 255, 255, 0}, TData(8, 0xA5)));
  TData masks(12);
  // The masks are 5-6-5, so the two little-endian pixels 0xF800 and 0x001F are pure red and pure
  // blue.
  Put32(masks, 0, 0xF800), Put32(masks, 4, 0x07E0), Put32(masks, 8, 0x001F);
  Seed("bmp", "bitfields16.bmp", Bmp(2, 1, 16, kBitfields, masks, {0x00, 0xF8, 0x1F, 0x00}));
  // The 12-byte core header has 16-bit sizes and three-byte colours: 14 + 12 + 2 * 3 = 32, the
  // pixel offset given in the file header.
  Seed("bmp", "core.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0,
                           0, 0, 0, 255, 0, 0, 0x40, 0, 0, 0});
  Rle r8{8, {}};
  // The run and the literals fill the first row, 3 + 3 = 6. The delta then skips pixels, and the
  // bitmap ends before the last row.
  r8.Run(3, 5).Abs({1, 2, 3}).Eol().Delta(2, 1).Run(2, 9).Eob();
  Seed("bmp", "rle8.bmp", RleBmp(6, 4, r8));
  Rle r4{4, {}};
  r4.Run(5, 0x12).Abs({1, 2, 3, 4, 5}).Eol().Run(10, 0x34).Eob();
  Seed("bmp", "rle4.bmp", RleBmp(10, 3, r4));
}

// The icon target's byte of system icon size, then the file.
TData Prefixed(uint8_t first, const TData& file) {
  TData d{first};
  d.insert(d.end(), file.begin(), file.end());
  return d;
}

// The picture suite's icon and metafiles, and an icon whose entry is a PNG.
void IconAndMetafileSeeds() {
  using namespace filewriters;
  Seed("icon", "green.ico", Prefixed(1, GreenIcon()));
  const TData png = ReadFixture("pattern.png");
  // Six bytes of directory header and one 16-byte entry, so the PNG starts at 22, the offset
  // stored in the entry's last field.
  TData ico(22);
  Put16(ico, 2, 1), Put16(ico, 4, 1), Put16(ico, 6 + 6, 32);
  ico[6] = 8, ico[7] = 6;
  Put32(ico, 6 + 8, static_cast<uint32_t>(png.size())), Put32(ico, 6 + 12, 22);
  ico.insert(ico.end(), png.begin(), png.end());
  // The target computes 16 * (1 + first % 4), so 0 asks for a 16-pixel icon, and the 1 used above
  // for 32.
  Seed("icon", "png_entry.ico", Prefixed(0, ico));
  Seed("metafile", "placeable.wmf", Placeable(HalvesWmf(), 8, 6, 96));
  Seed("metafile", "halves.emf", HalvesEmf());
}

// Directories of the names the archive suite checks: folders, hostile names,
// wildcard lines, sizes at the edges.
void ZipNameSeeds() {
  auto seed = [](const std::string& name, uint64_t cap, uint64_t room,
                 const std::vector<std::pair<uint64_t, std::string>>& entries, const std::vector<std::string>& specs) {
    TData d(16);
    // Copied in host byte order, which is how the target's U64 reads them back.
    std::memcpy(d.data(), &cap, 8), std::memcpy(d.data() + 8, &room, 8);
    for (const std::string& s : specs) {
      d.push_back('S'), d.insert(d.end(), s.begin(), s.end()), d.push_back('\n');
    }
    for (const auto& [size, n] : entries) {
      const size_t at = d.size();
      d.resize(at + 8), std::memcpy(d.data() + at, &size, 8);
      d.insert(d.end(), n.begin(), n.end()), d.push_back('\n');
    }
    Seed("zipnames", name, d);
  };
  seed("run_mode.zip", 1u << 30, 1u << 31,
       {{100, "fonts/A.TTF"}, {5, "sub/"}, {7, "song.mp3"}, {9, "QVLBFSS.bld"}, {11, "fmod.dll"}},
       {"*.dll", "*.ttf", "*.mp3", "*.wav"});
  // Each name holds a separator, a colon or a control character, or is a lone dot: things the
  // target forbids in an accepted file name. No spec lines are given.
  seed("hostile.zip", 1000, 1000,
       {{1, "..\\x"}, {1, "C:\\x"}, {1, "a/../../b"}, {1, "f:stream"}, {1, "tab\tname"}, {1, "."}, {1, "a/.."}},
       {});
  seed("sizes.zip", 10, 15, {{10, "a"}, {11, "b"}, {5, "c"}, {UINT64_MAX, "d"}, {0, "e"}}, {"*.*"});
  // The spec "sub\\x.jpg" differs from its entry in both case and slash, the two differences the
  // target's Folded removes.
  seed("patterns.zip", 100, 100, {{1, "xxaYYbzz"}, {1, "ab_ba"}, {1, "SUB/X.JPG"}, {1, "noext"}},
       {"*a*b*", "sub\\x.jpg", "a?c", "**.ttf"});
}

// Returns 2 for wrong usage, 1 when a seed fails and 0 otherwise. The first failure stops the run,
// and files already written stay.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_seeds OUT_DIR FIXTURES_DIR\n");
    return 2;
  }
  Out = argv[1], Fixtures = argv[2];
  try {
    PictureSeeds();
    SoundSeeds();
    AppendedSeeds();
    RleSeeds();
    BmpSeeds();
    IconAndMetafileSeeds();
    ZipNameSeeds();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "write_seeds: %s\n", e.what());
    return 1;
  }
  // Passing c_str() to %s relies on paths being made of char, as on POSIX systems.
  std::printf("%d seeds in %s\n", Written, Out.c_str());
  return 0;
}
