// The appended block's layout over arbitrary program bytes. Only the offset
// field may lie past the end (the stream then raises); a block it accepts
// must lie inside the file, and both parts are copied out as the player does.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/AppendedData.h"

namespace {
struct TShortFile {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const int64_t size = int64_t(Size);
  auto readU32At = [&](int64_t pos) -> uint32_t {
    if (pos < 0 || pos > size - 4) {
      if (pos == AppendedOffsetField) throw TShortFile();
      std::abort();
    }
    const uint8_t* p = Data + pos;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  TAppendedBlock b;
  bool found;
  try {
    found = ReadAppendedBlock(size, readU32At, b);
  } catch (const TShortFile&) {
    return 0;
  }
  if (!found) return 0;
  if (b.EngineOffset < 0 || b.EngineLength < 0 || b.ArchiveLength < 0 ||
      b.ArchiveOffset < b.EngineOffset + b.EngineLength || b.ArchiveOffset > size ||
      b.ArchiveLength > size - b.ArchiveOffset)
    std::abort();
  std::vector<uint8_t> engine(Data + b.EngineOffset, Data + b.EngineOffset + b.EngineLength);
  std::vector<uint8_t> archive(Data + b.ArchiveOffset, Data + b.ArchiveOffset + b.ArchiveLength);
  return 0;
}
