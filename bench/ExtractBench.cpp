// Extraction figures: archives of thousands of one-byte sound entries read
// and extracted by the archive component with the player's four patterns,
// beside the bare cost of creating as many files in one folder.
#include <zip.h>

#include <string>
#include <vector>

#include "Bench.h"
#include "player/AppendedData.h"
#include "player/QVLB_Common.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "zip/ZipMaster.h"

namespace {

std::string EntryName(int i) { return "s" + std::to_string(i) + ".wav"; }

// Stored one-byte entries, written by libzip itself.
bool WriteArchive(const std::string& path, int count) {
  DeleteFileA(path.c_str());
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) return false;
  static const char byte = 'x';
  for (int i = 0; i < count; ++i) {
    zip_source_t* src = zip_source_buffer(za, &byte, 1, 0);
    zip_int64_t idx = zip_file_add(za, EntryName(i).c_str(), src, ZIP_FL_OVERWRITE);
    if (idx < 0) {
      zip_source_free(src);
      zip_discard(za);
      return false;
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
  }
  return zip_close(za) == 0;
}

void FreshFolder(const std::string& dir) {
  DeleteFolder(dir, true);
  vcl::ForceDirectories(dir);
}

}  // namespace

// The figures for two sizes show which share grows with the square of the
// count: Wine looks each new name up against the whole folder.
QVLB_BENCHMARK("zip/extract-small-entries") {
  std::string base = GetTempFolder() + "qvlb_extract_bench\\";
  vcl::ForceDirectories(vcl::ExcludeTrailingBackslash(base));
  std::string archive = base + "many.zip";
  std::string out = base + "out";
  for (int count : {5000, 10000}) {
    std::string n = std::to_string(count) + " entries: ";
    if (!WriteArchive(archive, count)) {
      std::printf("  cannot write the archive\n");
      return;
    }
    FreshFolder(out);
    double t = bench::NowMs();
    for (int i = 0; i < count; ++i) {
      HANDLE h = CreateFileA((out + "\\" + EntryName(i)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD w = 0;
      WriteFile(h, "x", 1, &w, nullptr);
      CloseHandle(h);
    }
    r.Figure(n + "create one-byte files, no archive", (bench::NowMs() - t) / 1000.0, "s");

    vcl::TZipMaster zm;
    zm.ExtrOptions = vcl::ExtrOverWrite;
    t = bench::NowMs();
    zm.SetZipFileName(archive);
    r.Figure(n + "read the directory", (bench::NowMs() - t) / 1000.0, "s");

    // With and without the window's progress handler, which pumps messages
    // at every report.
    for (bool pump : {false, true}) {
      FreshFolder(out);
      zm.ExtrBaseDir = out;
      zm.OnProgress = nullptr;
      if (pump)
        zm.OnProgress = [](vcl::TObject*, vcl::TProgressType, const std::string&, int64_t) {
          vcl::Application->ProcessMessages();
        };
      for (const char* p : {"*.dll", "*.ttf", "*.mp3", "*.wav"}) zm.FSpecArgs()->Add(p);
      t = bench::NowMs();
      int got = zm.Extract();
      r.Figure(n + (pump ? "extract, pumping at each report" : "extract"), (bench::NowMs() - t) / 1000.0, "s");
      if (got != count || zm.ErrCode != 0)
        std::printf("  extracted %d, error %d %s\n", got, zm.ErrCode, zm.Message.c_str());
    }
    zm.SetZipFileName("");
    t = bench::NowMs();
    RemoveShowFolder(out);
    r.Figure(n + "remove the folder", (bench::NowMs() - t) / 1000.0, "s");
  }
  DeleteFolder(base, true);
}

// The archive copied out of the program file before anything else can
// start: the player's pieces beside the stream's usual 60 KB and the
// system's own file copy.
QVLB_BENCHMARK("zip/copy-appended-archive") {
  std::string base = GetTempFolder() + "qvlb_copy_bench\\";
  vcl::ForceDirectories(vcl::ExcludeTrailingBackslash(base));
  const std::string program = base + "program.scr", archive = base + "QVLBARC.ZIP";
  const int64_t size = 150LL << 20;
  {
    vcl::TFileStream f(program, vcl::fmCreate);
    std::vector<uint8_t> piece(1 << 20);
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<uint8_t>(i * 131 + i / 977);
    for (int64_t done = 0; done < size; done += static_cast<int64_t>(piece.size()))
      f.WriteBuffer(piece.data(), static_cast<int32_t>(piece.size()));
  }
  auto copy = [&](int32_t pieces) {
    return bench::BestMs(5, [&] {
      vcl::TFileStream in(program, vcl::fmOpenRead | vcl::fmShareDenyNone);
      vcl::TFileStream out(archive, vcl::fmCreate);
      in.SetPosition(4096);
      out.CopyFrom(in, size - 8192, pieces);
    });
  };
  r.Figure("150 MB, the player's pieces (CopyStreamPart)", bench::BestMs(5, [&] {
             vcl::TFileStream in(program, vcl::fmOpenRead | vcl::fmShareDenyNone);
             CopyStreamPart(in, 4096, size - 8192, archive);
           }),
           "ms");
  r.Figure("150 MB, 60 KB pieces", copy(0xF000), "ms");
  r.Figure("150 MB, CopyFileA (the whole file)",
           bench::BestMs(5, [&] { CopyFileA(program.c_str(), archive.c_str(), FALSE); }), "ms");
  DeleteFolder(base, true);
}
