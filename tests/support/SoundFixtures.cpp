/*
 * Writes test files and works out the folders they are written to or read from, raising
 * std::runtime_error when a file or the build folder's variable fails.
 */
#include "tests/support/SoundFixtures.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

void WriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + Path);
  // An empty vector's data() may be null, so fwrite is skipped and an empty file remains.
  const size_t n = Bytes.empty() ? 0 : std::fwrite(Bytes.data(), 1, Bytes.size(), f);
  std::fclose(f);
  if (n != Bytes.size()) throw std::runtime_error("short write " + Path);
}

std::string SoundTempFolder() {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  static int serial = 0;
  // The process id separates parallel test programs, the serial separates calls within one.
  const std::string dir =
      std::string(tmp) + "qvlb_sound_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

std::string BinaryDir() {
  const char* env = std::getenv("QVLB_BINARY_DIR");
  if (!env) throw std::runtime_error("QVLB_BINARY_DIR is not set");
  std::string p = env;
  // Wine maps Z: to the unix root: "/a/b" becomes "Z:\a\b".
  if (!p.empty() && p[0] == '/') p = "Z:" + p;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

}  // namespace testsupport
