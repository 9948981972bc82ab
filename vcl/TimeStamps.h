// Time stamps for the screen bench (tools/screen-bench): kept only when the
// environment variable QVLB_STAMPS names a file, and appended to it at each
// flush. Without it nothing is opened, kept or written, and each call tests
// one flag. Times are microseconds on the high-resolution counter.
#pragma once
#include <cstdint>

namespace vcl {

bool TimeStampsOn();
// What must be a string literal: it is kept as it is until the flush.
void TimeStamp(const char* What, int64_t Value = 0);
// Writes what was kept, one "<microseconds> <what> <value>" line each.
void FlushTimeStamps();

}  // namespace vcl
