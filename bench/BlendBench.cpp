// One cross-fade step over a 1920 x 1080 picture by each blend way: the SSE2
// and MMX loops, their scalar twin and the integer loop (32 and 16 bits, with and
// without equal words to skip).
#include <cstdint>
#include <cstring>
#include <vector>

#include "Bench.h"
#include "effects/teBlndWk.h"
#include "effects/teRender.h"

namespace {

std::vector<uint8_t> Bytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 134775813u + 1;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return v;
}

}  // namespace

QVLB_BENCHMARK("effects/blend-step-1920x1080") {
  const int size32 = 1920 * 4 * 1080, size16 = 1920 * 2 * 1080;
  auto a = Bytes(size32, 1), b = Bytes(size32, 2);
  std::vector<uint8_t> d(size32);
  auto same = a;  // every word equal: all skipped
  InitCPUFeatures();
  const int runs = 20;
  if (HasSSE2) {
    r.Figure("sse2, 32 bits, level 77",
             bench::BestMs(runs, [&] { BlendBytesSSE2(d.data(), a.data(), b.data(), size32, 77); }), "ms");
  } else {
    r.Figure("sse2: no SSE2 on this processor", 0, "");
  }
  if (HasMMX) {
    r.Figure("mmx, 32 bits, level 77", bench::BestMs(runs, [&] { BlendBytesMMX(d.data(), a.data(), b.data(), size32, 77); }),
             "ms");
  } else {
    r.Figure("mmx: no MMX on this processor", 0, "");
  }
  r.Figure("scalar twin, 32 bits, level 77",
           bench::BestMs(runs, [&] { BlendBytesScalar(d.data(), a.data(), b.data(), size32, 77); }), "ms");
  struct Way {
    const char* Name;
    vcl::TPixelFormat Pf;
    int Size, Level, EqualShare;
    const std::vector<uint8_t>* B;
  } ways[] = {{"integer, 32 bits, level 77", vcl::pf32bit, size32, 77, 0, &b},
              {"integer, 32 bits, level 200", vcl::pf32bit, size32, 200, 0, &b},
              {"integer, 16 bits, level 11", vcl::pf16bit, size16, 11, 0, &b},
              {"integer, 32 bits, all words equal", vcl::pf32bit, size32, 77, 100, &same}};
  for (const Way& w : ways)
    r.Figure(w.Name, bench::BestMs(runs, [&] {
               BlendPicturesGenerated(d.data(), a.data(), w.B->data(), w.Pf, w.Size, w.Level, w.EqualShare);
             }),
             "ms");
}
