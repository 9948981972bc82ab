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

namespace fs = std::filesystem;
using namespace fixtures;
using TData = std::vector<uint8_t>;

namespace {

// main sets both paths before any seed function runs. ReadFixture looks names up under Fixtures,
// and Seed writes under Out.
fs::path Out, Fixtures;
int Written = 0;

// Reads the file byte for byte. A fixture that cannot be opened throws, which main turns into exit
// code 1, so a corpus is not quietly left without it.
TData ReadFixture(const std::string& name) {
  std::ifstream f(Fixtures / name, std::ios::binary);
  if (!f) throw std::runtime_error("missing fixture " + (Fixtures / name).string());
  return TData(std::istreambuf_iterator<char>(f), {});
}

// Writes one file to Out/target/name, creating the directory as needed. An existing file of that
// name is replaced, so names must differ within a target or a later seed overwrites an earlier
// one.
void Seed(const std::string& target, const std::string& name, const TData& data) {
  fs::create_directories(Out / target);
  std::ofstream f(Out / target / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // One test covers both steps: a stream that failed to open stays failed through the write.
  if (!f) throw std::runtime_error("cannot write " + (Out / target / name).string());
  ++Written;
}

// An 8 x 6 metafile like the pictures suite's: a red and a blue rectangle,
// each through a brush that is created, selected and deleted.
TData HalvesMetafileBytes() {
  // The records are built first because the header, which comes before them in the file, needs
  // their total length and the size of the largest.
  TBytes rec;
  unsigned records = 0, largest = 0;
  auto record = [&](unsigned function, std::initializer_list<unsigned> words) {
    // Metafile sizes count 16-bit words: two for the size field, one for the function number, then
    // the parameters. Rectangle with its four parameters gives 7.
    unsigned size = 3 + static_cast<unsigned>(words.size());
    rec.U32LE(size), rec.U16LE(function);
    for (unsigned w : words) rec.U16LE(w);
    ++records, largest = std::max(largest, size);
  };
  record(0x0103, {8});      // SetMapMode(MM_ANISOTROPIC)
  record(0x020B, {0, 0});   // SetWindowOrg
  record(0x020C, {6, 8});   // SetWindowExt(y, x)
  // The first pass paints columns 0 to 4 red, the second 4 to 8 blue. The colour is split into low
  // and high words, so 0x00FF, 0x0000 is red and 0x0000, 0x00FF is blue.
  for (int half = 0; half < 2; ++half) {
    record(0x02FC, {0, half ? 0x0000u : 0x00FFu, half ? 0x00FFu : 0x0000u, 0});  // CreateBrushIndirect
    // Both passes use object 0, because deleting the first brush frees its slot for the second.
    // The header can therefore declare a single object.
    record(0x012D, {0});                                                           // SelectObject
    record(0x041B, {6, half ? 8u : 4u, 0, half ? 4u : 0u});                        // Rectangle(b, r, t, l)
    record(0x01F0, {0});                                                           // DeleteObject
  }
  record(0x0000, {});  // end
  TBytes b;
  // The header's own size is 9 words. The records add 4 + 5 + 5, then 22 for each half, then 3 for
  // the end, so the size field says 70 and the largest record is 7.
  b.U16LE(1), b.U16LE(9), b.U16LE(0x300), b.U32LE(static_cast<uint32_t>(9 + rec.D.size() / 2)), b.U16LE(1),
      b.U32LE(largest), b.U16LE(0);
  b.Raw(rec.D.data(), rec.D.size());
  return b.D;
}

// The colour depends on the row alone. In the 64-row picture that uses it, green falls from 255 to
// 66 and never goes below zero, while red and blue wrap at 256.
TRGB TallPixel(int, int y) { return {(5 * y + 1) % 256, (255 - 3 * y) % 256, (7 * y + 2) % 256}; }

void PictureSeeds() {
  // Each entry pairs an output directory with the fixture files copied into it under their own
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

  Seed("tga", "targa16.tga", Targa16());
  Seed("cel", "pattern.cel", AutodeskCel());
  Seed("rla", "pattern.rla", Rla());
  Seed("psp", "pattern_v5.psp", Psp(5));
  Seed("psp", "pattern_v3.psp", Psp(3));
  TPspSpec raw;
  raw.Compression = 0;
  Seed("psp", "pattern_raw.psp", Psp(raw));
  TPspSpec mixed;
  mixed.Width = 1, mixed.Height = 64, mixed.Compression = 0, mixed.Pixel = TallPixel;
  mixed.Padded[2] = true;
  Seed("psp", "mixed_row_padding.psp", Psp(mixed));
  // The flag has to match the preview's bytes: false goes with the TIFF, true with the metafile.
  Seed("eps", "tiff_preview.eps", Eps(ReadFixture("pattern_none.tif"), false));
  Seed("eps", "metafile_preview.eps", Eps(HalvesMetafileBytes(), true));
}

void SoundSeeds() {
  using testsupport::TWavSpec;
  // Four depths, two channel counts and both header forms make 16 files, such as
  // tone_24_2_ext.wav. Each has 40 frames, 5 ms at 8000 Hz.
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
  // A ZIP end-of-central-directory record with zero entries, which on its own is an empty archive.
  const TData archive = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Seed("appended", "show.scr", showattach::Attach(program, showattach::PlaceholderEngine(), archive));
  // A block whose two parts are empty, as opposed to the next seed, which has no block at all.
  Seed("appended", "empty_parts.scr", showattach::Attach(program, {}, {}));
  Seed("appended", "no_show.scr", program);
}

}  // namespace

// Run-length streams behind the target's three bytes of depth and size: every
// escape at both depths, on an 8 x 6 picture.
void RleSeeds() {
  auto seed = [](const std::string& name, int bits, TData stream) {
    // The target takes the low bit of the first byte as the choice of 4 bits and adds one to each
    // of the next two, so 7 and 5 mean 8 x 6.
    TData d{static_cast<uint8_t>(bits == 4), 7, 5};
    d.insert(d.end(), stream.begin(), stream.end());
    Seed("rle", name, d);
  };
  // At 8 bits this is a run of 3, end of line, a run of 2, three literal bytes with a pad byte, a
  // move by (1, 1), a run of 4 and the end mark. At 4 bits the three literal pixels fill only two
  // bytes, so 0x9A, 0 becomes a run of 154, far wider than the row, before the move is read as
  // before.
  const TData runs{3, 0x12, 0, 0, 2, 0x34, 0, 3, 0x56, 0x78, 0x9A, 0, 0, 2, 1, 1, 4, 0xBC, 0, 1};
  seed("runs8.rle", 8, runs);
  seed("runs4.rle", 4, runs);
  // Five literals take five bytes at 8 bits and three at 4 bits. Both are odd, so a pad byte
  // follows in each stream.
  seed("absolute8.rle", 8, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 8, 9, 0, 0, 0, 1});
  seed("absolute4.rle", 4, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 8, 0x77, 0, 1});
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_seeds OUT_DIR FIXTURES_DIR\n");
    return 2;
  }
  // This has to come before the seed functions, which read both paths.
  Out = argv[1], Fixtures = argv[2];
  try {
    PictureSeeds();
    SoundSeeds();
    AppendedSeeds();
    RleSeeds();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "write_seeds: %s\n", e.what());
    // Seeds written before the failure stay on disk. Exit code 2 is kept for wrong usage.
    return 1;
  }
  std::printf("%d seeds in %s\n", Written, Out.c_str());
  return 0;
}
