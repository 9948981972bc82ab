// The archive component's own rules for entry names and sizes: which name an
// entry is written under, which entries a batch takes, and whether an entry
// fits. Kept apart from the platform and the unzip engine so that any names
// and sizes can drive them.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vcl {

// Error codes of the component (ErrCode); 0 is success.
enum : int {
  zeNone = 0,
  zeNoArchive = 1,     // no archive open, or it could not be opened
  zeBadArchive = 2,    // not a ZIP archive, truncated or inconsistent
  zeBadName = 3,       // an entry name that is refused
  zeTooLarge = 4,      // above the size cap or the free space
  zeRead = 5,          // data error: damaged entry, CRC mismatch
  zeWrite = 6,         // the output file could not be written
  zePassword = 7,      // encrypted entry without the right password
  zeAborted = 8,       // Cancel was set during the batch
};

struct ZipDirEntry {
  std::string FileName;  // as stored in the archive, folders included
  uint64_t UncompressedSize = 0;
  uint64_t CompressedSize = 0;
  bool Encrypted = false;
  bool IsFolder = false;
};

// An entry named as the archive stores it.
ZipDirEntry MakeZipDirEntry(std::string FileName, uint64_t UncompressedSize, uint64_t CompressedSize, bool Encrypted);

// The name an entry is written under: its last folder part (either slash
// separates folders). Empty when the name is refused: nothing left, "." or
// "..", a drive or stream colon, or a control character.
std::string SafeEntryFileName(const std::string& EntryName);
// Wildcard match of a pattern against a name: * any run, ? one character;
// no regard to case, and / and \ compare equal.
bool ZipNameMatches(const std::string& Pattern, const std::string& Name);

// The entries a batch takes, in directory order, and their bytes.
struct TZipBatch {
  std::vector<int> Entries;
  // What the batch announces; no more than the largest signed 64-bit count,
  // since that is how it is reported.
  uint64_t TotalBytes = 0;
};
// The files (never folders) that match a line of Specs; no lines, or a
// first line "*.*", take every file.
TZipBatch SelectZipBatch(std::span<const ZipDirEntry> Entries, std::span<const std::string> Specs);

// Whether an entry may be written: within the size cap and the room left.
bool ZipEntryFits(const ZipDirEntry& Entry, uint64_t MaxEntrySize, uint64_t Room);

}  // namespace vcl
