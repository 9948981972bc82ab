/*
 * Decides by plain string and number rules which archive entries are extracted and under what
 * names. SelectZipBatch runs each file entry past the patterns through ZipNameMatches and answers
 * indexes into the span it was given, so these hold only while that list is unchanged.
 */
#include "ZipEntries.h"

#include <cctype>
#include <cstdint>

namespace vcl {

static char FoldChar(char c) {
  if (c == '\\') return '/';
  // The cast matters: tolower is undefined for negative values, which a plain char above 0x7F may
  // be.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

ZipDirEntry MakeZipDirEntry(std::string FileName, uint64_t UncompressedSize, uint64_t CompressedSize, bool Encrypted) {
  ZipDirEntry e;
  e.IsFolder = !FileName.empty() && (FileName.back() == '/' || FileName.back() == '\\');
  e.FileName = std::move(FileName);
  e.UncompressedSize = UncompressedSize;
  e.CompressedSize = CompressedSize;
  e.Encrypted = Encrypted;
  return e;
}

bool ZipNameMatches(const std::string& Pattern, const std::string& Name) {
  // Iterative glob with one backtrack point: linear enough for entry names.
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < Name.size()) {
    if (p < Pattern.size() && Pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < Pattern.size() && (Pattern[p] == '?' || FoldChar(Pattern[p]) == FoldChar(Name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      // On a mismatch the last star takes one more character and matching resumes after it. For
      // "*ab" against "aab", the first try fails at the second a, the star takes the first a, and
      // the rest matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < Pattern.size() && Pattern[p] == '*') ++p;
  return p == Pattern.size();
}

std::string SafeEntryFileName(const std::string& EntryName) {
  // Only the part after the last slash counts, so "docs\..\a.txt" gives "a.txt", while "docs/"
  // leaves nothing and is refused.
  size_t cut = EntryName.find_last_of("/\\");
  std::string name = cut == std::string::npos ? EntryName : EntryName.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") return {};
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':') return {};
  return name;
}

TZipBatch SelectZipBatch(std::span<const ZipDirEntry> Entries, std::span<const std::string> Specs) {
  // Only a first line of "*.*" means everything; further down it is an ordinary pattern that needs
  // a dot in the name.
  const bool all = Specs.empty() || Specs[0] == "*.*";
  TZipBatch batch;
  for (size_t i = 0; i < Entries.size(); ++i) {
    const ZipDirEntry& e = Entries[i];
    if (e.IsFolder) continue;
    bool take = all;
    for (size_t s = 0; !take && s < Specs.size(); ++s) take = ZipNameMatches(Specs[s], e.FileName);
    if (!take) continue;
    batch.Entries.push_back(static_cast<int>(i));
    // Claimed sizes may add up past what can be reported: the largest count stands.
    constexpr uint64_t top = INT64_MAX;
    // TotalBytes never passes top, so the subtraction cannot wrap, and comparing first keeps the
    // sum from overflowing.
    batch.TotalBytes = e.UncompressedSize > top - batch.TotalBytes ? top : batch.TotalBytes + e.UncompressedSize;
  }
  return batch;
}

bool ZipEntryFits(const ZipDirEntry& Entry, uint64_t MaxEntrySize, uint64_t Room) {
  return Entry.UncompressedSize <= MaxEntrySize && Entry.UncompressedSize <= Room;
}

}  // namespace vcl
