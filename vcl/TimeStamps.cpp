/*
 * Keeps time stamps in memory and appends them to a file on a flush or at exit. An empty File in
 * the shared log is the off switch; it is settled when the log is first used, so it can be tested
 * without the lock, while Kept is touched only under it.
 */
#include "TimeStamps.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace vcl {

namespace {

struct TStampRecord {
  int64_t Microseconds;
  const char* What;
  int64_t Value;
};

struct TStampLog {
  std::mutex Lock;  // the load worker stamps too
  std::string File;
  std::vector<TStampRecord> Kept;
  LARGE_INTEGER Frequency{};
  TStampLog() {
    const char* f = std::getenv("QVLB_STAMPS");
    if (f && *f) File = f;
    if (!QueryPerformanceFrequency(&Frequency) || Frequency.QuadPart <= 0) File.clear();
    if (!File.empty()) {
      Kept.reserve(4096);
      std::atexit(FlushTimeStamps);
    }
  }
};

// Never destroyed: the flush at exit may come after static destructors.
TStampLog& Log() {
  static TStampLog* log = new TStampLog;
  return *log;
}

}  // namespace

bool TimeStampsOn() { return !Log().File.empty(); }

void TimeStamp(const char* What, int64_t Value) {
  TStampLog& log = Log();
  if (log.File.empty()) return;
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  const int64_t f = log.Frequency.QuadPart;
  // Whole seconds and remainder are scaled apart, because the full count times 1000000 could
  // overflow. At 10000000 ticks a second, 25000000 ticks give 2000000 + 500000 microseconds.
  const int64_t us = c.QuadPart / f * 1000000 + c.QuadPart % f * 1000000 / f;
  std::lock_guard<std::mutex> g(log.Lock);
  log.Kept.push_back({us, What, Value});
}

void FlushTimeStamps() {
  TStampLog& log = Log();
  if (log.File.empty()) return;
  std::lock_guard<std::mutex> g(log.Lock);
  if (log.Kept.empty()) return;
  if (FILE* out = std::fopen(log.File.c_str(), "ab")) {
    for (const TStampRecord& r : log.Kept)
      std::fprintf(out, "%lld %s %lld\n", static_cast<long long>(r.Microseconds), r.What,
                   static_cast<long long>(r.Value));
    std::fclose(out);
  }
  // Emptied so that the next flush does not write the same stamps twice.
  log.Kept.clear();
}

}  // namespace vcl
