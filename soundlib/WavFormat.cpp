/*
 * Walks a RIFF/WAVE header chunk by chunk and turns little-endian PCM samples into signed 16-bit
 * ones. The walk reads through a callback, and the byte-span overload wraps its span in one to
 * join the same path. The fmt chunk must come before data, since the frame count is divided by its
 * block align.
 */
#include "soundlib/WavFormat.h"

#include <algorithm>
#include <cstring>

namespace soundlib {

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned first: as an int, 128 or more would be shifted into the sign
// bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

constexpr uint16_t WavePcm = 1;
constexpr uint16_t WaveExtensible = 0xFFFE;

bool ParseFmt(const uint8_t* f, uint32_t Size, TWavFormat& Format) {
  if (Size < 16) return false;
  uint16_t tag = Le16(f);
  if (tag == WaveExtensible) {
    // The sub-format GUID's first two bytes carry the real format tag.
    if (Size < 40) return false;
    tag = Le16(f + 24);
  }
  if (tag != WavePcm) return false;
  Format.Channels = Le16(f + 2);
  const uint32_t rate = Le32(f + 4);
  Format.BlockAlign = Le16(f + 12);
  Format.Bits = Le16(f + 14);
  if (Format.Channels < 1 || Format.Channels > 2) return false;
  if (rate < 1000 || rate > 192000) return false;
  if (Format.Bits != 8 && Format.Bits != 16 && Format.Bits != 24 && Format.Bits != 32) return false;
  // With Bits at least 8 this also keeps BlockAlign above 0, which the division in the header walk
  // needs.
  if (Format.BlockAlign != Format.Channels * Format.Bits / 8) return false;
  Format.Rate = static_cast<int>(rate);
  return true;
}

}  // namespace

bool ParseWavHeader(int64_t end, const TReadExact& ReadExact, TWavFormat& Format) {
  uint8_t riff[12];
  if (end < static_cast<int64_t>(sizeof riff) || !ReadExact(0, riff, sizeof riff)) return false;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;
  // The RIFF size is not trusted: chunks are walked against the source.
  bool haveFmt = false;
  int64_t pos = 12;
  while (pos + 8 <= end) {
    uint8_t head[8];
    if (!ReadExact(pos, head, sizeof head)) return false;
    const int64_t size = Le32(head + 4);
    const int64_t body = pos + 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      // Checked before the read, as the buffer below holds 1024 bytes; a second fmt chunk is
      // refused.
      if (haveFmt || size > end - body || size > 1024) return false;
      uint8_t fmt[1024];
      if (!ReadExact(body, fmt, static_cast<uint32_t>(size))) return false;
      if (!ParseFmt(fmt, static_cast<uint32_t>(size), Format)) return false;
      haveFmt = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFmt) return false;
      // A recording cut short keeps what arrived.
      const int64_t bytes = std::min(size, end - body);
      Format.DataOffset = body;
      // A partial last frame is dropped: 1003 bytes at 4 a frame give 250.
      Format.Frames = bytes / Format.BlockAlign;
      return Format.Frames > 0;
    } else if (size > end - body) {
      return false;
    }
    // Chunk bodies are padded to even length: 5 bytes at 20 put the next header at 26.
    pos = body + size + (size & 1);
  }
  return false;
}

bool ParseWavHeader(const uint8_t* Data, size_t Size, TWavFormat& Format) {
  const int64_t size = static_cast<int64_t>(Size);
  return ParseWavHeader(
      size,
      [&](int64_t Pos, void* Buffer, uint32_t Count) {
        if (Pos < 0 || Pos > size || Count > size - Pos) return false;
        if (Count) std::memcpy(Buffer, Data + Pos, Count);
        return true;
      },
      Format);
}

void ConvertWavSamples(const uint8_t* Raw, int Samples, int BytesPerSample, int16_t* Out) {
  for (int i = 0; i < Samples; ++i) {
    const uint8_t* s = Raw + i * BytesPerSample;
    switch (BytesPerSample) {
      // 8-bit samples are unsigned around 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
      case 1: Out[i] = static_cast<int16_t>((s[0] - 128) << 8); break;
      case 2: Out[i] = static_cast<int16_t>(Le16(s)); break;
      default: Out[i] = static_cast<int16_t>(Le16(s + BytesPerSample - 2)); break;  // the top 16 bits
    }
  }
}

}  // namespace soundlib
