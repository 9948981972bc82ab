// Icon (.ico) files read and checked apart from the icon class and from the
// platform, so that any bytes can drive them: the directory, the choice of
// entry, and the entry's image (a PNG, or a DIB whose header, colour table,
// colour rows and mask rows must fit the entry).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vcl {

// Largest icon file taken.
constexpr int64_t MaxIconBytes = 16 * 1024 * 1024;
// The directory's own header: enough of a file's start for IconDirectoryBytes.
constexpr size_t IconHeadBytes = 6;

// The directory's bytes (header and entries) of the icon file at the start
// of a stream of Avail bytes, from Head, its first 6 bytes or more; 0 when
// it is not an icon file or its directory runs past Avail.
int64_t IconDirectoryBytes(std::span<const uint8_t> Head, int64_t Avail);
// The file's bytes, to the end of the last image its directory names, from
// Head holding the whole directory; 0 when damaged or past Avail or the cap.
int64_t IconFileBytes(std::span<const uint8_t> Head, int64_t Avail);

// The entry an icon is made from, within the file.
struct TIconImage {
  size_t At = 0, Bytes = 0;
  int Width = 0, Height = 0;  // 1 .. 256, from the directory
};

// Picks the entry of the icon file at the start of File closest to the
// system's icon size Want (then the largest, then the deepest) and checks
// it; nullopt when the file or that entry is damaged.
std::optional<TIconImage> ReadIcon(std::span<const uint8_t> File, int Want);

}  // namespace vcl
