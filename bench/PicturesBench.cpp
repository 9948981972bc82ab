// Picture figures: a 4000 x 3000 JPEG through the loader against libjpeg-
// turbo's own decode of the same bytes, and Hermite resampling to 1920 x 1080.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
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

// What djpeg does before it writes its output: decode every scan line to RGB.
bool DecodeWithLibjpeg(const std::vector<uint8_t>& data, std::vector<uint8_t>& rows) {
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
  rows.resize(stride * d.output_height);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rows.data() + stride * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

std::vector<uint8_t> ReadAll(const std::string& name) {
  vcl::TMemoryStream m;
  m.LoadFromFile(name);
  return std::vector<uint8_t>(m.Memory(), m.Memory() + m.Size());
}

}  // namespace

QVLB_BENCHMARK("pictures/jpeg-4000x3000") {
  const std::string file = bench::BuildFile(PhotoFile);
  std::vector<uint8_t> data = ReadAll(file);
  std::vector<uint8_t> rows;
  double turbo = bench::BestMs(5, [&] { DecodeWithLibjpeg(data, rows); });
  int w = 0, h = 0;
  double loader = bench::BestMs(5, [&] {
    vcl::TPicture pic;
    std::string error;
    LoadPictureFromFile(file, &pic, error, vcl::TRect());
    w = pic.Width(), h = pic.Height();
  });
  r.Figure("picture size (pixels)", static_cast<double>(w) * h, "px");
  r.Figure("libjpeg-turbo decode (djpeg's work)", turbo, "ms");
  r.Figure("LoadPictureFromFile", loader, "ms");
  r.Figure("loader / libjpeg-turbo (goal <= 1.15)", loader / turbo, "x");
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
    std::string path = simd ? "SSE2" : "scalar";
    r.Figure("Stretch 24-bit (" + path + ")", ms, "ms");
    r.Figure("output rate (" + path + ", goal >= 50)", 1920.0 * 1080 / ms / 1000.0, "Mpx/s");
  }
  gfx::SetResampleSimd(true);
  vcl::TBitmap dst;
  double up = bench::BestMs(3, [&] { gfx::Stretch(1920, 1080, gfx::sfHermite, 1.0, src, &dst); });
  (void)up;
}
