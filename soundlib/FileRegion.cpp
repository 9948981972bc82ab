/*
 * Maps positions relative to a byte range onto absolute offsets of one open file. Open fixes the
 * base and size, Read clips each request to them, and the destructor closes the handle. An object
 * takes one successful Open; after a failed one it can be tried again.
 */
#include "soundlib/FileRegion.h"

namespace soundlib {

TFileRegion::~TFileRegion() {
  if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
}

bool TFileRegion::Open(const char* FileName, int64_t Offset, int64_t Length) {
  if (!FileName || Offset < 0 || Length < 0 || FHandle != INVALID_HANDLE_VALUE) return false;
  // The player keeps its own handle on the file while it looks for the marker.
  FHandle = CreateFileA(FileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (FHandle == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(FHandle, &size) || Offset > size.QuadPart) {
    CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
    return false;
  }
  const int64_t rest = size.QuadPart - Offset;
  FBase = Offset;
  // For a 1000-byte file and Offset 200, rest is 800: a Length of 0 or 900 gives 800, while 300
  // stays 300.
  FSize = (Length == 0 || Length > rest) ? rest : Length;
  return true;
}

uint32_t TFileRegion::Read(int64_t Pos, void* Buffer, uint32_t Count) {
  if (FHandle == INVALID_HANDLE_VALUE || Pos < 0 || Pos >= FSize) return 0;
  if (static_cast<int64_t>(Count) > FSize - Pos) Count = static_cast<uint32_t>(FSize - Pos);
  LARGE_INTEGER at;
  at.QuadPart = FBase + Pos;
  ++FReads;
  if (!SetFilePointerEx(FHandle, at, nullptr, FILE_BEGIN)) return 0;
  uint32_t total = 0;
  auto* out = static_cast<char*>(Buffer);
  // ReadFile may deliver less than asked, so the loop goes on until Count is met; a failure
  // part-way still answers the bytes already read.
  while (total < Count) {
    DWORD got = 0;
    if (!ReadFile(FHandle, out + total, Count - total, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

}  // namespace soundlib
