#pragma once
// MPEG audio through libmpg123, fed from the file region by our own reader
// (no network, no modules); decoded to signed 16-bit.
#include <cstdint>

#include "soundlib/Decoder.h"

struct mpg123_handle_struct;

namespace soundlib {

class TMp3Decoder : public TDecoder {
public:
  static std::unique_ptr<TDecoder> Open(std::unique_ptr<TFileRegion> Region);
  ~TMp3Decoder() override;
  int Read(int16_t* Out, int Frames) override;
  bool Seek(int64_t Frame) override;

private:
  TMp3Decoder() = default;
  struct TReaderCalls;
  struct TReader {
    std::unique_ptr<TFileRegion> Region;
    int64_t Pos = 0;
    // Reads Count bytes at At through the look-ahead below.
    uint32_t ReadAt(int64_t At, uint8_t* Out, uint32_t Count);
    uint8_t Buf[64 * 1024];
    int64_t BufStart = 0;
    uint32_t BufLength = 0;
  };

  TReader FReader;
  mpg123_handle_struct* FHandle = nullptr;
  bool FEnded = false;
};

}  // namespace soundlib
