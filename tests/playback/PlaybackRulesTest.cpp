// The playback window's decisions: timer countdown, next-slide search,
// duration rules, the abort query's look at waiting messages, the canvas
// layout, file names from the show and picture files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "player/SlidePrep.h"
#include "player/SoundSchedule.h"
#include "tests/support/PasswordSetting.h"
#include "vcl/SysUtils.h"

using namespace vcl;

// Feeds tables of inputs to the player's decision functions and compares the answers with fixed
// values, so no show has to play. The timer tests follow one chain: the time left once a slide is
// on screen, the clamped interval armed for it, and the ticks that count it down. Search, layout
// and file name checks need nothing but their arguments. The message, picture file and password
// tests use a real queue, disk file and registry value; their fixtures clear or restore that
// state, so no case depends on an earlier one.
TEST(SlideTimer, IntervalIsClampedToOneMinute) {
  // The argument is 64 bits wide: cut to 32 bits, 1 << 40 would become 0 and arm 1 ms instead of a
  // full minute. The lower limit of 1 turns a zero or overdue wait into the shortest tick.
  struct {
    int64_t Ms;
    unsigned Interval;
  } cases[] = {{INT64_MIN, 1}, {-5, 1}, {0, 1}, {1, 1}, {1500, 1500}, {59999, 59999},
               {60000, 60000}, {60001, 60000}, {int64_t(1) << 40, 60000}};
  for (auto& c : cases) EXPECT_EQ(ClampSlideInterval(c.Ms), c.Interval) << c.Ms;
}

// Drives the countdown the way the window does: armed with the clamped
// wait, then one tick after another until the slide changes.
static std::vector<unsigned> Countdown(int32_t Remaining) {
  // Each entry is an interval that was armed, so the list's length is also the number of ticks
  // before the slide changes.
  std::vector<unsigned> armed{ClampSlideInterval(Remaining)};
  // A hundred ticks cover waits of up to 100 minutes. A longer wait in a new case would fail here
  // even if the countdown were right.
  for (int guard = 0; guard < 100; ++guard) {
    TSlideTimerTick t = SlideTimerTick(Remaining, armed.back());
    Remaining = t.Remaining;
    if (t.ChangeSlide) return armed;
    armed.push_back(t.NextInterval);
  }
  ADD_FAILURE() << "countdown never ended";
  return armed;
}

// For 150000 the ticks leave 90000, 30000 and 0, and reaching 0 changes the slide. An exact minute
// therefore takes one tick, with no extra 1 ms tick after it, while 120001 does need a third tick
// for its last millisecond.
TEST(SlideTimer, LongWaitsRunInChunksOfAtMostOneMinute) {
  EXPECT_EQ(Countdown(150000), (std::vector<unsigned>{60000, 60000, 30000}));
  EXPECT_EQ(Countdown(100000), (std::vector<unsigned>{60000, 40000}));
  EXPECT_EQ(Countdown(60000), (std::vector<unsigned>{60000}));
  EXPECT_EQ(Countdown(120001), (std::vector<unsigned>{60000, 60000, 1}));
  EXPECT_EQ(Countdown(0), (std::vector<unsigned>{1}));
  EXPECT_EQ(Countdown(-4000), (std::vector<unsigned>{1}));
}

TEST(SlideTimer, TheArmedIntervalIsSubtractedNotTheTimeThatPassed) {
  // A skip calls the handler with the timer's old interval still set.
  TSlideTimerTick t = SlideTimerTick(0, 1000);
  EXPECT_TRUE(t.ChangeSlide);
  EXPECT_EQ(t.Remaining, -1000);
  // Five above the minimum, minus 60000, would wrap round to a large positive wait and hold the
  // slide for weeks. The subtraction stops at INT32_MIN instead.
  t = SlideTimerTick(INT32_MIN + 5, 60000);
  EXPECT_TRUE(t.ChangeSlide);
  EXPECT_EQ(t.Remaining, INT32_MIN);
}

TEST(NextSlide, SkipsSlidesWhoseScheduleRefusesAndWrapsWhenLooping) {
  std::vector<bool> active;
  std::vector<int> asked;
  // Records the order of the questions as well as answering them. The at() call throws on an index
  // outside the show, which fails the test, and the cast turns vector<bool>'s proxy into a plain
  // bool.
  auto now = [&](int i) {
    asked.push_back(i);
    return static_cast<bool>(active.at(static_cast<size_t>(i)));
  };
  // Asked pins which schedules are consulted, not just the result. From slide 1 of {yes, yes, no,
  // yes} the search asks 2, is refused, asks 3 and stops. Without looping, a search that finds
  // nothing answers the slide count, here 3, which means past the end.
  struct {
    std::vector<bool> Active;
    int From;
    bool Loop;
    int Next;
    std::vector<int> Asked;
  } cases[] = {
      {{true, true, false, true}, 1, true, 3, {2, 3}},
      {{true, true, false, true}, 0, false, 1, {1}},
      // After the last slide the first is taken without its schedule.
      {{false, true, true}, 2, true, 0, {}},
      {{true, true, true}, 2, false, 3, {}},
      {{true, false, false}, 0, true, 0, {1, 2}},
      {{true, false, false}, 0, false, 3, {1, 2}},
      // The start slide from a step back before the first.
      {{true, true}, -1, true, 0, {0}},
  };
  for (auto& c : cases) {
    active = c.Active;
    asked.clear();
    EXPECT_EQ(FindNextSlideIndex(c.From, static_cast<int>(c.Active.size()), c.Loop, now), c.Next) << c.From;
    EXPECT_EQ(asked, c.Asked) << c.From;
  }
}

// With no slides a looping search still answers 0, and a search that doesn't loop answers From +
// 1. Neither is a valid index, so a caller has to compare the result with the slide count before
// using it.
TEST(NextSlide, AnEmptyShowIsNeverIndexed) {
  auto never = [](int) -> bool {
    ADD_FAILURE() << "asked a slide of an empty show";
    return true;
  };
  EXPECT_EQ(FindNextSlideIndex(0, 0, true, never), 0);
  EXPECT_EQ(FindNextSlideIndex(0, 0, false, never), 1);
  EXPECT_EQ(FindNextSlideIndex(-1, 0, false, never), 0);
}

// The sound rules look only at their own sound: sdForeSoundEnded runs the timer when Fore is
// false, whatever Back says. A true Video flag stops the timer even under sdTimeElapsed, which
// otherwise runs regardless of the sounds.
TEST(DurationRules, WhenTheSlideTimerRuns) {
  struct {
    TSlideDurationType Rule;
    bool Video, Fore, Back, Runs;
  } cases[] = {
      {sdEnterPressed, false, false, false, false},   {sdTimeElapsed, false, true, true, true},
      {sdForeSoundEnded, false, false, true, true},   {sdForeSoundEnded, false, true, false, false},
      {sdBackSoundEnded, false, true, false, true},   {sdBackSoundEnded, false, false, true, false},
      {sdForeSoundSync, false, false, false, true},   {sdForeSoundSync, false, true, false, false},
      {sdBackSoundSync, false, false, false, true},   {sdBackSoundSync, false, false, true, false},
      {sdTimeElapsed, true, false, false, false},     {sdForeSoundEnded, true, false, false, false},
  };
  for (auto& c : cases)
    EXPECT_EQ(SlideTimerRunsFor(c.Rule, c.Video, c.Fore, c.Back), c.Runs)
        << int(c.Rule) << " video " << c.Video << " fore " << c.Fore << " back " << c.Back;
}

// Only sdTimeElapsed uses Additional and Elapsed: 5000 - 7000 gives -2000, which is left negative
// here because the interval clamp later makes it 1 ms. The sync rules answer a fixed 1500 while
// their own flag is false and 0 when it is true, and the remaining rules answer 0.
TEST(DurationRules, RemainingTimeOnceTheSlideIsOnScreen) {
  struct {
    TSlideDurationType Rule;
    int32_t Additional;
    uint32_t Elapsed;
    bool Fore, Back;
    int32_t Remaining;
  } cases[] = {
      // The transition is part of the slide's time.
      {sdTimeElapsed, 5000, 2000, false, false, 3000},
      {sdTimeElapsed, 5000, 7000, false, false, -2000},
      {sdTimeElapsed, 0, 0, false, false, 0},
      {sdTimeElapsed, 150000, 0, false, false, 150000},
      {sdForeSoundSync, 9000, 10, false, false, 1500},
      {sdForeSoundSync, 9000, 10, true, false, 0},
      {sdBackSoundSync, 9000, 10, true, false, 1500},
      {sdBackSoundSync, 9000, 10, false, true, 0},
      {sdForeSoundEnded, 9000, 10, false, false, 0},
      {sdBackSoundEnded, 9000, 10, true, true, 0},
      {sdEnterPressed, 9000, 10, false, false, 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(RemainingAfterPresent(c.Rule, c.Additional, c.Elapsed, c.Fore, c.Back), c.Remaining) << int(c.Rule);
}

// A sound's end or sync point ends the slide on screen by its rule, but a
// video slide ends only when its video does: the video's end arms the timer.
TEST(DurationRules, SoundsLeaveTheTimerOfAVideoSlideAlone) {
  struct {
    TSlideDurationType Rule;
    uint8_t Kind;
    std::vector<int32_t> PictureWaits;  // what the end asks on a picture slide
  } cases[] = {
      {sdForeSoundEnded, 0, {2500}}, {sdBackSoundEnded, 1, {2500}}, {sdForeSoundSync, 0, {1500}},
      {sdBackSoundSync, 1, {1500}},  {sdTimeElapsed, 0, {}},
  };
  for (const auto& c : cases)
    for (const char* file : {"c:\\show\\clip.avi", "c:\\show\\still.jpg"}) {
      // The two runs of a case differ only in the file name, so its extension is what makes the
      // slide a video.
      const bool video = std::string(file).find(".avi") != std::string::npos;
      TSlideShow show(nullptr, nullptr);
      auto* s = new TSlide(&show);
      s->FFileName = file;
      s->Duration = c.Rule;
      s->Additional_Time = 2500;
      s->AddToShow(&show, 0);
      std::vector<int32_t> waits;
      int endedNow = 0;
      // The host's callbacks stand between the sound rules and the window, so recording them shows
      // each request without a timer or a form.
      TSoundScheduleHost host;
      host.Show = &show;
      host.CurrentIndex = [] { return 0; };
      host.EndSlideAfter = [&](int32_t Ms) { waits.push_back(Ms); };
      host.EndSlideNow = [&] { ++endedNow; };
      // Kind 0 is paired with the foreground rules and kind 1 with the background ones. A
      // mismatched pair would test a sound that its rule doesn't wait for.
      TSound sound("c:\\show\\tune.wav", c.Kind);
      SoundEnded(host, &sound);
      SoundSyncReached(host);
      const std::vector<int32_t> none;
      EXPECT_EQ(waits, video ? none : c.PictureWaits) << int(c.Rule) << " " << file;
      // On a picture slide a sync point ends it at once, whatever the rule.
      EXPECT_EQ(endedNow, video ? 0 : 1) << int(c.Rule) << " " << file;
    }
}

// A plain window to post messages to.
class MessageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Wnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(Wnd && Other);
    Drain();
  }
  // Some tests leave messages queued on purpose, so they are removed before the windows go.
  void TearDown() override {
    Drain();
    DestroyWindow(Wnd);
    DestroyWindow(Other);
  }
  // The null window handle takes messages for both windows and for the thread itself. Neither
  // window is created visible, so neither asks for WM_PAINT, which PM_REMOVE can't take off the
  // queue and which would keep this loop turning.
  void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Takes the waiting message of the range off the queue: answers its number.
  unsigned Take(HWND w, unsigned First, unsigned Last) {
    MSG m;
    return PeekMessageA(&m, w, First, Last, PM_REMOVE) ? m.message : 0;
  }
  HWND Wnd = nullptr, Other = nullptr;
};

// Asking twice proves that the query only peeks: a key it swallowed would be gone at the second
// call and would never reach the window. Take then confirms that the message is still there and
// empties the queue for the next one.
TEST_F(MessageWindow, AbortQuerySeesWaitingKeyboardMessagesAndLeavesThem) {
  for (unsigned msg : {0x100u, 0x101u, 0x102u, 0x104u, 0x106u, 0x108u}) {
    PostMessageA(Wnd, msg, 'A', 0);
    EXPECT_TRUE(KeyboardMessageWaiting(Wnd)) << msg;
    EXPECT_TRUE(KeyboardMessageWaiting(Wnd)) << msg;
    EXPECT_EQ(Take(Wnd, 0, 0xFFFF), msg);
  }
}

// 0x109 marks the upper edge of the range: 0x108 counts as keyboard input and 0x109 doesn't. Newer
// Windows headers define WM_KEYLAST as 0x109, so using that constant in the query would break this
// case.
TEST_F(MessageWindow, AbortQueryIgnoresTheMouseOtherMessagesAndOtherWindows) {
  PostMessageA(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  PostMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageA(Wnd, 0x109, 0, 0);
  PostMessageA(Wnd, WM_APP, 0, 0);
  PostMessageA(Other, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(KeyboardMessageWaiting(Wnd));
  EXPECT_TRUE(KeyboardMessageWaiting(Other));
}

// Narrower than the keyboard query for keys, since 'A', F1 and a key release don't count, but
// wider in that mouse buttons do. The final Take shows that this query leaves its message queued
// too.
TEST_F(MessageWindow, WindowedAbortTakesCommandKeysAndClicks) {
  struct {
    unsigned Msg;
    WPARAM Key;
    bool Abort;
  } cases[] = {
      {WM_KEYDOWN, VK_SPACE, true},  {WM_KEYDOWN, VK_ESCAPE, true}, {WM_KEYDOWN, VK_RIGHT, true},
      {WM_KEYDOWN, VK_BACK, true},   {WM_KEYDOWN, 'P', true},       {WM_KEYDOWN, VK_PAUSE, true},
      {WM_KEYDOWN, 'A', false},      {WM_KEYDOWN, VK_F1, false},    {WM_KEYUP, VK_SPACE, false},
      {WM_LBUTTONDOWN, 0, true},     {WM_RBUTTONDOWN, 0, true},     {WM_MOUSEMOVE, 0, false},
  };
  for (auto& c : cases) {
    PostMessageA(Wnd, c.Msg, c.Key, 0);
    EXPECT_EQ(WindowedAbortWaiting(Wnd), c.Abort) << c.Msg << " " << c.Key;
    EXPECT_EQ(Take(Wnd, 0, 0xFFFF), c.Msg);
  }
}

// Ratio is height over width. At 0.5625 the full width gives 1024 * 0.5625 = 576 rows, and half of
// the spare 192 puts the top at 96. At 2.0 that height wouldn't fit, so the height is kept and the
// width becomes 768 / 2 = 384, starting at (1024 - 384) / 2 = 320.
TEST(Layout, CanvasKeepsTheShowsAspectRatioCentred) {
  struct {
    int W, H;
    float Ratio;
    TRect R;
  } cases[] = {
      {1024, 768, 0.75f, Rect(0, 0, 1024, 768)},
      {1024, 768, 0.5625f, Rect(0, 96, 1024, 672)},
      {1024, 768, 1.0f, Rect(128, 0, 896, 768)},
      {1024, 768, 2.0f, Rect(320, 0, 704, 768)},
      // 2.5 and 3.5 go to the even neighbours 2 and 4; the rest is split
      // with the half truncated.
      {5, 5, 0.5f, Rect(0, 1, 5, 3)},
      {7, 5, 0.5f, Rect(0, 0, 7, 4)},
      // No usable ratio: the whole client area.
      {800, 600, 0.0f, Rect(0, 0, 800, 600)},
      {800, 600, -1.0f, Rect(0, 0, 800, 600)},
      {800, 600, std::numeric_limits<float>::infinity(), Rect(0, 0, 800, 600)},
      {800, 600, std::numeric_limits<float>::quiet_NaN(), Rect(0, 0, 800, 600)},
  };
  for (auto& c : cases) {
    TRect r = FitToAspect(c.W, c.H, c.Ratio);
    EXPECT_EQ(r, c.R) << c.W << "x" << c.H << " at " << c.Ratio << ": " << r.Left << "," << r.Top << ","
                      << r.Right << "," << r.Bottom;
  }
}

// An accepted name comes back unchanged and a refused one as an empty string, which is the
// caller's only sign of refusal. Dots are refused only when they are the whole name, so "a..b.bmp"
// passes.
TEST(ShowFileNames, OnlyPlainNamesReachTheArchiveAndTheFolder) {
  for (const char* ok : {"a.jpg", "my picture.png", "x", "clip.avi", "a..b.bmp"}) EXPECT_EQ(PlainFileName(ok), ok);
  for (const char* bad : {"", ".", "..", "a\\b.jpg", "..\\b.jpg", "a/b.jpg", "c:b.jpg", "*.jpg", "a?.jpg", "*.*",
                          "a|b", "a<b", "a\"b", "tab\there"})
    EXPECT_EQ(PlainFileName(bad), "") << bad;
}

class PictureFile : public ::testing::Test {
 protected:
  void TearDown() override { DeleteFileA(Path.c_str()); }
  std::string Read(const std::string& Bytes) {
    // Binary mode matters: text mode would write an extra byte before each 0x0A and the comparison
    // would fail.
    FILE* f = fopen(Path.c_str(), "wb");
    fwrite(Bytes.data(), 1, Bytes.size(), f);
    fclose(f);
    TMemoryStream s;
    ReadPictureFile(Path, s);
    // The stream has to be rewound after loading, because a reader that starts at the current
    // position would otherwise find nothing.
    EXPECT_EQ(s.Position(), 0);
    return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  std::string Path = GetCurrentDir() + "\\playback-picture.bin";
};

// The marker is 14 bytes long and case counts. A file holding only the marker gives an empty
// stream, the same answer as for a file that is too short.
TEST_F(PictureFile, TheMarkerIsDroppedAndEveryOtherByteKept) {
  EXPECT_EQ(Read("QVLB EncryptedBM picture"), "BM picture");
  EXPECT_EQ(Read("BM plain picture file"), "BM plain picture file");
  EXPECT_EQ(Read(std::string("QVLB Encrypted") + std::string("\0\1\2", 3)), std::string("\0\1\2", 3));
  EXPECT_EQ(Read("QVLB Encrypted"), "");
  // The marker compares as text up to the first zero byte.
  EXPECT_EQ(Read(std::string("QVLB\0Encrypted!!", 16)), std::string("QVLB\0Encrypted!!", 16));
  EXPECT_EQ(Read("qvlb encryptedXY"), "qvlb encryptedXY");
  // Photos are read a megabyte at a time: every byte around those pieces.
  for (size_t size : {size_t{1} << 20, (size_t{1} << 20) + 14, (size_t{3} << 20) + 1}) {
    std::string photo(size, '\0');
    // The i / 509 term makes the pieces differ. i * 7 alone repeats every 256 bytes, so every
    // megabyte would look alike and a repeated or swapped piece would go unnoticed. With it, byte
    // 0 is 0 but byte 1048576 is 2060 & 0xFF = 12.
    for (size_t i = 0; i < size; ++i) photo[i] = static_cast<char>((i * 7 + i / 509) & 0xFF);
    // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of picture
    // data.
    EXPECT_TRUE(Read(photo) == photo) << size;
    EXPECT_TRUE(Read("QVLB Encrypted" + photo) == photo) << size;
  }
}

// Files shorter than the 14-byte marker count as empty even when they hold data, as the 13-byte
// case shows. A missing file gives the same result without an exception, so callers can't tell the
// two apart from the stream.
TEST_F(PictureFile, ShortOrMissingFilesGiveAnEmptyStream) {
  EXPECT_EQ(Read("BM short"), "");
  EXPECT_EQ(Read("13 bytes long"), "");
  EXPECT_EQ(Read(""), "");
  DeleteFileA(Path.c_str());
  TMemoryStream s;
  ReadPictureFile(Path, s);
  EXPECT_EQ(s.Size(), 0);
}

// The check's registry value, put back as it was after each case.
class PasswordSetting : public ::testing::Test {
 protected:
  // A fatal check here skips the test body, so no case runs without access to the setting.
  void SetUp() override { ASSERT_TRUE(Setting.Opened()); }
  void SetDword(DWORD v) { Setting.Set(v); }
  static std::string SystemFolder() {
    char buf[MAX_PATH];
    GetSystemDirectoryA(buf, MAX_PATH);
    return buf;
  }
  ScreenSavePasswordSetting Setting;
};

// True from SystemPasswordCheck means the show may end. PasswordCheckApplies says whether a
// checker would be asked at all, which takes both a nonzero setting and a PASSWORD.CPL in the
// folder.
TEST_F(PasswordSetting, NoPasswordOrNoCheckerPasses) {
  Setting.Remove();
  EXPECT_TRUE(SystemPasswordCheck(nullptr, SystemFolder()));
  EXPECT_FALSE(PasswordCheckApplies(SystemFolder()));
  SetDword(0);
  EXPECT_TRUE(SystemPasswordCheck(nullptr, SystemFolder()));
  EXPECT_FALSE(PasswordCheckApplies(SystemFolder()));
  // A password is set, but this system has no PASSWORD.CPL.
  SetDword(1);
  // Stops the test on a system that does have the file, where the next call would ask a real
  // checker.
  ASSERT_FALSE(FileExists(SystemFolder() + "\\PASSWORD.CPL"));
  EXPECT_TRUE(SystemPasswordCheck(nullptr, SystemFolder()));
  EXPECT_TRUE(SystemPasswordCheck(nullptr, ""));
  EXPECT_FALSE(PasswordCheckApplies(SystemFolder()));
}

TEST_F(PasswordSetting, TheSystemCheckerDecidesWhenThereIsOne) {
  std::string folder = GetCurrentDir() + "\\fakecpl";
  ASSERT_TRUE(FileExists(folder + "\\PASSWORD.CPL"));
  SetDword(1);
  // The checker in the fakecpl folder answers by this variable: 0 refuses and 1 accepts.
  // PasswordCheckApplies stays true for both, since it reports that a checker is in force and not
  // its verdict.
  _putenv("QVLB_FAKE_PASSWORD=0");
  EXPECT_FALSE(SystemPasswordCheck(nullptr, folder));
  EXPECT_TRUE(PasswordCheckApplies(folder));
  _putenv("QVLB_FAKE_PASSWORD=1");
  EXPECT_TRUE(SystemPasswordCheck(nullptr, folder));
  EXPECT_TRUE(PasswordCheckApplies(folder));
  // Without a password set the checker is never asked.
  _putenv("QVLB_FAKE_PASSWORD=0");
  // The variable still says refuse, so a true answer can only mean that the checker wasn't
  // consulted.
  SetDword(0);
  EXPECT_TRUE(SystemPasswordCheck(nullptr, folder));
  EXPECT_FALSE(PasswordCheckApplies(folder));
  // An empty value removes the variable from the process, so later tests don't inherit the answer.
  _putenv("QVLB_FAKE_PASSWORD=");
}
