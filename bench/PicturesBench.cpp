// Picture figures: a 4000 x 3000 JPEG through the loader against libjpeg-
// turbo's own decode of the same bytes, and Hermite resampling to 1920 x 1080.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Bench.h"
#include "graphics/GraphicEx.h"
#include "graphics/Resample.h"
#include "player/LoadPictureUnit.h"

namespace {

const char* const PhotoFile = "tests/pictures_fixtures/photo_4000x3000.jpg";

struct TJpegError {
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
};

// libjpeg-turbo decoding every scan line to BGR: into one reused row, as
// djpeg's loop does before it writes the row out (WholePicture false), or
// into a new buffer for the whole picture, as any loader must.
bool DecodeWithLibjpeg(const std::vector<uint8_t>& data, bool WholePicture) {
  jpeg_decompress_struct d;
  TJpegError err;
  d.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<TJpegError*>(c->err)->Jump, 1); };
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  size_t stride = static_cast<size_t>(d.output_width) * 3;
  std::unique_ptr<uint8_t[]> rows(new uint8_t[WholePicture ? stride * d.output_height : stride]);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rows.get() + (WholePicture ? stride * d.output_scanline : 0);
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

// Wall time of one run of a program, in milliseconds.
double RunMs(const std::string& commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string cmd = commandLine;
  double t = bench::NowMs();
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  t = bench::NowMs() - t;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return t;
}

std::vector<uint8_t> ReadAll(const std::string& name) {
  vcl::TMemoryStream m;
  m.LoadFromFile(name);
  return std::vector<uint8_t>(m.Memory(), m.Memory() + m.Size());
}

}  // namespace

QVLB_BENCHMARK("pictures/jpeg-4000x3000") {
  // QVLB_BENCH_PHOTO names another JPEG to decode (the screen bench's
  // photographs, say).
  const char* other = std::getenv("QVLB_BENCH_PHOTO");
  const std::string file = other && *other ? std::string(other) : bench::BuildFile(PhotoFile);
  std::vector<uint8_t> data = ReadAll(file);
  double rowwise = bench::BestMs(9, [&] { DecodeWithLibjpeg(data, false); });
  double whole = bench::BestMs(9, [&] { DecodeWithLibjpeg(data, true); });
  int w = 0, h = 0;
  double loader = bench::BestMs(9, [&] {
    vcl::TPicture pic;
    std::string error;
    LoadPictureFromFile(file, &pic, error, vcl::TRect());
    w = pic.Width(), h = pic.Height();
  });
  // The next photo of a show of one camera: the picture still holds the
  // last one, of the same size.
  vcl::TPicture held;
  std::string heldError;
  LoadPictureFromFile(file, &held, heldError, vcl::TRect());
  double reused = bench::BestMs(9, [&] { LoadPictureFromFile(file, &held, heldError, vcl::TRect()); });
  r.Figure("picture size (pixels)", static_cast<double>(w) * h, "px");
  r.Figure("libjpeg-turbo, row by row (djpeg's decode loop)", rowwise, "ms");
  r.Figure("libjpeg-turbo, into a new whole-picture buffer", whole, "ms");
  r.Figure("LoadPictureFromFile", loader, "ms");
  r.Figure("loader / row by row (goal <= 1.15)", loader / rowwise, "x");
  r.Figure("loader / whole-picture buffer", loader / whole, "x");
  r.Figure("LoadPictureFromFile into a picture holding one", reused, "ms");
  r.Figure("loader into a held picture / row by row (goal <= 1.10)", reused / rowwise, "x");
  // djpeg itself, when QVLB_DJPEG names a build of it: its start-up is
  // measured on a tiny picture and taken off.
  if (const char* djpeg = std::getenv("QVLB_DJPEG")) {
    auto best = [&](const std::string& f) {
      std::string cmd = std::string("\"") + djpeg + "\" -ppm -outfile NUL \"" + f + "\"";
      double b = 1e300;
      for (int i = 0; i < 5; ++i) b = std::min(b, RunMs(cmd));
      return b;
    };
    double startup = best(bench::BuildFile("tests/pictures_fixtures/pattern.jpg"));
    double full = best(file) - startup;
    r.Figure("djpeg -ppm to NUL, less its start-up", full, "ms");
    r.Figure("loader / djpeg (goal <= 1.15)", loader / full, "x");
  }
}

QVLB_BENCHMARK("pictures/hermite-4000x3000-to-1920x1080") {
  vcl::TPicture pic;
  std::string error;
  LoadPictureFromFile(bench::BuildFile(PhotoFile), &pic, error, vcl::TRect());
  vcl::TBitmap* src = pic.Bitmap();
  for (bool simd : {true, false}) {
    gfx::SetResampleSimd(simd);
    vcl::TBitmap dst;
    double ms = bench::BestMs(simd ? 5 : 2, [&] { gfx::Stretch(1920, 1080, gfx::sfHermite, 1.0, src, &dst); });
    std::string path = simd ? "SIMD" : "scalar";
    r.Figure("Stretch 24-bit (" + path + ")", ms, "ms");
    r.Figure("output rate (" + path + ", goal >= 50)", 1920.0 * 1080 / ms / 1000.0, "Mpx/s");
  }
  gfx::SetResampleSimd(true);
}
