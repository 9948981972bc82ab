/*
 * Decodes MPEG audio to interleaved 16-bit frames, with libmpg123 pulling its input through
 * callbacks that keep their own byte position in the region. Open configures the handle, scans the
 * stream and rewinds, so the first Read starts at frame 0. Read and Seek share FEnded: once it is
 * set, Read answers 0 until a Seek succeeds.
 */
#include "soundlib/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <mutex>

namespace soundlib {

namespace {

std::once_flag Mpg123Once;
// Written only inside call_once, which also makes the value visible to the threads that waited; a
// failed initialisation is not tried again.
bool Mpg123Ready = false;

}  // namespace

struct TMp3Decoder::TReaderCalls {
  static mpg123_ssize_t Read(void* Self, void* Buffer, size_t Count) {
    auto* r = static_cast<TReader*>(Self);
    const uint32_t want = static_cast<uint32_t>(std::min<size_t>(Count, 1u << 20));
    const uint32_t got = r->ReadAt(r->Pos, static_cast<uint8_t*>(Buffer), want);
    r->Pos += got;
    return static_cast<mpg123_ssize_t>(got);
  }

  static off_t Seek(void* Self, off_t Offset, int Whence) {
    auto* r = static_cast<TReader*>(Self);
    int64_t base = 0;
    switch (Whence) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = r->Pos; break;
      case SEEK_END: base = r->Region->Size(); break;
      default: return -1;
    }
    const int64_t to = base + Offset;
    // A target equal to the size is allowed: the next read there answers 0, which is how the
    // library sees the end.
    if (to < 0 || to > r->Region->Size()) return -1;
    r->Pos = to;
    return static_cast<off_t>(to);
  }
};

std::unique_ptr<TDecoder> TMp3Decoder::Open(std::unique_ptr<TFileRegion> Region) {
  std::call_once(Mpg123Once, [] { Mpg123Ready = mpg123_init() == MPG123_OK; });
  // The reader speaks 32-bit offsets.
  if (!Mpg123Ready || Region->Size() > 0x7FFFFFFF) return nullptr;
  auto dec = std::unique_ptr<TMp3Decoder>(new TMp3Decoder);
  dec->FReader.Region = std::move(Region);
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  if (!h) return nullptr;
  // Stored at once, so that each early return below frees the handle through the destructor.
  dec->FHandle = h;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  // Clears the accepted formats first, so that only the 16-bit ones added next can come out of the
  // decoder.
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  // The library keeps the address of FReader, which must not move while the handle lives; the
  // decoder sits on the heap and only its pointer is passed on.
  if (mpg123_replace_reader_handle(h, &TReaderCalls::Read, &TReaderCalls::Seek, nullptr) != MPG123_OK ||
      mpg123_open_handle(h, &dec->FReader) != MPG123_OK)
    return nullptr;
  // A full scan gives the exact length in samples, which the clock and the
  // loop point rely on.
  if (mpg123_scan(h) != MPG123_OK) return nullptr;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK) return nullptr;
  if (encoding != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2 || rate < 1000) return nullptr;
  const off_t length = mpg123_length(h);
  if (length <= 0) return nullptr;
  dec->FChannels = channels;
  dec->FRate = static_cast<int>(rate);
  dec->FTotalFrames = length;
  if (mpg123_seek(h, 0, SEEK_SET) < 0) return nullptr;
  return dec;
}

uint32_t TMp3Decoder::TReader::ReadAt(int64_t At, uint8_t* Out, uint32_t Count) {
  // Large reads go straight to the file; small ones (the length scan reads
  // each frame's header and skips its body) come from a look-ahead, so a
  // long file costs a few hundred file reads instead of millions.
  if (Count >= sizeof Buf) return Region->Read(At, Out, Count);
  uint32_t done = 0;
  while (done < Count) {
    const int64_t pos = At + done;
    // The window covers BufStart up to, but not including, BufStart + BufLength. With 65536 bytes
    // buffered from 0, a request for 4 bytes at 65534 copies 2, refills at 65536 and copies the
    // other 2. A refill that gets nothing leaves an empty window, so the next call tries the file
    // again.
    if (pos < BufStart || pos >= BufStart + BufLength) {
      BufStart = pos;
      BufLength = Region->Read(pos, Buf, sizeof Buf);
      if (BufLength == 0) break;
    }
    const uint32_t n = std::min<uint32_t>(Count - done, static_cast<uint32_t>(BufStart + BufLength - pos));
    std::memcpy(Out + done, Buf + (pos - BufStart), n);
    done += n;
  }
  return done;
}

TMp3Decoder::~TMp3Decoder() {
  // The body runs before the members are destroyed, so the reader still exists while the library
  // closes.
  if (FHandle) {
    mpg123_close(FHandle);
    mpg123_delete(FHandle);
  }
}

int TMp3Decoder::Read(int16_t* Out, int Frames) {
  if (FEnded || Frames <= 0) return 0;
  const size_t frameBytes = static_cast<size_t>(FChannels) * sizeof(int16_t);
  size_t total = 0;
  const size_t want = static_cast<size_t>(Frames) * frameBytes;
  while (total < want) {
    size_t done = 0;
    const int r = mpg123_read(FHandle, reinterpret_cast<unsigned char*>(Out) + total, want - total, &done);
    // Bytes are counted before the result is looked at, because the call that reports the end can
    // still deliver audio.
    total += done;
    if (r == MPG123_OK) continue;
    if (r == MPG123_NEW_FORMAT) {
      // A stream that changes its rate or channels half-way is played up to there.
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(FHandle, &rate, &channels, &encoding);
      if (rate == FRate && channels == FChannels && encoding == MPG123_ENC_SIGNED_16) continue;
    }
    // The end, an error and a real format change all finish the stream here; what was decoded
    // before is still answered, and the next call gives 0.
    FEnded = true;
    break;
  }
  return static_cast<int>(total / frameBytes);
}

bool TMp3Decoder::Seek(int64_t Frame) {
  // FTotalFrames itself is a valid target and leaves nothing to read. A successful seek clears
  // FEnded, which is what lets a loop start over.
  Frame = std::clamp<int64_t>(Frame, 0, FTotalFrames);
  FEnded = mpg123_seek(FHandle, static_cast<off_t>(Frame), SEEK_SET) < 0;
  return !FEnded;
}

}  // namespace soundlib
