#pragma once
// A byte range of a file that a stream decodes from: sounds may sit behind a
// marker inside a larger file.
#include <windows.h>

#include <cstdint>

namespace soundlib {

class TFileRegion {
public:
  TFileRegion() = default;
  ~TFileRegion();
  TFileRegion(const TFileRegion&) = delete;
  TFileRegion& operator=(const TFileRegion&) = delete;

  // Length 0 means to the end of the file; a length running past the end
  // is cut to the file. False when the file cannot be opened or Offset lies
  // past its end.
  bool Open(const char* FileName, int64_t Offset, int64_t Length);
  int64_t Size() const { return FSize; }
  // Reads up to Count bytes at Pos (relative to the region); answers the
  // number read, 0 at the end or on an error.
  uint32_t Read(int64_t Pos, void* Buffer, uint32_t Count);
  // Reads exactly Count bytes or fails.
  bool ReadExact(int64_t Pos, void* Buffer, uint32_t Count) { return Read(Pos, Buffer, Count) == Count; }
  // How many reads went to the file so far.
  uint64_t Reads() const { return FReads; }

private:
  HANDLE FHandle = INVALID_HANDLE_VALUE;
  int64_t FBase = 0;
  int64_t FSize = 0;
  uint64_t FReads = 0;
};

}  // namespace soundlib
