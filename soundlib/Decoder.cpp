#include "soundlib/Decoder.h"

#include <cstring>

#include "soundlib/Mp3Decoder.h"
#include "soundlib/WavDecoder.h"

namespace soundlib {

std::unique_ptr<TDecoder> OpenDecoder(std::unique_ptr<TFileRegion> Region) {
  char head[4] = {};
  if (!Region || !Region->ReadExact(0, head, sizeof head)) return nullptr;
  // A damaged RIFF file is refused, not handed to the MP3 decoder, which
  // would resync into the samples and play noise.
  if (std::memcmp(head, "RIFF", 4) == 0) return TWavDecoder::Open(std::move(Region));
  return TMp3Decoder::Open(std::move(Region));
}

}  // namespace soundlib
