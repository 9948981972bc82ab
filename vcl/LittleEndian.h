// Little-endian numbers read from a byte buffer, whatever the host's order
// and alignment: the file readers' common piece.
#pragma once
#include <cstdint>

namespace vcl {

inline uint16_t U16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t U32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace vcl
