// The stream's mix and clock in-process, on a synthetic decoder and with
// given clock times: what the DLL tests cannot hear.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "soundlib/Mp3Decoder.h"
#include "soundlib/SoundStream.h"
#include "tests/support/SoundFixtures.h"

using soundlib::TDecoder;
using soundlib::TSoundStream;

namespace {

// Frame f holds (f * Step) % Modulo on every channel.
class TRampDecoder : public TDecoder {
public:
  TRampDecoder(int Rate, int Channels, int64_t Frames, int Modulo, int Step = 1) : FModulo(Modulo), FStep(Step) {
    FRate = Rate;
    FChannels = Channels;
    FTotalFrames = Frames;
  }
  // The product is taken in 64 bits before the modulo, so long ramps do not overflow; Modulo must
  // stay within 32768 for the result to fit a sample.
  int16_t Value(int64_t f) const { return static_cast<int16_t>(f * FStep % FModulo); }
  int Read(int16_t* Out, int Frames) override {
    int n = 0;
    // Reading stops at the last frame, so the count returned can fall short of the request and is
    // 0 at the end.
    for (; n < Frames && FPos < FTotalFrames; ++n, ++FPos)
      for (int c = 0; c < FChannels; ++c) Out[n * FChannels + c] = Value(FPos);
    return n;
  }
  bool Seek(int64_t Frame) override {
    FPos = std::clamp<int64_t>(Frame, 0, FTotalFrames);
    return true;
  }

private:
  int FModulo;
  int FStep;
  int64_t FPos = 0;
};

// The buffer starts at zero with two slots a frame, left then right, so it holds this stream's
// share alone. Calls carry on from one another, which the tests use to look past a first stretch.
std::vector<int32_t> Mix(TSoundStream& S, int Frames, int Volume = 255) {
  std::vector<int32_t> acc(static_cast<size_t>(Frames) * 2, 0);
  S.MixInto(acc.data(), Frames, Volume);
  return acc;
}

TEST(SoundStream, SameRateCopiesFramesScaledByVolume) {
  TSoundStream s(std::make_unique<TRampDecoder>(44100, 1, 5000, 30000), false, 44100);
  const auto a = Mix(s, 3000);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(a[2 * i], i * 255) << i;
    ASSERT_EQ(a[2 * i + 1], i * 255) << "mono goes to both sides";
  }
  // The first call used frames 0 to 2999, so this one starts at 3000; b[18] is the left slot of
  // its tenth frame, 3009.
  const auto b = Mix(s, 10, 100);
  EXPECT_EQ(b[0], 3000 * 100);
  EXPECT_EQ(b[18], 3009 * 100);
}

TEST(SoundStream, UpsamplingInterpolatesBetweenFrames) {
  // Source frame k holds 2k: output 2k is frame k, output 2k+1 lies half-way.
  TSoundStream s(std::make_unique<TRampDecoder>(22050, 2, 22050, 20000, 2), false, 44100);
  // Output 5 lies between frames 2 and 3, holding 4 and 6, and must be 5; the 8000 outputs stay
  // far below the fold at 20000.
  const auto a = Mix(s, 8000);
  for (int i = 0; i < 8000; ++i) {
    ASSERT_EQ(a[2 * i], i * 255) << i;
    ASSERT_EQ(a[2 * i + 1], i * 255) << i;
  }
}

TEST(SoundStream, DownsamplingConsumesTheSourceRate) {
  // 48000 -> 44100: one output second takes 48000 source frames, across
  // several refills of the read buffer.
  TSoundStream s(std::make_unique<TRampDecoder>(48000, 1, 96000, 30000), false, 44100);
  Mix(s, 44100);
  const auto next = Mix(s, 1);
  // The next source frame is 48000, which the ramp folds to 18000; one step is allowed for
  // rounding.
  EXPECT_NEAR(next[0] / 255, 48000 % 30000, 1);
}

TEST(SoundStream, LoopWrapsSeamlesslyAndNoLoopEndsInSilence) {
  for (bool loop : {true, false}) {
    TSoundStream s(std::make_unique<TRampDecoder>(44100, 1, 100, 1000), loop, 44100);
    const auto a = Mix(s, 250);
    for (int i = 0; i < 250; ++i) {
      // With 100 frames, output 100 must be frame 0 again when looping and silence otherwise.
      const int want = loop ? i % 100 : (i < 100 ? i : 0);
      ASSERT_EQ(a[2 * i], want * 255) << (loop ? "loop " : "no loop ") << i;
    }
  }
}

TEST(SoundStream, SetPositionMovesDecoderAndClock) {
  TSoundStream s(std::make_unique<TRampDecoder>(44100, 1, 44100 * 2, 30000), false, 44100);
  s.SetPosition(500, 0, 0);
  EXPECT_EQ(s.PositionMs(1000), 500);
  const auto a = Mix(s, 1);
  EXPECT_EQ(a[0], 22050 * 255);
  s.SetPosition(9999, 0, 0);
  // 9999 ms is past the 88200 frames, so the position is held at their length, 2000 ms.
  EXPECT_EQ(s.PositionMs(0), 2000);
  EXPECT_EQ(Mix(s, 1)[0], 0) << "at the end: silence";
}

TEST(SoundStream, ClockWaitsForQueuedOutputAndHoldsWhenHalted) {
  TSoundStream s(std::make_unique<TRampDecoder>(1000, 1, 3000, 1000), false, 44100);
  EXPECT_EQ(s.LengthMs(), 3000);
  EXPECT_EQ(s.PositionMs(100), 0) << "not started";
  s.Start(1000, 200);
  EXPECT_EQ(s.PositionMs(1100), 0) << "still behind the queued output";
  // Sound starts at 1000 + 200 = 1200, so 1450 is 250 ms in.
  EXPECT_EQ(s.PositionMs(1450), 250);
  s.Halt(1450);
  EXPECT_EQ(s.PositionMs(9000), 250);
  s.Start(10000, 0);
  // Time spent halted does not count: 250 ms held plus 500 since the restart.
  EXPECT_EQ(s.PositionMs(10500), 750);
  EXPECT_EQ(s.PositionMs(99999), 3000) << "stops at the length";
  // While running, a seek waits for the queue again.
  s.SetPosition(1000, 20000, 100);
  EXPECT_EQ(s.PositionMs(20050), 1000);
  EXPECT_EQ(s.PositionMs(20300), 1200);
}

TEST(SoundStream, LoopingClockWrapsAndSwitchingLoopKeepsThePosition) {
  TSoundStream s(std::make_unique<TRampDecoder>(1000, 1, 300, 1000), true, 44100);
  s.Start(0, 0);
  EXPECT_EQ(s.PositionMs(250), 250);
  // 1000 ms is three rounds of 300 and 100 more.
  EXPECT_EQ(s.PositionMs(1000), 100);
  s.SetLoop(false, 1000);
  EXPECT_EQ(s.PositionMs(1100), 200) << "carries on from the wrapped position";
  EXPECT_EQ(s.PositionMs(5000), 300);
  s.SetLoop(true, 5000);
  EXPECT_EQ(s.PositionMs(5100), 100) << "looping again from the end wraps to the start";
}

}  // namespace

TEST(Mp3Decoder, ALongFileIsScannedInFewReads) {
  // The exact length comes from a scan of every frame header; read frame
  // by frame, a file near the entry size cap took seconds to open.
  std::ifstream in(testsupport::BinaryDir() + "\\tests\\fixtures\\tone22m.mp3", std::ios::binary);
  const std::vector<char> one((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(one.size(), 1000u);
  const int copies = 300;
  const std::string name = testsupport::SoundTempFolder() + "long.mp3";
  {
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < copies; ++i) out.write(one.data(), static_cast<std::streamsize>(one.size()));
  }
  auto region = std::make_unique<soundlib::TFileRegion>();
  ASSERT_TRUE(region->Open(name.c_str(), 0, 0));
  const soundlib::TFileRegion* file = region.get();
  auto decoder = soundlib::TMp3Decoder::Open(std::move(region));
  ASSERT_TRUE(decoder);
  // 1.5 s of 22,050 Hz a copy (and the encoder's padding), in frames of 576
  // samples.
  EXPECT_GT(decoder->TotalFrames(), copies * 22050 * 3 / 2);
  const uint64_t frames = static_cast<uint64_t>(decoder->TotalFrames() / 576);
  EXPECT_LT(file->Reads(), frames / 50) << "of " << frames << " frames";
}
