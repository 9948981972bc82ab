/*
 * Decodes a picture held in memory through stb_image, feeding it by callbacks instead of a plain
 * buffer so that reads beyond the data are noticed. The callbacks share one source record with the
 * position and the past-end flag. The content is probed for its size, the record is rewound, and a
 * second pass decodes to four channels. The pixels are then copied with red and blue exchanged.
 */
#include "StbDecode.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS 100000
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace gfx {
namespace {

struct TStbSource {
  const uint8_t* Data;
  size_t Size, Pos;
  bool ReadPastEnd;
};

int StbRead(void* user, char* data, int size) {
  auto* s = static_cast<TStbSource*>(user);
  size_t left = s->Size - s->Pos;
  // Only a request with nothing left counts as past the end. A short read is normal, because
  // stb_image fills its buffer in blocks larger than it may need.
  if (left == 0) {
    s->ReadPastEnd = true;
    return 0;
  }
  size_t n = std::min(left, static_cast<size_t>(size < 0 ? 0 : size));
  std::memcpy(data, s->Data + s->Pos, n);
  s->Pos += n;
  return static_cast<int>(n);
}
void StbSkip(void* user, int n) {
  auto* s = static_cast<TStbSource*>(user);
  if (n < 0) {
    // A negative skip steps back, at most to the start. Widening to 64 bits first lets even
    // INT_MIN be negated.
    s->Pos -= std::min(s->Pos, static_cast<size_t>(-static_cast<int64_t>(n)));
    return;
  }
  size_t left = s->Size - s->Pos;
  if (static_cast<size_t>(n) > left) s->ReadPastEnd = true;
  s->Pos += std::min(left, static_cast<size_t>(n));
}
int StbEof(void* user) {
  auto* s = static_cast<TStbSource*>(user);
  return s->Pos >= s->Size;
}

}  // namespace

bool StbDecode(const uint8_t* Data, size_t Size, TRawImage& Image, const char* Format) {
  TStbSource src{Data, Size, 0, false};
  stbi_io_callbacks io{StbRead, StbSkip, StbEof};
  int w, h, comp;
  if (!stbi_info_from_callbacks(&io, &src, &w, &h, &comp)) return false;
  CheckImageSize(w, h, Format);
  // Besides rewinding, this clears a past-end flag the probe may have set.
  src = {Data, Size, 0, false};
  stbi_uc* px = stbi_load_from_callbacks(&io, &src, &w, &h, &comp, 4);
  if (!px) return false;
  if (src.ReadPastEnd) {
    stbi_image_free(px);
    return false;
  }
  try {
    // px belongs to stb_image and has no destructor, so it must be freed before the exception goes
    // on.
    Image.Allocate(w, h, Format);
  } catch (...) {
    stbi_image_free(px);
    throw;
  }
  uint8_t* out = Image.Pixels.data();
  for (size_t i = 0, n = static_cast<size_t>(w) * h * 4; i < n; i += 4) {
    out[i] = px[i + 2];
    out[i + 1] = px[i + 1];
    out[i + 2] = px[i];
    out[i + 3] = px[i + 3];
  }
  stbi_image_free(px);
  Image.DetectAlpha();
  return true;
}

}  // namespace gfx
