// A small framework of named benchmarks: each registers a function that
// reports one or more figures; qvlb_bench runs them all or those whose name
// contains its argument.
#pragma once
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct TReporter {
  void Figure(const std::string& name, double value, const char* unit) {
    std::printf("  %-44s %12.3f %s\n", name.c_str(), value, unit);
  }
};

using TBenchFunc = std::function<void(TReporter&)>;

struct TBenchmark {
  std::string Name;
  TBenchFunc Run;
};

std::vector<TBenchmark>& Registry();

struct TRegistrar {
  TRegistrar(const char* name, TBenchFunc f) { Registry().push_back({name, std::move(f)}); }
};

#define QVLB_BENCH_CAT2(a, b) a##b
#define QVLB_BENCH_CAT(a, b) QVLB_BENCH_CAT2(a, b)
// QVLB_BENCHMARK("pictures/jpeg-decode") { ... r.Figure(...); }
#define QVLB_BENCHMARK(name)                                                              \
  static void QVLB_BENCH_CAT(BenchFn, __LINE__)(::bench::TReporter & r);                  \
  static ::bench::TRegistrar QVLB_BENCH_CAT(BenchReg, __LINE__)(name, QVLB_BENCH_CAT(BenchFn, __LINE__)); \
  static void QVLB_BENCH_CAT(BenchFn, __LINE__)(::bench::TReporter & r)

// Milliseconds on the high-resolution counter.
inline double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// The best (smallest) time of `runs` runs of f, in milliseconds.
inline double BestMs(int runs, const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    double t = NowMs();
    f();
    best = std::min(best, NowMs() - t);
  }
  return best;
}

// A file the build wrote next to the tests (QVLB_BINARY_DIR/tests/...).
std::string BuildFile(const std::string& relative);

}  // namespace bench
