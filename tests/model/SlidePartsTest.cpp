// Captions, sounds, schedules, the caption helpers, the pass-2 options and
// the enumeration bytes of the model.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "effects/TransEffTypes.h"
#include "player/QVLB_Common.h"
#include "player/ScreenMetrics.h"
#include "player/SlideShow.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// The constructor runs while the fixed metrics are installed, so defaults that follow the screen
// do not depend on the machine. The metrics are taken out again before the checks, because they
// are a local object that must not be pointed to after the test.
TEST(SlideCaption, Defaults) {
  TFixedScreenMetrics metrics(1024, 768, 270, 203);
  SetScreenMetrics(&metrics);
  TSlideCaption c;
  SetScreenMetrics(nullptr);
  EXPECT_EQ(c.FLines.Count(), 0);
  EXPECT_EQ(c.FFont.Name, "Times New Roman");
  EXPECT_EQ(c.FFont.Size(), 10);
  EXPECT_EQ(c.FFont.Color, 0);
  EXPECT_TRUE(c.FFont.Style.Empty());
  EXPECT_EQ(c.FBackColor, 0xFFFFFF);
  EXPECT_FALSE(c.FTransparent);
  EXPECT_EQ(c.FTop, 0);
  EXPECT_EQ(c.FLeft, 0);
  EXPECT_EQ(c.FWidth, 256);
  EXPECT_EQ(c.FBorderWidth, 0);
  EXPECT_EQ(c.FBorderColor, 0);
  EXPECT_EQ(c.FAlignment, 0);
  EXPECT_EQ(c.FHorzPlacement, 0);
  EXPECT_EQ(c.FVertPlacement, 0);
  EXPECT_TRUE(c.FStyleSheetOptions.Empty());
  EXPECT_TRUE(c.FVisible);
  EXPECT_FALSE(c.FSingleLine);
  EXPECT_FALSE(c.FTransitionOnCaption);
}

// Source fields get values other than the defaults, and neighbouring numbers differ, so a field
// left out or mixed up with the next one shows.
TEST(SlideCaption, AssignCopiesAllButTheStoredPosition) {
  TSlideCaption src, dst;
  src.FLines.Add("one");
  src.FLines.Add("two");
  src.FFont.Name = "Arial";
  src.FFont.SetSize(24);
  src.FFont.Color = 0x0000FF;
  src.FFont.Style = {fsBold, fsUnderline};
  src.FBackColor = 1;
  src.FTransparent = true;
  src.FTop = 2;
  src.FLeft = 3;
  src.FWidth = 4;
  // This one stays behind: dst keeps its own FPosStored, so Top is expected to be 0 there and not
  // 99.
  src.FPosStored.Top = 99;
  src.FBorderWidth = 5;
  src.FBorderColor = 6;
  src.FAlignment = 2;
  src.FHorzPlacement = 3;
  src.FVertPlacement = 1;
  src.FStyleSheetOptions = {ssCaptionFont};
  src.FVisible = false;
  src.FSingleLine = true;
  src.FTransitionOnCaption = true;
  // A line already there must be replaced, not added to: the result has two lines and no "old".
  dst.FLines.Add("old");
  dst.Assign(&src);
  EXPECT_EQ(dst.FLines.Text(), "one\r\ntwo\r\n");
  EXPECT_EQ(dst.FFont.Name, "Arial");
  EXPECT_EQ(dst.FFont.Size(), 24);
  EXPECT_EQ(dst.FFont.Color, 0x0000FF);
  EXPECT_EQ(dst.FFont.Style, TFontStyles({fsBold, fsUnderline}));
  EXPECT_EQ(dst.FBackColor, 1);
  EXPECT_TRUE(dst.FTransparent);
  EXPECT_EQ(dst.FTop, 2);
  EXPECT_EQ(dst.FLeft, 3);
  EXPECT_EQ(dst.FWidth, 4);
  EXPECT_EQ(dst.FPosStored.Top, 0);
  EXPECT_EQ(dst.FBorderWidth, 5);
  EXPECT_EQ(dst.FBorderColor, 6);
  EXPECT_EQ(dst.FAlignment, 2);
  EXPECT_EQ(dst.FHorzPlacement, 3);
  EXPECT_EQ(dst.FVertPlacement, 1);
  EXPECT_EQ(dst.FStyleSheetOptions, SStyleSheetOptions({ssCaptionFont}));
  EXPECT_FALSE(dst.FVisible);
  EXPECT_TRUE(dst.FSingleLine);
  EXPECT_TRUE(dst.FTransitionOnCaption);
}

// ApplyStyleSheet fills out from src, except for the groups named in src's own FStyleSheetOptions,
// which come from the sheet's caption. Justification covers three fields (the alignment and both
// placements), border the width and colour, background the colour and transparency. With
// {ssCaptionFont, ssCaptionBorder} the font becomes Courier New and the border 7 wide in colour 8,
// while the alignment stays 0 and the back colour white.
TEST(SlideCaption, ApplyStyleSheetByTheCaptionsOwnOptions) {
  TStyleSheet ss;
  TSlideCaption& C = *ss.FCaption;
  C.FFont.Name = "Courier New";
  C.FAlignment = 2;
  C.FHorzPlacement = 3;
  C.FVertPlacement = 3;
  C.FBorderWidth = 7;
  C.FBorderColor = 8;
  C.FBackColor = 9;
  C.FTransparent = true;
  struct Case {
    SStyleSheetOptions Options;
    bool Font, Justification, Border, Background;
  } cases[] = {
      {{}, false, false, false, false},
      {{ssCaptionFont}, true, false, false, false},
      {{ssCaptionJustification}, false, true, false, false},
      {{ssCaptionBorder}, false, false, true, false},
      {{ssCaptionBackground}, false, false, false, true},
      {{ssCaptionFont, ssCaptionBorder}, true, false, true, false},
      // The slide-level options do nothing to a caption.
      {{ssTransition, ssBackground, ssDuration, ssImageBorder}, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Options.Byte()));
    TSlideCaption src, out;
    src.FLines.Add("text");
    src.FStyleSheetOptions = c.Options;
    out.ApplyStyleSheet(&src, &ss);
    EXPECT_EQ(out.FLines.Strings(0), "text");
    EXPECT_EQ(out.FFont.Name, c.Font ? "Courier New" : "Times New Roman");
    EXPECT_EQ(out.FAlignment, c.Justification ? 2 : 0);
    EXPECT_EQ(out.FHorzPlacement, c.Justification ? 3 : 0);
    EXPECT_EQ(out.FVertPlacement, c.Justification ? 3 : 0);
    EXPECT_EQ(out.FBorderWidth, c.Border ? 7 : 0);
    EXPECT_EQ(out.FBorderColor, c.Border ? 8 : 0);
    EXPECT_EQ(out.FBackColor, c.Background ? 9 : 0xFFFFFF);
    EXPECT_EQ(out.FTransparent, c.Background);
  }
}

// FSlide points back to the slide a background belongs to, and Assign must leave it alone: other
// has none, and copying its null would cut b off from owner.
TEST(Background, DefaultsAndAssignKeepTheOwner) {
  TSlide owner(nullptr);
  TBackground b(&owner), other(nullptr);
  EXPECT_EQ(b.Color, 0);
  EXPECT_EQ(b.Brush_Style, bsClear);
  EXPECT_EQ(b.Texture, "");
  EXPECT_FALSE(b.Use_Texture);
  EXPECT_TRUE(b.Texture_Tiled);
  other.Color = 5;
  other.Brush_Style = bsSolid;
  other.Texture = "t.bmp";
  other.Use_Texture = true;
  other.Texture_Tiled = false;
  b.Assign(&other);
  EXPECT_EQ(b.Color, 5);
  EXPECT_EQ(b.Brush_Style, bsSolid);
  EXPECT_EQ(b.Texture, "t.bmp");
  EXPECT_TRUE(b.Use_Texture);
  EXPECT_FALSE(b.Texture_Tiled);
  EXPECT_EQ(b.FSlide, &owner);
}

// FSoundKind is set by the constructor, 0 for a slide's fore sound and 1 for its back sound, and
// Assign does not copy it. It is checked in both directions, so that neither kind can turn into
// the other.
TEST(SlideSound, DefaultsAndAssignKeepTheKind) {
  TSlideSound fore(0), back(1);
  EXPECT_EQ(fore.FFileName, "");
  EXPECT_FALSE(fore.Play_Sound);
  EXPECT_EQ(fore.FadeOption, foNone);
  EXPECT_EQ(fore.FadeTime, 0);
  EXPECT_EQ(fore.Volume, 255);
  EXPECT_FALSE(fore.Loop);
  EXPECT_EQ(fore.StartPoint, 0);
  EXPECT_EQ(fore.StopPoint, 0);
  back.FFileName = "c:\\s.mp3";
  back.Play_Sound = true;
  back.FadeOption = foFadeDown;
  back.FadeTime = 1;
  back.Volume = 2;
  back.Loop = true;
  back.StartPoint = 3;
  back.StopPoint = 4;
  fore.Assign(&back);
  EXPECT_EQ(fore.FFileName, "c:\\s.mp3");
  EXPECT_TRUE(fore.Play_Sound);
  EXPECT_EQ(fore.FadeOption, foFadeDown);
  EXPECT_EQ(fore.FadeTime, 1);
  EXPECT_EQ(fore.Volume, 2);
  EXPECT_TRUE(fore.Loop);
  EXPECT_EQ(fore.StartPoint, 3);
  EXPECT_EQ(fore.StopPoint, 4);
  EXPECT_EQ(fore.FSoundKind, 0);
  back.Assign(&fore);
  EXPECT_EQ(back.FSoundKind, 1);
}

// Schedule ---------------------------------------------------------------------

TDateTime gNow = 0;
// SetClock is handed a plain function without arguments, so the time it reports has to sit in a
// global. ActiveAt sets gNow just before it asks the schedule.
TDateTime FixedNow() { return gNow; }

class ScheduleTest : public testing::Test {
 protected:
  void SetUp() override { SetClock(FixedNow); }
  // Without this the frozen time would carry over into later tests.
  void TearDown() override { SetClock(nullptr); }
  static bool ActiveAt(const TSchedule& s, TDateTime when) {
    gNow = when;
    return s.IsActiveNow();
  }
  // A TDateTime counts days, with the time of day as a fraction (18:00 is 0.75), so date and time
  // can simply be added.
  static TDateTime At(int y, int mo, int d, int h, int mi, int sec = 0, int ms = 0) {
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, sec, ms);
  }
};

TEST_F(ScheduleTest, DefaultsAreAlwaysActive) {
  TSchedule s;
  EXPECT_EQ(s.FStart, EncodeDate(1901, 1, 1));
  EXPECT_EQ(s.DlyStartTime, 0);
  // One bit for each weekday: 0x7F has all seven set.
  EXPECT_EQ(s.DayMask.Byte(), 0x7F);
  EXPECT_TRUE(ActiveAt(s, At(1901, 1, 1, 0, 0)));
  EXPECT_TRUE(ActiveAt(s, At(2026, 12, 21, 12, 0)));
  EXPECT_TRUE(ActiveAt(s, At(9999, 12, 31, 23, 59, 59, 999)));
  EXPECT_FALSE(ActiveAt(s, At(1900, 12, 31, 23, 59, 59, 999)));
  // 20 to 26 December 2026 is a whole week, from Sunday to Saturday.
  for (int d = 20; d < 27; ++d) EXPECT_TRUE(ActiveAt(s, At(2026, 12, d, 3, 0))) << d;
}

// When the start is later than the end, the window runs over midnight, and a time is inside if it
// is at or after the start or at or before the end: for 22:00 to 6:00, 23:30 passes the first
// test, 5:00 the second and 12:00 neither. Otherwise the time must lie between the two. Both ends
// count as inside; 1 ms beyond is outside.
TEST_F(ScheduleTest, DailyWindows) {
  struct Case {
    int FromH, FromM, ToH, ToM;
    int H, M, S, Ms;
    bool Active;
  } cases[] = {
      // Over midnight.
      {22, 0, 6, 0, 23, 30, 0, 0, true},
      {22, 0, 6, 0, 5, 0, 0, 0, true},
      {22, 0, 6, 0, 12, 0, 0, 0, false},
      {22, 0, 6, 0, 22, 0, 0, 0, true},
      {22, 0, 6, 0, 6, 0, 0, 0, true},
      {22, 0, 6, 0, 6, 0, 0, 1, false},
      {22, 0, 6, 0, 21, 59, 59, 999, false},
      // Within one day: both ends inside.
      {6, 0, 22, 0, 6, 0, 0, 0, true},
      {6, 0, 22, 0, 22, 0, 0, 0, true},
      {6, 0, 22, 0, 5, 59, 59, 0, false},
      {6, 0, 22, 0, 22, 0, 0, 1, false},
      {6, 0, 22, 0, 0, 0, 0, 0, false},
      // Start = end: only that instant.
      {12, 0, 12, 0, 12, 0, 0, 0, true},
      {12, 0, 12, 0, 12, 0, 0, 1, false},
      {12, 0, 12, 0, 11, 59, 59, 999, false},
  };
  for (const Case& c : cases) {
    TSchedule s;
    s.DlyStartTime = EncodeTime(c.FromH, c.FromM, 0, 0);
    s.DlyEndTime = EncodeTime(c.ToH, c.ToM, 0, 0);
    // Several dates, so the date's share of the sum's precision varies.
    for (int y : {1901, 2026, 9999}) {
      // In 9999 the day number is near 2.96 million, where a double moves in steps of about
      // 4.7e-10 day, or 40 microseconds. The time taken back out of the sum can therefore miss the
      // window's end by a little at exactly 22:00 and must still count as inside, while 1 ms
      // (about 1.2e-8 day) must still count as outside.
      EXPECT_EQ(ActiveAt(s, At(y, 6, 15, c.H, c.M, c.S, c.Ms)), c.Active)
          << c.FromH << ":" << c.FromM << "-" << c.ToH << ":" << c.ToM << " at " << c.H << ":" << c.M << ":" << c.S
          << "." << c.Ms << " in " << y;
    }
  }
}

TEST_F(ScheduleTest, WeekdaySet) {
  TSchedule s;
  s.DayMask = {Sun};
  s.DlyStartTime = EncodeTime(22, 0, 0, 0);
  s.DlyEndTime = EncodeTime(6, 0, 0, 0);
  EXPECT_TRUE(ActiveAt(s, At(2026, 12, 20, 23, 0)));  // a Sunday
  for (int d = 21; d <= 26; ++d) EXPECT_FALSE(ActiveAt(s, At(2026, 12, d, 23, 0))) << d;
  s.DayMask = {Mon, Fri};
  EXPECT_TRUE(ActiveAt(s, At(2026, 12, 21, 23, 0)));
  // The weekday is that of the current date, even in a window over midnight. This is a Friday, so
  // 1:00 is active although the night began on Thursday, which is not in the set.
  EXPECT_TRUE(ActiveAt(s, At(2026, 12, 25, 1, 0)));
  EXPECT_FALSE(ActiveAt(s, At(2026, 12, 22, 23, 0)));
  // An empty set matches no weekday, so the schedule is off whatever the time.
  s.DayMask = {};
  EXPECT_FALSE(ActiveAt(s, At(2026, 12, 21, 23, 0)));
}

// FStart and FEnd are two points in time, not daily hours: 15 January at 3:00 is active though
// 3:00 is earlier in the day than the start's 8:00.
TEST_F(ScheduleTest, DateBoundsCountAsInside) {
  TSchedule s;
  s.FStart = At(2026, 1, 1, 8, 0);
  s.FEnd = At(2026, 1, 31, 18, 0);
  EXPECT_TRUE(ActiveAt(s, s.FStart));
  EXPECT_TRUE(ActiveAt(s, s.FEnd));
  EXPECT_FALSE(ActiveAt(s, At(2026, 1, 1, 7, 59, 59, 999)));
  EXPECT_FALSE(ActiveAt(s, At(2026, 1, 31, 18, 0, 1, 0)));
  EXPECT_TRUE(ActiveAt(s, At(2026, 1, 15, 3, 0)));
  EXPECT_FALSE(ActiveAt(s, At(2025, 12, 31, 12, 0)));
}

TEST_F(ScheduleTest, DateAndTimePropertiesKeepTheOtherHalf) {
  TSchedule s;
  s.FStart = At(2020, 5, 6, 7, 30);
  s.FEnd = At(2021, 1, 2, 20, 15);
  // The 23:00 given here must be ignored: the setter takes the whole days and leaves 7:30 as it
  // was. SetStartTime below does the reverse and ignores the date in 1999.
  s.SetStartDate(At(2024, 2, 29, 23, 0));
  EXPECT_EQ(s.StartDate(), EncodeDate(2024, 2, 29));
  // Adding a time to a day number of about 45,000 rounds off its last bits, so the fraction taken
  // back out is compared within 1e-9 day, which is under 0.1 ms.
  EXPECT_NEAR(s.StartTime(), EncodeTime(7, 30, 0, 0), 1e-9);
  s.SetStartTime(At(1999, 1, 1, 9, 45));
  EXPECT_EQ(s.StartDate(), EncodeDate(2024, 2, 29));
  EXPECT_NEAR(s.StartTime(), EncodeTime(9, 45, 0, 0), 1e-9);
  s.SetEndDate(EncodeDate(2030, 3, 3));
  EXPECT_EQ(s.EndDate(), EncodeDate(2030, 3, 3));
  EXPECT_NEAR(s.EndTime(), EncodeTime(20, 15, 0, 0), 1e-9);
  s.SetEndTime(EncodeTime(1, 2, 3, 4));
  EXPECT_EQ(s.EndDate(), EncodeDate(2030, 3, 3));
  EXPECT_NEAR(s.EndTime(), EncodeTime(1, 2, 3, 4), 1e-9);
}

TEST_F(ScheduleTest, AssignCopiesEverything) {
  TSchedule a, b;
  a.FStart = 1;
  a.FEnd = 2;
  a.DlyStartTime = 0.25;
  a.DlyEndTime = 0.5;
  a.DayMask = {Tue};
  b.Assign(&a);
  EXPECT_EQ(b.FStart, 1);
  EXPECT_EQ(b.FEnd, 2);
  EXPECT_EQ(b.DlyStartTime, 0.25);
  EXPECT_EQ(b.DlyEndTime, 0.5);
  EXPECT_EQ(b.DayMask, SDayOfWeek({Tue}));
}

// Caption helpers --------------------------------------------------------------

TEST(FindActualFileName, GivesTheCaseOnDisk) {
  // The folder is put in lower case because the name must be passed that way to be found. It is
  // also expected back in lower case; only the file name takes its case from the disk.
  const std::string dir = LowerCase(GetTempFolder()) + "model-find\\";
  ForceDirectories(dir);
  const std::string onDisk = dir + "Pic.JPG";
  HANDLE h = CreateFileA(onDisk.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(FindActualFileName(dir + "pic.jpg"), onDisk);
  EXPECT_EQ(FindActualFileName(UpperCase(dir) + "pic.jpg"), "");  // not given in lower case
  EXPECT_EQ(FindActualFileName(dir + "other.jpg"), "");
  EXPECT_EQ(FindActualFileName(dir + "missing\\pic.jpg"), "");
  // The file goes first, since RemoveDirectory takes only an empty folder.
  DeleteFileA(onDisk.c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST(AddPathToRegion, OnlyTransparentCaptionsAddTheirOutline) {
  TBitmap b;
  b.SetSize(50, 50);
  HDC dc = b.Canvas()->Handle();
  // Between BeginPath and EndPath the rectangle is recorded as the DC's path and not drawn.
  // BeginPath drops an earlier path, so each part of the test starts with exactly this one.
  auto outline = [dc] {
    BeginPath(dc);
    Rectangle(dc, 10, 10, 20, 20);
    EndPath(dc);
  };
  TSlideCaption caption;
  // The region starts empty, so a point found inside it later must have come from a caption's
  // outline.
  HRGN region = CreateRectRgn(0, 0, 0, 0);

  outline();
  AddPathToRegion(&caption, b.Canvas(), region);
  EXPECT_FALSE(PtInRegion(region, 15, 15));

  caption.FTransparent = true;
  outline();
  AddPathToRegion(&caption, b.Canvas(), region);
  EXPECT_TRUE(PtInRegion(region, 15, 15));
  EXPECT_FALSE(PtInRegion(region, 25, 25));

  AddPathToRegion(&caption, b.Canvas(), nullptr);  // no region: nothing to do
  AddPathToRegion(&caption, b.Canvas(), region);   // no path: nothing changes
  EXPECT_TRUE(PtInRegion(region, 15, 15));
  DeleteObject(region);
}

// Pass-2 options ----------------------------------------------------------------

TEST(Pass2Options, DefaultsAndAssign) {
  TTEPass2OptionsType a, b;
  EXPECT_FALSE(a.DistributedTime);
  EXPECT_FALSE(a.Reversed);
  EXPECT_TRUE(a.UseSolidColor);
  EXPECT_EQ(a.SolidColor, clNone);
  a.DistributedTime = true;
  a.Reversed = true;
  a.UseSolidColor = false;
  a.SolidColor = 0x123;
  b.Assign(&a);
  EXPECT_TRUE(b.DistributedTime);
  EXPECT_TRUE(b.Reversed);
  EXPECT_FALSE(b.UseSolidColor);
  EXPECT_EQ(b.SolidColor, 0x123);
  TStringList other;
  // A string list compiles as an argument, so the refusal of a foreign class comes at run time, as
  // an exception.
  EXPECT_THROW(b.Assign(&other), EConvertError);
}

// Stored bytes -------------------------------------------------------------------

TEST(EnumerationBytes, OutOfRangeReadsAsTheDefault) {
  // Where two neighbouring bytes are tried, such as 5 and 6 for the duration, they are the last
  // valid one and the first past it. The default need not be the value at 0: byte 0 reads as
  // sdEnterPressed, but 6 as sdTimeElapsed.
  EXPECT_EQ(DurationFromByte(0), sdEnterPressed);
  EXPECT_EQ(DurationFromByte(5), sdBackSoundSync);
  EXPECT_EQ(DurationFromByte(6), sdTimeElapsed);
  EXPECT_EQ(RotationFromByte(3), r270);
  EXPECT_EQ(RotationFromByte(4), r0);
  EXPECT_EQ(FadeOptionFromByte(2), foFadeDown);
  EXPECT_EQ(FadeOptionFromByte(200), foNone);
  EXPECT_EQ(BrushStyleFromByte(7), bsDiagCross);
  EXPECT_EQ(BrushStyleFromByte(8), bsClear);
  EXPECT_EQ(DirectionFromByte(10), tedOut);
  EXPECT_EQ(DirectionFromByte(11), tedNone);
  EXPECT_EQ(PassSettingFromByte(2), tePaletteDependent);
  EXPECT_EQ(PassSettingFromByte(255), teOnePass);
  // Sets keep all eight bits of their byte.
  EXPECT_EQ(SStyleSheetOptions::FromByte(0x81).Contains(ssImageBorder), true);
  // 0x81 has bits 0 and 7 set: ssTransition is the lowest member and ssImageBorder the highest,
  // with ssBackground among the clear bits between them.
  EXPECT_EQ(SStyleSheetOptions::FromByte(0x81).Contains(ssTransition), true);
  EXPECT_EQ(SStyleSheetOptions::FromByte(0x81).Contains(ssBackground), false);
  EXPECT_EQ(sizeof(SStyleSheetOptions), 1u);
  EXPECT_EQ(sizeof(SDayOfWeek), 1u);
  // Sun is bit 0 (0x01) and Sat bit 6 (0x40), together 0x41.
  EXPECT_EQ(SDayOfWeek({Sun, Sat}).Byte(), 0x41);
}

}  // namespace
