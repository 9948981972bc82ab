// The archive component's name and size rules over arbitrary directories.
// Input: lines; a line "S..." is a spec line, any other line an entry (eight
// bytes of uncompressed size, then its name); the first sixteen bytes are
// the size cap and the room. The batch is walked as an extraction walks it.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zip/ZipEntries.h"

namespace {

uint64_t U64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

std::string Folded(std::string s) {
  for (char& c : s) c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 16) return 0;
  const uint64_t cap = U64(Data);
  uint64_t room = U64(Data + 8);
  std::vector<vcl::ZipDirEntry> entries;
  std::vector<std::string> specs;
  const std::string rest(reinterpret_cast<const char*>(Data + 16), Size - 16);
  for (size_t at = 0; at <= rest.size();) {
    size_t end = rest.find('\n', at);
    if (end == std::string::npos) end = rest.size();
    const std::string line = rest.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] == 'S') {
      specs.push_back(line.substr(1));
    } else if (line.size() >= 8) {
      entries.push_back(vcl::MakeZipDirEntry(line.substr(8), U64(reinterpret_cast<const uint8_t*>(line.data())), 0,
                                             false));
    }
  }
  const vcl::TZipBatch batch = vcl::SelectZipBatch(entries, specs);
  // The total is reported as a signed 64-bit count.
  if (batch.TotalBytes > uint64_t(INT64_MAX)) std::abort();
  uint64_t sum = 0;
  bool saturated = false;
  int last = -1;
  for (int i : batch.Entries) {
    if (i <= last || i >= int(entries.size())) std::abort();
    last = i;
    const vcl::ZipDirEntry& e = entries[size_t(i)];
    if (e.IsFolder) std::abort();
    saturated = saturated || e.UncompressedSize > uint64_t(INT64_MAX) - sum;
    sum = saturated ? uint64_t(INT64_MAX) : sum + e.UncompressedSize;
    const std::string name = vcl::SafeEntryFileName(e.FileName);
    if (!name.empty()) {
      // A plain name, the end of the entry's name.
      if (name == "." || name == ".." || name.size() > e.FileName.size() ||
          e.FileName.compare(e.FileName.size() - name.size(), name.size(), name) != 0)
        std::abort();
      for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
    if (vcl::ZipEntryFits(e, cap, room)) {
      if (e.UncompressedSize > room || e.UncompressedSize > cap) std::abort();
      room -= e.UncompressedSize;
    }
    // A name matches itself, folded or not, and "*" matches every name.
    if (!vcl::ZipNameMatches(e.FileName, e.FileName) || !vcl::ZipNameMatches(Folded(e.FileName), e.FileName) ||
        !vcl::ZipNameMatches("*", e.FileName))
      std::abort();
  }
  if (batch.TotalBytes != sum) std::abort();
  return 0;
}
