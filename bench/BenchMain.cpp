/*
 * Runs the registered benchmarks in turn, or those whose name contains the first argument, and
 * holds the list that the registrars fill before main starts.
 */
#include <cstdlib>
#include <exception>

#include "Bench.h"
#include "vcl/System.h"

namespace bench {

std::vector<TBenchmark>& Registry() {
  // Built on the first call, so a registrar in another source file can add to it during static
  // initialisation, whichever file comes first.
  static std::vector<TBenchmark> r;
  return r;
}

std::string BuildFile(const std::string& relative) {
  const char* b = std::getenv("QVLB_BINARY_DIR");
  return std::string(b ? b : ".") + "/" + relative;
}

}  // namespace bench

int main(int argc, char** argv) {
  vcl::Set8087CW(vcl::Default8087CW);
  std::string filter = argc > 1 ? argv[1] : "";
  int ran = 0;
  for (const bench::TBenchmark& b : bench::Registry()) {
    if (!filter.empty() && b.Name.find(filter) == std::string::npos) continue;
    std::printf("%s\n", b.Name.c_str());
    std::fflush(stdout);
    bench::TReporter r;
    // A benchmark whose fixture is missing says so; the others still run.
    try {
      b.Run(r);
    } catch (const std::exception& e) {
      std::printf("  not run: %s\n", e.what());
    }
    std::fflush(stdout);
    ++ran;
  }
  if (!ran) std::printf("no benchmark matches '%s'\n", filter.c_str());
  return 0;
}
