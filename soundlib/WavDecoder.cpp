/*
 * Opens a PCM WAV over a file region and serves its samples as 16-bit frames. Open walks the
 * header first and hands the region to a decoder only when that succeeds. Read fetches raw blocks
 * at FFrame, converts them and moves FFrame on; Seek only sets FFrame.
 */
#include "soundlib/WavDecoder.h"

#include <algorithm>

namespace soundlib {

bool ParseWavHeader(TFileRegion& Region, TWavFormat& Format) {
  return ParseWavHeader(
      Region.Size(), [&](int64_t Pos, void* Buffer, uint32_t Count) { return Region.ReadExact(Pos, Buffer, Count); },
      Format);
}

std::unique_ptr<TDecoder> TWavDecoder::Open(std::unique_ptr<TFileRegion> Region) {
  TWavFormat format;
  if (!ParseWavHeader(*Region, format)) return nullptr;
  auto dec = std::unique_ptr<TWavDecoder>(new TWavDecoder);
  dec->FRegion = std::move(Region);
  dec->FFormat = format;
  dec->FChannels = format.Channels;
  dec->FRate = format.Rate;
  dec->FTotalFrames = format.Frames;
  return dec;
}

int TWavDecoder::Read(int16_t* Out, int Frames) {
  const int64_t left = FTotalFrames - FFrame;
  if (Frames <= 0 || left <= 0) return 0;
  Frames = static_cast<int>(std::min<int64_t>(Frames, left));
  const int align = FFormat.BlockAlign;
  const int bytesPer = FFormat.Bits / 8;
  uint8_t raw[4096];
  int done = 0;
  while (done < Frames) {
    // Whole frames only: 24-bit stereo takes 6 bytes a frame, so 682 fit in raw.
    const int chunk = std::min<int>(Frames - done, sizeof raw / align);
    const uint32_t want = static_cast<uint32_t>(chunk * align);
    const uint32_t got = FRegion->Read(FFormat.DataOffset + FFrame * align, raw, want);
    const int frames = static_cast<int>(got / align);
    const int samples = frames * FChannels;
    ConvertWavSamples(raw, samples, bytesPer, Out + done * FChannels);
    done += frames;
    FFrame += frames;
    // A short read ends the call, and a partial frame at its end is dropped without moving FFrame
    // past it.
    if (got < want) break;
  }
  return done;
}

bool TWavDecoder::Seek(int64_t Frame) {
  FFrame = std::clamp<int64_t>(Frame, 0, FTotalFrames);
  return true;
}

}  // namespace soundlib
