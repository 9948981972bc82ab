/*
 * Lays out a WAV image front to back in one vector, little-endian whatever the host, with the
 * chunk sizes computed beforehand so that nothing has to be patched later.
 */
#include "tests/support/WavBytes.h"

#include <cmath>

namespace testsupport {

namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

}  // namespace

// RIFF header 12, fmt chunk header 8, fmt body, then the "data" tag 4: 40 for a plain image, 64
// for an extensible one. It must follow the layout in MakeWav.
size_t WavDataSizeOffset(const TWavSpec& Spec) { return 12 + 8 + (Spec.Extensible ? 40 : 16) + 4; }

std::vector<uint8_t> MakeWav(const TWavSpec& Spec) {
  const int bytes = Spec.Bits / 8;
  const uint32_t align = static_cast<uint32_t>(Spec.Channels * bytes);
  const uint32_t dataSize = static_cast<uint32_t>(Spec.Frames * align);
  const uint32_t fmtSize = Spec.Extensible ? 40 : 16;
  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes: the default spec has 88200 data
  // bytes and gives 88236.
  Put32(b, 4 + 8 + fmtSize + 8 + dataSize);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, fmtSize);
  Put16(b, Spec.Extensible ? 0xFFFE : 1);
  Put16(b, static_cast<uint32_t>(Spec.Channels));
  Put32(b, static_cast<uint32_t>(Spec.Rate));
  Put32(b, static_cast<uint32_t>(Spec.Rate) * align);
  Put16(b, align);
  Put16(b, static_cast<uint32_t>(Spec.Bits));
  if (Spec.Extensible) {
    // The extension's 22 bytes are the valid bits (2), the speaker mask (4) and the subformat
    // (16).
    Put16(b, 22);
    Put16(b, static_cast<uint32_t>(Spec.Bits));
    // Front centre for mono, otherwise front left and right.
    Put32(b, Spec.Channels == 1 ? 4 : 3);
    // KSDATAFORMAT_SUBTYPE_PCM
    static const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), pcm, pcm + 16);
  }
  PutTag(b, "data");
  Put32(b, dataSize);
  b.reserve(b.size() + dataSize);
  for (int64_t f = 0; f < Spec.Frames; ++f) {
    const double v = std::sin(2 * 3.14159265358979 * 440.0 * static_cast<double>(f) / Spec.Rate) * 0.25;
    // Scaled to 32 bits once, so each sample size takes its top bytes from the same value; 16 bits
    // uses shifts 16 and 24.
    const int32_t s = static_cast<int32_t>(v * 2147483647.0);
    for (int c = 0; c < Spec.Channels; ++c) {
      // Little-endian, top bytes of the 32-bit value; 8-bit WAV is unsigned.
      if (bytes == 1)
        b.push_back(static_cast<uint8_t>((s >> 24) + 128));
      else
        for (int i = 4 - bytes; i < 4; ++i) b.push_back(static_cast<uint8_t>(s >> (8 * i)));
    }
  }
  return b;
}

}  // namespace testsupport
