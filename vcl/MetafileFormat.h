// Metafile files (enhanced, or Windows metafiles behind a placeable header)
// read and checked apart from the metafile class and from the platform, so
// that any bytes can drive them. Nothing here plays a record: the checks
// make sure that every record lies inside the file before GDI reads it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vcl {

// Largest metafile taken.
constexpr int64_t MaxMetafileBytes = 64 * 1024 * 1024;
// Enough of a file's start for MetafileFileBytes: an enhanced header's fixed part.
constexpr size_t MetafileHeadBytes = 88;

// The bytes the metafile at the start of a stream of Avail bytes takes, read
// from Head, its first min(Avail, MetafileHeadBytes) bytes or more; 0 when
// the header is not one this reader takes.
int64_t MetafileFileBytes(std::span<const uint8_t> Head, int64_t Avail);

// What a metafile file holds.
struct TMetafileImage {
  bool Placeable = false;  // a Windows metafile behind a placeable header, else enhanced
  size_t BitsAt = 0;       // the metafile itself (what GDI takes), within the file
  size_t BitsBytes = 0;
  // Placeable only: the bounding box's size and its units per inch (not 0).
  int BoxWidth = 0, BoxHeight = 0, Inch = 0;
};

// Reads the metafile at the start of File (which may go on past it); nullopt
// when its header or any record is damaged.
std::optional<TMetafileImage> ReadMetafile(std::span<const uint8_t> File);

}  // namespace vcl
