// fmod.dll through LoadLibrary/GetProcAddress with the decorated names, the
// way the player binds it. Timing checks poll with generous limits: with a
// device (PulseAudio null sink) a start waits for the queued output, without
// one the silent output takes over; both must pass.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "soundlib/FSoundApi.h"
#include "tests/support/SoundFixtures.h"

using testsupport::MakeWav;
using testsupport::TWavSpec;
using testsupport::WriteBytes;

namespace {

// The two modes differ only in bit 0x2 (0x130 against 0x132), which is the loop bit that
// LoopModeWrapsUntilSwitchedOff exercises.
constexpr unsigned ModeNoLoop = 0x130;
constexpr unsigned ModeLoop = 0x132;

// The tick count becomes a double before it is scaled, so fractions of a millisecond survive and
// the multiplication cannot overflow an integer. The zero point is arbitrary: only differences
// between two results mean anything.
double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// Bound exactly as the player binds it.
struct TFSound : TSoundFunctions {
  // Stays null until LoadLibraryA succeeds, which is how TearDown knows whether there is a library
  // to free.
  HMODULE Lib = nullptr;

  // A failed ASSERT only returns from this function, it does not stop the caller. Callers
  // therefore wrap the call in ASSERT_NO_FATAL_FAILURE; without it a test would go on with unbound
  // function pointers.
  void Load() {
    const std::string path = testsupport::BinaryDir() + "\\bin\\fmod.dll";
    Lib = LoadLibraryA(path.c_str());
    ASSERT_NE(Lib, nullptr) << path;
    ASSERT_TRUE(BindSoundFunctions(Lib, *this));
  }
};

// gtest builds a new fixture object for each test, so bindings, temp folder and file list are not
// shared between tests. A test body starts with the library bound but not initialised, and calls
// InitLikeThePlayer itself.
class SoundLib : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(F.Load());
    Dir = testsupport::SoundTempFolder();
  }
  // The order matters. Close has to run while the library's code is still loaded, the files are
  // deleted once the session that may have them open is over, and RemoveDirectoryA only removes an
  // empty folder. gtest also runs this after a failed SetUp, hence the null checks. Close may run
  // here without a preceding Init, or a second time after a test closed the session itself.
  void TearDown() override {
    if (F.Close) F.Close();
    if (F.Lib) FreeLibrary(F.Lib);
    for (const std::string& p : Files) DeleteFileA(p.c_str());
    RemoveDirectoryA(Dir.c_str());
  }

  // The player's start: 800 ms buffer, waveOut (or the silent fallback),
  // 44100 Hz, two channels.
  void InitLikeThePlayer(int Output = 1) {
    // Buffer size and output are chosen before Init, the stream buffer after it. The 2 passed to
    // Init is the number of streams that can play at once, not stereo:
    // VolumeIsPerChannelAndClamped gets -1 for a third one.
    ASSERT_EQ(F.SetBufferSize(800), 1);
    ASSERT_EQ(F.SetOutput(Output), 1);
    ASSERT_EQ(F.Init(44100, 2, 1), 1);
    ASSERT_EQ(F.Stream_SetBufferSize(1500), 1);
  }

  // Records the path so that TearDown deletes it. Names must differ within a test, or a second
  // write would replace a file that an open stream may still be reading.
  std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    const std::string p = Dir + "\\" + Name;
    WriteBytes(p, Bytes);
    Files.push_back(p);
    return p;
  }
  std::string WriteWav(const std::string& Name, const TWavSpec& Spec) { return Write(Name, MakeWav(Spec)); }
  // These fixtures belong to the build output, so their paths stay out of Files and TearDown
  // leaves them alone.
  static std::string Mp3(const char* Name) { return testsupport::BinaryDir() + "\\tests\\fixtures\\" + Name; }

  // Polls until the stream's position passes From; the wall time then, or a
  // negative value after TimeoutMs.
  double WaitForPositionAbove(HFSOUNDSTREAM S, int From, double TimeoutMs = 3000) {
    const double end = NowMs() + TimeoutMs;
    while (NowMs() < end) {
      // The comparison is strict: From = 0 waits for the first movement, and From = 299 waits for
      // position 300. Success returns a clock reading, so callers test the result with > 0 and can
      // also use it as the moment of arrival.
      if (F.Stream_GetTime(S) > From) return NowMs();
      Sleep(2);
    }
    return -1;
  }

  TFSound F;
  std::string Dir;
  std::vector<std::string> Files;
};

// The export table lists exactly the bound names: a program binding more or
// other names (or another argument size) would fail to load.
TEST_F(SoundLib, ExportsExactlyTheBoundNames) {
  // A module handle is the address where the image is mapped, so the relative addresses in its
  // headers can be added to it directly, without translating them through the section table. The
  // 32-bit header layout requires a 32-bit library.
  auto* base = reinterpret_cast<const uint8_t*>(F.Lib);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  std::set<std::string> got;
  for (DWORD i = 0; i < exp->NumberOfNames; ++i) got.insert(reinterpret_cast<const char*>(base + names[i]));
  const std::set<std::string> want(std::begin(FSoundExportNames), std::end(FSoundExportNames));
  EXPECT_EQ(got, want);
  // Comparing names alone would miss a function exported only by ordinal. The function count has
  // to equal the name count as well.
  EXPECT_EQ(exp->NumberOfFunctions, want.size());
}

TEST_F(SoundLib, CallsOutsideInitFailCleanly) {
  const std::string wav = WriteWav("a.wav", {});
  // Before Init each call reports failure through its own return value: a null stream, channel -1,
  // or 0 for positions and volumes.
  EXPECT_EQ(F.Stream_Open(wav.c_str(), ModeNoLoop, 0, 0), nullptr);
  EXPECT_EQ(F.Stream_PlayEx(-1, nullptr, nullptr, 1), -1);
  EXPECT_EQ(F.Stream_GetTime(nullptr), 0);
  EXPECT_EQ(F.GetVolume(0), 0);
  // A refused Init must leave the library uninitialised, since InitLikeThePlayer below expects its
  // own Init to succeed.
  EXPECT_EQ(F.Init(1000, 2, 1), 0) << "mix rate out of range";
  EXPECT_EQ(F.Init(44100, 0, 1), 0) << "no channels";

  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  EXPECT_EQ(F.Init(44100, 2, 1), 0) << "already initialised";
  HFSOUNDSTREAM s = F.Stream_Open(wav.c_str(), ModeNoLoop, 0, 0);
  ASSERT_NE(s, nullptr);
  F.Close();
  // Close ended the session while s was still open. The caller's handle is stale from here on, and
  // the library has to answer 0 for it, even after the next Init, rather than treat it as a live
  // stream.
  EXPECT_EQ(F.Stream_GetLengthMs(s), 0);
  ASSERT_EQ(F.Init(44100, 2, 1), 1);
  EXPECT_EQ(F.Stream_GetLengthMs(s), 0) << "a stream of the last session stays invalid";
  EXPECT_EQ(F.Stream_Close(s), 0);
}

// Pairs a generated file with the length the library should report, in whole milliseconds rounded
// down.
struct TWavLengthCase {
  TWavSpec Spec;
  int LengthMs;
};

TEST_F(SoundLib, WavLengthFollowsFramesAndRate) {
  // The length is frames * 1000 / rate, whatever the channel count and sample size: 33075 frames
  // at 22050 Hz give 1500. The third case fixes the rounding: 5512 * 1000 / 11025 is 499.95 and
  // must come out as 499.
  const TWavLengthCase cases[] = {
      {{22050, 1, 16, 33075, false}, 1500}, {{44100, 2, 16, 44100, false}, 1000},
      {{11025, 1, 8, 5512, false}, 499},    {{48000, 2, 24, 72000, false}, 1500},
      {{8000, 1, 32, 8000, false}, 1000},   {{44100, 2, 16, 22050, true}, 500},
  };
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  int n = 0;
  for (const auto& c : cases) {
    const std::string p = WriteWav("len" + std::to_string(++n) + ".wav", c.Spec);
    HFSOUNDSTREAM s = F.Stream_Open(p.c_str(), ModeNoLoop, 0, 0);
    ASSERT_NE(s, nullptr) << "case " << n;
    EXPECT_EQ(F.Stream_GetLengthMs(s), c.LengthMs) << "case " << n;
    EXPECT_EQ(F.Stream_Close(s), 1);
  }
}

TEST_F(SoundLib, Mp3LengthComesFromTheWholeStream) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  const struct {
    const char* Name;
    int LengthMs;
  } cases[] = {{"tone44s.mp3", 2000}, {"tone22m.mp3", 1500}};
  for (const auto& c : cases) {
    HFSOUNDSTREAM s = F.Stream_Open(Mp3(c.Name).c_str(), ModeNoLoop, 0, 0);
    ASSERT_NE(s, nullptr) << c.Name;
    // Gapless decoding drops the encoder's delay and padding.
    EXPECT_NEAR(F.Stream_GetLengthMs(s), c.LengthMs, 30) << c.Name;
    F.Stream_Close(s);
  }
}

// Plays a short stream to its end: the position rises, never wraps, and then
// stays at the length exactly, which is what the player's end watch waits for.
TEST_F(SoundLib, PositionRunsToTheLengthAndStays) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  // 8820 frames at 22050 Hz last 400 ms, which keeps the run to the end short.
  const std::string wav = WriteWav("short.wav", {22050, 1, 16, 8820, false});
  for (const std::string& path : {wav, Mp3("tone22m.mp3")}) {
    HFSOUNDSTREAM s = F.Stream_Open(path.c_str(), ModeNoLoop, 0, 0);
    ASSERT_NE(s, nullptr) << path;
    const int len = F.Stream_GetLengthMs(s);
    // The last argument starts the channel paused, so position 0 can be checked before any sound
    // has run. SetPaused(ch, 0) then lets it go.
    const int ch = F.Stream_PlayEx(-1, s, nullptr, 1);
    ASSERT_GE(ch, 0);
    EXPECT_EQ(F.Stream_GetTime(s), 0);
    ASSERT_EQ(F.SetPaused(ch, 0), 1);
    int last = 0;
    // The 4000 ms on top of the length cover a slow device start. If the end is not reached, the
    // loop stops and the check on last reports how far the stream got instead of hanging.
    const double deadline = NowMs() + len + 4000;
    while (last < len && NowMs() < deadline) {
      const int p = F.Stream_GetTime(s);
      ASSERT_GE(p, last) << path;
      last = p;
      Sleep(5);
    }
    EXPECT_EQ(last, len) << path;
    Sleep(100);
    EXPECT_EQ(F.Stream_GetTime(s), len) << path;
    EXPECT_EQ(F.GetVolume(ch), 255) << "the channel stays until the stream is stopped";
    F.Stream_Close(s);
  }
}

TEST_F(SoundLib, SetTimeSeeksWavAndMp3) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  const std::string wav = WriteWav("seek.wav", {44100, 2, 16, 88200, false});
  for (const std::string& path : {wav, Mp3("tone44s.mp3")}) {
    HFSOUNDSTREAM s = F.Stream_Open(path.c_str(), ModeNoLoop, 0, 0);
    ASSERT_NE(s, nullptr) << path;
    const int len = F.Stream_GetLengthMs(s);
    const int ch = F.Stream_PlayEx(-1, s, nullptr, 1);
    ASSERT_GE(ch, 0);
    // 1200 ms is 52920 frames at 44100 Hz, a whole number, so converting back to milliseconds can
    // give exactly 1200.
    ASSERT_EQ(F.Stream_SetTime(s, 1200), 1);
    Sleep(50);
    EXPECT_EQ(F.Stream_GetTime(s), 1200) << "paused: the position holds";
    EXPECT_EQ(F.Stream_SetTime(s, -1), 0);
    // A target past the end is accepted and clamped, while a negative one is refused with 0. The
    // seek back to 1200 afterwards shows that a stream parked at its end can be moved and played
    // again.
    ASSERT_EQ(F.Stream_SetTime(s, len + 5000), 1);
    EXPECT_EQ(F.Stream_GetTime(s), len) << "clamped to the end";
    ASSERT_EQ(F.Stream_SetTime(s, 1200), 1);
    ASSERT_EQ(F.SetPaused(ch, 0), 1);
    EXPECT_GT(WaitForPositionAbove(s, 1250), 0) << path << ": plays on from the new position";
    // A stream that had jumped to its end would also pass the wait for 1250, so the position must
    // still be short of the length.
    EXPECT_LT(F.Stream_GetTime(s), len);
    F.Stream_Close(s);
  }
}

TEST_F(SoundLib, LoopModeWrapsUntilSwitchedOff) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  const std::string wav = WriteWav("loop.wav", {22050, 1, 16, 6615, false});  // 300 ms
  for (unsigned mode : {ModeLoop, ModeNoLoop}) {
    HFSOUNDSTREAM s = F.Stream_Open(wav.c_str(), mode, 0, 0);
    ASSERT_NE(s, nullptr);
    const int ch = F.Stream_PlayEx(-1, s, nullptr, 0);
    ASSERT_GE(ch, 0);
    // A stream opened without the loop bit loops once its channel is told to.
    if (mode == ModeNoLoop) {
      ASSERT_EQ(F.SetLoopMode(ch, 2), 1);
    }
    ASSERT_GT(WaitForPositionAbove(s, 0), 0);
    int wraps = 0, last = 0;
    const double until = NowMs() + 1000;
    while (NowMs() < until) {
      const int p = F.Stream_GetTime(s);
      // While looping, the position stays within 0 to 299. The full length of 300 is reported only
      // by a stream that has ended.
      ASSERT_LT(p, 300);
      // A position lower than the previous one means the stream started over. One second holds
      // three passes of 300 ms, so asking for two wraps leaves room for late polls.
      if (p < last) ++wraps;
      last = p;
      Sleep(5);
    }
    EXPECT_GE(wraps, 2) << "mode " << mode;
    EXPECT_EQ(F.SetLoopMode(ch, 3), 0) << "not a loop mode";
    // Mode 1 switches looping off during playback. The stream must then reach 300, the value the
    // loop above did not allow.
    ASSERT_EQ(F.SetLoopMode(ch, 1), 1);
    const double deadline = NowMs() + 1000;
    while (F.Stream_GetTime(s) < 300 && NowMs() < deadline) Sleep(5);
    EXPECT_EQ(F.Stream_GetTime(s), 300) << "ends once it no longer loops";
    F.Stream_Close(s);
  }
}

TEST_F(SoundLib, VolumeIsPerChannelAndClamped) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  const std::string wav = WriteWav("vol.wav", {});
  HFSOUNDSTREAM a = F.Stream_Open(wav.c_str(), ModeNoLoop, 0, 0);
  HFSOUNDSTREAM b = F.Stream_Open(wav.c_str(), ModeNoLoop, 0, 0);
  ASSERT_TRUE(a && b);
  const int ca = F.Stream_PlayEx(-1, a, nullptr, 1);
  const int cb = F.Stream_PlayEx(-1, b, nullptr, 1);
  ASSERT_GE(ca, 0);
  ASSERT_GE(cb, 0);
  ASSERT_NE(ca, cb);
  // Opening a third stream works because an open stream needs no channel. Only playing takes one
  // of the two given to Init.
  HFSOUNDSTREAM c = F.Stream_Open(wav.c_str(), ModeNoLoop, 0, 0);
  EXPECT_EQ(F.Stream_PlayEx(-1, c, nullptr, 1), -1) << "both channels are taken";
  F.Stream_Close(c);

  EXPECT_EQ(F.GetVolume(ca), 255);
  ASSERT_EQ(F.SetVolume(ca, 100), 1);
  EXPECT_EQ(F.GetVolume(ca), 100);
  EXPECT_EQ(F.GetVolume(cb), 255);
  // Out-of-range volumes are clamped and still return 1: 300 becomes 255 and -5 becomes 0.
  ASSERT_EQ(F.SetVolume(cb, 300), 1);
  EXPECT_EQ(F.GetVolume(cb), 255);
  ASSERT_EQ(F.SetVolume(cb, -5), 1);
  EXPECT_EQ(F.GetVolume(cb), 0);
  EXPECT_EQ(F.SetVolume(-1, 10), 0);
  // GetVolume gives 0 both for a bad channel and for a muted one, so the checks below use
  // SetVolume's result to tell whether a handle is still valid.
  EXPECT_EQ(F.GetVolume(-1), 0);

  // A channel handle kept after its stream stopped does not reach the stream
  // that plays on that channel next.
  ASSERT_EQ(F.Stream_Stop(a), 1);
  EXPECT_EQ(F.SetVolume(ca, 10), 0);
  const int ca2 = F.Stream_PlayEx(-1, a, nullptr, 1);
  ASSERT_GE(ca2, 0);
  EXPECT_NE(ca2, ca);
  EXPECT_EQ(F.SetVolume(ca, 10), 0);
  // Full volume proves two things: the write of 10 through the old handle did not land here, and
  // the 100 set before the stop was not carried over to the new start.
  EXPECT_EQ(F.GetVolume(ca2), 255);
  F.Stream_Close(a);
  EXPECT_EQ(F.GetVolume(ca2), 0) << "closing frees the channel";
  F.Stream_Close(b);
}

TEST_F(SoundLib, PauseHoldsOnlyItsChannel) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  // Five seconds of sound keep both streams from reaching their end during the waits below.
  const std::string wav = WriteWav("pause.wav", {44100, 1, 16, 44100 * 5, false});
  HFSOUNDSTREAM a = F.Stream_Open(wav.c_str(), ModeNoLoop, 0, 0);
  HFSOUNDSTREAM b = F.Stream_Open(wav.c_str(), ModeNoLoop, 0, 0);
  ASSERT_TRUE(a && b);
  const int ca = F.Stream_PlayEx(-1, a, nullptr, 0);
  const int cb = F.Stream_PlayEx(-1, b, nullptr, 0);
  ASSERT_GT(WaitForPositionAbove(a, 50), 0);
  ASSERT_EQ(F.SetPaused(ca, 1), 1);
  // Read after the pause call, because the position may still advance between the wait and the
  // pause. Stream b then has to move 300 ms, which gives a that long to drift if the pause did not
  // hold.
  const int held = F.Stream_GetTime(a);
  const int bStart = F.Stream_GetTime(b);
  ASSERT_GT(WaitForPositionAbove(b, bStart + 300), 0);
  EXPECT_EQ(F.Stream_GetTime(a), held);
  ASSERT_EQ(F.SetPaused(ca, 0), 1);
  EXPECT_GT(WaitForPositionAbove(a, held + 100), 0) << "resumes";
  ASSERT_EQ(F.SetPaused(cb, 1), 1);
  EXPECT_EQ(F.SetPaused(-1, 1), 0);
  F.Stream_Close(a);
  F.Stream_Close(b);
}

// The player's encrypted sounds: a 14-byte marker, then the file; opened at
// offset 14 with one byte more than follows the marker.
TEST_F(SoundLib, OffsetStreamsPlayTheRegionAfterTheMarker) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  auto withMarker = [](const std::vector<uint8_t>& Body) {
    static const char marker[] = "QVLB Encrypted";
    // sizeof counts the terminating zero, so 15 - 1 = 14. The copy below leaves that zero out, and
    // the sound file starts right behind the marker.
    static_assert(sizeof marker - 1 == 14);
    std::vector<uint8_t> out(14 + Body.size());
    std::memcpy(out.data(), marker, 14);
    std::copy(Body.begin(), Body.end(), out.begin() + 14);
    return out;
  };
  std::vector<uint8_t> mp3;
  {
    FILE* f = std::fopen(Mp3("tone44s.mp3").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) mp3.insert(mp3.end(), buf, buf + n);
    std::fclose(f);
  }
  const TWavSpec spec{22050, 1, 16, 22050, false};
  std::vector<uint8_t> wav = MakeWav(spec);
  for (const std::vector<uint8_t>* plain : {&wav, &mp3}) {
    const std::string pp = Write(plain == &wav ? "plain.wav" : "plain.mp3", *plain);
    // Offset 0 and length 0 open the whole file. Its length is the reference that the marked copy
    // must match exactly.
    HFSOUNDSTREAM ref = F.Stream_Open(pp.c_str(), ModeNoLoop, 0, 0);
    ASSERT_NE(ref, nullptr);
    const int refLen = F.Stream_GetLengthMs(ref);
    F.Stream_Close(ref);

    const std::vector<uint8_t> enc = withMarker(*plain);
    const std::string ep = Write(plain == &wav ? "enc.wav" : "enc.mp3", enc);
    // The region reaches one byte past the end of the file, so the library has to cut it to what
    // exists instead of refusing it.
    const int length = static_cast<int>(enc.size()) - 14 + 1;
    HFSOUNDSTREAM s = F.Stream_Open(ep.c_str(), ModeNoLoop, 14, length);
    ASSERT_NE(s, nullptr) << ep;
    EXPECT_EQ(F.Stream_GetLengthMs(s), refLen) << ep;
    const int ch = F.Stream_PlayEx(-1, s, nullptr, 0);
    ASSERT_GE(ch, 0);
    EXPECT_GT(WaitForPositionAbove(s, 100), 0) << ep;
    F.Stream_Close(s);
  }

  // A region that ends inside the samples plays only what it holds.
  const std::vector<uint8_t> enc = withMarker(wav);
  const std::string ep = Write("cut.wav", enc);
  // The samples take 22050 * 2 = 44100 bytes. Taking off 22050 leaves the header and 11025 frames,
  // which is 500 ms at 22050 Hz.
  const int half = static_cast<int>(wav.size() - spec.Frames);  // header + half of the 2-byte frames
  HFSOUNDSTREAM s = F.Stream_Open(ep.c_str(), ModeNoLoop, 14, half);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(F.Stream_GetLengthMs(s), 500);
  F.Stream_Close(s);

  EXPECT_EQ(F.Stream_Open(ep.c_str(), ModeNoLoop, static_cast<int>(enc.size()) + 1, 0), nullptr) << "past the end";
  EXPECT_EQ(F.Stream_Open(ep.c_str(), ModeNoLoop, -1, 0), nullptr);
  EXPECT_EQ(F.Stream_Open(ep.c_str(), ModeNoLoop, 14, -1), nullptr);
  EXPECT_EQ(F.Stream_Open((Dir + "\\missing.wav").c_str(), ModeNoLoop, 0, 0), nullptr);
  EXPECT_EQ(F.Stream_Open(nullptr, ModeNoLoop, 0, 0), nullptr);
}

// Damaged headers give a failed open, never a crash or a huge read.
TEST_F(SoundLib, HostileWavHeadersFailToOpen) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  const TWavSpec spec{22050, 1, 16, 2205, false};
  const std::vector<uint8_t> good = MakeWav(spec);
  // The RIFF header takes 12 bytes and the chunk header 8, which gives 20. Within the body,
  // channels are at +2, rate at +4, block align at +12 and bits at +14. The 16-byte body ends at
  // 36, where the data chunk starts.
  const size_t fmt = 20;  // first byte of the fmt chunk's body
  // Both patch helpers work on a copy, so each case differs from the good file in one field only.
  // Values are stored low byte first, as RIFF requires.
  auto patch16 = [&](size_t at, uint16_t v) {
    auto b = good;
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
    return b;
  };
  auto patch32 = [&](size_t at, uint32_t v) {
    auto b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  auto truncated = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  // Moves the 24 bytes of the fmt chunk (12 to 36) behind the data chunk. Both chunks stay intact;
  // only their order is wrong.
  std::vector<uint8_t> dataFirst(good.begin(), good.begin() + 12);
  dataFirst.insert(dataFirst.end(), good.begin() + 36, good.end());
  dataFirst.insert(dataFirst.end(), good.begin() + 12, good.begin() + 36);
  std::vector<uint8_t> hugeJunk(good.begin(), good.begin() + 12);
  // The size bytes read 0x7FFFFFF0. Added to the 20 bytes before the chunk's body this gives
  // 0x80000004, more than a signed 32-bit offset can hold, so skipping the chunk must not wrap
  // around.
  for (uint8_t c : std::initializer_list<uint8_t>{'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0x7F}) hugeJunk.push_back(c);
  hugeJunk.insert(hugeJunk.end(), good.begin() + 12, good.end());
  TWavSpec ext = spec;
  ext.Extensible = true;
  auto extFloat = MakeWav(ext);
  // In the extensible layout the sub-format follows the 16 basic bytes, the 2-byte extension size,
  // the 2-byte valid bits and the 4-byte channel mask: 16 + 2 + 2 + 4 = 24.
  extFloat[fmt + 24] = 3;  // sub-format IEEE float

  // Each entry breaks one thing. For example, 44 - 8 = 36 bytes keep a complete fmt chunk but not
  // even the header of a data chunk, and block align 3 contradicts the 2 bytes of a mono 16-bit
  // frame.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"empty", {}},
      {"only RIFF", truncated(4)},
      {"cut in fmt", truncated(30)},
      {"cut before data", truncated(44 - 8)},
      {"not WAVE", patch32(8, 0x45564157 + 1)},
      {"fmt size past the end", patch32(16, 0xFFFFFFF0u)},
      {"fmt too short", patch32(16, 14)},
      {"IEEE float", patch16(fmt, 3)},
      {"MP3 in WAV", patch16(fmt, 0x55)},
      {"no channels", patch16(fmt + 2, 0)},
      {"six channels", patch16(fmt + 2, 6)},
      {"rate 0", patch32(fmt + 4, 0)},
      {"block align wrong", patch16(fmt + 12, 3)},
      {"12 bits", patch16(fmt + 14, 12)},
      {"data size 0", patch32(testsupport::WavDataSizeOffset(spec), 0)},
      {"data before fmt", dataFirst},
      {"junk chunk past the end", hugeJunk},
      {"extensible float", extFloat},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string p = Write("bad" + std::to_string(++n) + ".wav", c.Bytes);
    HFSOUNDSTREAM s = F.Stream_Open(p.c_str(), ModeNoLoop, 0, 0);
    // EXPECT rather than ASSERT, so one file that opens does not hide the results of the remaining
    // cases.
    EXPECT_EQ(s, nullptr) << c.Name;
    if (s) F.Stream_Close(s);
  }

  // Still playable: a data chunk longer than the file keeps what is there,
  // and an odd-sized chunk is padded to an even size.
  auto longData = patch32(testsupport::WavDataSizeOffset(spec), 0x7FFFFFF0);
  std::vector<uint8_t> padded(good.begin(), good.begin() + 36);
  // The LIST body is 3 bytes long and ends at 36 + 8 + 3 = 47. The zero after it is the pad byte
  // that puts the data chunk at 48; a reader that ignored the padding would look for it one byte
  // early.
  for (uint8_t c : std::initializer_list<uint8_t>{'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0}) padded.push_back(c);
  padded.insert(padded.end(), good.begin() + 36, good.end());
  for (const std::vector<uint8_t>* b : {&longData, &padded}) {
    const std::string p = Write("ok" + std::to_string(++n) + ".wav", *b);
    HFSOUNDSTREAM s = F.Stream_Open(p.c_str(), ModeNoLoop, 0, 0);
    ASSERT_NE(s, nullptr) << p;
    // Both files still hold all 2205 frames, which is 100 ms at 22050 Hz.
    EXPECT_EQ(F.Stream_GetLengthMs(s), 100) << p;
    F.Stream_Close(s);
  }
}

// The player's fade and watch threads set volumes and read positions while
// the GUI thread stops, replays, seeks and reopens streams.
TEST_F(SoundLib, CallsFromSeveralThreadsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer());
  const std::string wav = WriteWav("mt.wav", {44100, 2, 16, 44100 * 3, false});
  const std::string mp3 = Mp3("tone44s.mp3");
  HFSOUNDSTREAM a = F.Stream_Open(wav.c_str(), ModeLoop, 0, 0);
  ASSERT_NE(a, nullptr);
  const int lenA = F.Stream_GetLengthMs(a);
  // The channel numbers and b are atomic because the workers read them while the main thread
  // replaces them. The stream handle a stays the same throughout and needs no such protection.
  std::atomic<int> chA{F.Stream_PlayEx(-1, a, nullptr, 0)};
  std::atomic<HFSOUNDSTREAM> b{F.Stream_Open(mp3.c_str(), ModeNoLoop, 0, 0)};
  std::atomic<int> chB{F.Stream_PlayEx(-1, b.load(), nullptr, 0)};
  ASSERT_GE(chA.load(), 0);
  ASSERT_GE(chB.load(), 0);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    // Only t is copied; the rest is captured by reference, so the workers must be joined before
    // these locals go away. For that reason no ASSERT stands between here and the join: an early
    // return would destroy running threads, which ends the process.
    workers.emplace_back([&, t] {
      int i = t;
      while (!stop.load()) {
        const int ch = (i & 1) ? chA.load() : chB.load();
        F.SetVolume(ch, i & 255);
        // Another worker may have set a different volume in between, or the channel may be gone,
        // which gives 0. So only the range can be checked, not the value just written.
        const int v = F.GetVolume(ch);
        const int pa = F.Stream_GetTime(a);
        const int pb = F.Stream_GetTime(b.load());
        // Stream a loops, so its position must stay below its length. Stream b does not loop and
        // may rest at its end; 2100 leaves some room above the roughly 2000 ms of the MP3.
        // Failures are counted here and checked once after the join.
        if (v < 0 || v > 255 || pa < 0 || pa >= lenA || pb < 0 || pb > 2100) ++bad;
        // Only the last worker pauses, following bit 1 of i, so the state changes every second
        // round.
        if (t == 3) F.SetPaused(chA.load(), (i & 2) != 0);
        ++i;
      }
    });
  }
  const double until = NowMs() + 800;
  int rounds = 0;
  while (NowMs() < until) {
    // Stopping gives the channel back before the replay. Until chA is stored again, the workers
    // use the old channel number, which is one of the overlaps this test is after.
    F.Stream_Stop(a);
    chA = F.Stream_PlayEx(-1, a, nullptr, 0);
    F.Stream_SetTime(a, (rounds * 37) % lenA);
    if (rounds % 5 == 0) {
      HFSOUNDSTREAM old = b.load();
      b = F.Stream_Open(mp3.c_str(), ModeNoLoop, 0, 0);
      // The old stream must be closed before the new one plays, because it holds the second of the
      // two channels. A worker that loaded the old handle just before the swap may still call with
      // it after this close.
      F.Stream_Close(old);
      chB = F.Stream_PlayEx(-1, b.load(), nullptr, 0);
    }
    ++rounds;
    Sleep(3);
  }
  stop = true;
  for (auto& w : workers) w.join();
  EXPECT_EQ(bad.load(), 0);
  // Even if each Sleep(3) stretched to a 15.6 ms timer tick, 800 ms would allow about 50 rounds.
  // Fewer than 21 would mean that the calls hold each other up.
  EXPECT_GT(rounds, 20);
  // After all the replays, the last channel stored must still be a working one.
  ASSERT_EQ(F.SetVolume(chA.load(), 77), 1);
  EXPECT_EQ(F.GetVolume(chA.load()), 77);
  EXPECT_EQ(F.Stream_Close(a), 1);
  EXPECT_EQ(F.Stream_Close(b.load()), 1);
}

// The silent output keeps real time, so shows without a device keep their
// pace. Output 0 asks for it directly; output 1 gets the device or falls back.
TEST_F(SoundLib, PositionKeepsWallClockTime) {
  for (int output : {0, 1}) {
    ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer(output));
    const std::string wav = WriteWav("clock" + std::to_string(output) + ".wav", {44100, 2, 16, 44100 * 4, false});
    HFSOUNDSTREAM s = F.Stream_Open(wav.c_str(), ModeNoLoop, 0, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(F.Stream_PlayEx(-1, s, nullptr, 0), 0);
    // Measuring starts only once the position moves, so the delay before the first sound is not
    // counted as drift.
    ASSERT_GT(WaitForPositionAbove(s, 0), 0) << "output " << output;
    const double t0 = NowMs();
    const int p0 = F.Stream_GetTime(s);
    Sleep(1000);
    const double t1 = NowMs();
    const int p1 = F.Stream_GetTime(s);
    const double wall = t1 - t0;
    // Over about 1000 ms of wall time this allows 1000 * 0.03 + 2 = 32 ms of difference in either
    // direction.
    EXPECT_NEAR(p1 - p0, wall, wall * 0.03 + 2) << "output " << output;
    F.Stream_Close(s);
    // Needed before the second pass, since Init refuses to run while a session is open.
    F.Close();
  }
}

// Without a device a short sound ends after its length in wall time, not before.
TEST_F(SoundLib, SilentOutputEndsOnTime) {
  ASSERT_NO_FATAL_FAILURE(InitLikeThePlayer(0));
  const std::string wav = WriteWav("end.wav", {44100, 1, 16, 13230, false});  // 300 ms
  HFSOUNDSTREAM s = F.Stream_Open(wav.c_str(), ModeNoLoop, 0, 0);
  ASSERT_NE(s, nullptr);
  // Taken before the stream starts, so the measured time covers the start as well as the 300 ms of
  // sound.
  const double t0 = NowMs();
  ASSERT_GE(F.Stream_PlayEx(-1, s, nullptr, 0), 0);
  // Above 299 means 300, the full length, so the result is the moment at which the end was first
  // seen.
  const double end = WaitForPositionAbove(s, 299, 2000);
  ASSERT_GT(end, 0);
  // Allows 5 ms below the nominal 300 for rounding and timing. The upper limit of 450 leaves 150
  // ms for output steps and late polls.
  EXPECT_GE(end - t0, 295);
  EXPECT_LT(end - t0, 450);
  F.Stream_Close(s);
}

}  // namespace
