// The metafile reader over arbitrary bytes. What it accepts GDI plays: every
// record it walks, as GDI walks them, must lie inside the metafile's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "vcl/MetafileFormat.h"

namespace {

uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Reads every byte of each record, first to last; a record past the end is
// an over-read the address sanitizer reports.
void WalkRecords(const uint8_t* p, size_t n, bool enhanced) {
  volatile uint8_t sum = 0;
  size_t off = enhanced ? 0 : 18;
  while (off + (enhanced ? 8 : 6) <= n) {
    const size_t bytes = enhanced ? U32(p + off + 4) : size_t(U32(p + off)) * 2;
    if (bytes == 0) std::abort();  // the walk would never end
    for (size_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + p[off + i]);
    const bool end = enhanced ? U32(p + off) == 14 : (p[off + 4] | p[off + 5] << 8) == 0;
    off += bytes;
    if (end) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const auto m = vcl::ReadMetafile(std::span<const uint8_t>(Data, Size));
  if (!m) return 0;
  if (m->BitsAt + m->BitsBytes > Size || m->BitsBytes > size_t(vcl::MaxMetafileBytes)) std::abort();
  if (m->Placeable && (m->Inch <= 0 || m->BoxWidth < 0 || m->BoxHeight < 0 || m->BitsAt != 22)) std::abort();
  WalkRecords(Data + m->BitsAt, m->BitsBytes, !m->Placeable);
  return 0;
}
