/*
 * Tests FormatDateTime in two ways. One table of patterns runs with invented names and separators
 * from FixedSettings, so its results do not depend on the machine. The other tests use the user's
 * regional settings and compare with the text Windows itself returns. For that comparison
 * Afternoon and SystemAfternoon must describe the same day and second; change one and the other
 * has to follow.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "vcl/DateTimeFormat.h"

using namespace vcl;

namespace {

// Names unlike any locale's, so each test shows which table a value came from.
TFormatSettings FixedSettings() {
  // The slash and colon in these formats stand for the separators above: yyyy/mm/dd comes out as
  // 2024-03-05 and hh:nn as 14.07.
  TFormatSettings f;
  f.DateSeparator = '-';
  f.TimeSeparator = '.';
  f.ShortDateFormat = "yyyy/mm/dd";
  f.LongDateFormat = "dddd d mmmm yyyy";
  f.ShortTimeFormat = "hh:nn";
  f.LongTimeFormat = "hh:nn:ss";
  f.TimeAMString = "vorm";
  f.TimePMString = "nachm";
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i) {
    f.ShortMonthNames[i] = std::string("s") + months[i];
    f.LongMonthNames[i] = std::string("L") + months[i] + "uary";
  }
  const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // The day tables start with Sunday at index 0, so a Tuesday takes index 2 and gives "sTue" or
  // "LTueday".
  for (int i = 0; i < 7; ++i) {
    f.ShortDayNames[i] = std::string("s") + days[i];
    f.LongDayNames[i] = std::string("L") + days[i] + "day";
  }
  return f;
}

// Tuesday 2024-03-05, 14:07:09.045.
TDateTime Afternoon() { return EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45); }
// The same day at 00:03:04.005.
TDateTime JustAfterMidnight() { return EncodeDate(2024, 3, 5) + EncodeTime(0, 3, 4, 5); }

// When is a plain function pointer, so a row can name a function or hold a lambda, as long as the
// lambda captures nothing.
struct Case {
  const char* Pattern;
  TDateTime (*When)();
  const char* Expected;
};

// Letter case in a pattern does not matter for the date parts. "c" joins the short date and the
// long time, but half a second after midnight, with hours, minutes and seconds all zero, it gives
// the date alone. An empty pattern acts like "c", an open quote runs to the end, and unknown
// characters are copied.
const Case Cases[] = {
    {"d", Afternoon, "5"},
    {"dd", Afternoon, "05"},
    {"ddd", Afternoon, "sTue"},
    {"dddd", Afternoon, "LTueday"},
    {"ddddd", Afternoon, "2024-03-05"},
    {"dddddd", Afternoon, "LTueday 5 LMaruary 2024"},
    {"DD.MM.YYYY", Afternoon, "05.03.2024"},
    {"m", Afternoon, "3"},
    {"mm", Afternoon, "03"},
    {"mmm", Afternoon, "sMar"},
    {"mmmm", Afternoon, "LMaruary"},
    {"yy", Afternoon, "24"},
    {"y", Afternoon, "24"},
    {"yyy", Afternoon, "2024"},
    {"yyyy", Afternoon, "2024"},
    {"h", Afternoon, "14"},
    {"hh", JustAfterMidnight, "00"},
    {"n", Afternoon, "7"},
    {"nn", Afternoon, "07"},
    {"s", Afternoon, "9"},
    {"ss", Afternoon, "09"},
    {"z", Afternoon, "45"},
    {"zzz", Afternoon, "045"},
    {"hh:mm", Afternoon, "14.07"},   // minutes right after an hour
    {"h mm", Afternoon, "14 07"},
    {"mm hh", Afternoon, "03 14"},   // before the hour it is the month
    {"t", Afternoon, "14.07"},
    {"tt", Afternoon, "14.07.09"},
    {"h am/pm", Afternoon, "2 pm"},
    {"h AM/PM", JustAfterMidnight, "12 AM"},
    {"hh a/p", Afternoon, "02 p"},
    {"h A/P", JustAfterMidnight, "12 A"},
    {"h ampm", Afternoon, "2 nachm"},
    {"h ampm", JustAfterMidnight, "12 vorm"},
    {"h 'am/pm'", Afternoon, "14 am/pm"},  // quoted: no 12-hour clock
    {"aaa aaaa", Afternoon, "sTue LTueday"},
    {"a", Afternoon, "a"},
    {"d/m/yy", Afternoon, "5-3-24"},
    {"'dd' \"mm\" dd", Afternoon, "dd mm 05"},
    {"'open", Afternoon, "open"},
    {"x#", Afternoon, "x#"},
    {"c", Afternoon, "2024-03-05 14.07.09"},
    {"c", []() { return EncodeDate(2024, 3, 5) + EncodeTime(0, 0, 0, 500); }, "2024-03-05"},
    {"", Afternoon, "2024-03-05 14.07.09"},
};

TEST(FormatDateTime, EachSpecifierWithFixedNames) {
  TFormatSettings f = FixedSettings();
  for (const Case& c : Cases) EXPECT_EQ(FormatDateTime(c.Pattern, c.When(), f), c.Expected) << "pattern " << c.Pattern;
}

TEST(FormatDateTime, TwelveHourClockNeedsTheMarkerLaterInThePattern) {
  TFormatSettings f = FixedSettings();
  // The marker before the hour does not turn the hour to the 12-hour clock.
  EXPECT_EQ(FormatDateTime("am/pm h", Afternoon(), f), "pm 14");
  // The next hour specifier ends the look-ahead for the first one.
  EXPECT_EQ(FormatDateTime("h h am/pm", Afternoon(), f), "14 2 pm");
}

TEST(FormatDateTime, NestedFormatsDoNotRecurseForever) {
  TFormatSettings f = FixedSettings();
  f.ShortDateFormat = "c";  // a damaged setting that names itself
  f.LongTimeFormat = "c";
  // Only the return without an exception is checked, not the text. Endless recursion would
  // overflow the stack and end the whole test run.
  EXPECT_NO_THROW(FormatDateTime("c", Afternoon(), f));
}

// 2024-03-05 14:07:09, a Tuesday, as the system takes it.
SYSTEMTIME SystemAfternoon() {
  SYSTEMTIME st{};
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 5;
  // SYSTEMTIME counts weekdays from Sunday as 0, so Tuesday is 2.
  st.wDayOfWeek = 2;
  st.wHour = 14;
  st.wMinute = 7;
  st.wSecond = 9;
  return st;
}

// Gives the system's own text for the same day. A failed call returns a marker instead of an
// unfilled buffer, so a caller can tell the two apart.
std::string SystemDate(DWORD flags, const char* pattern = nullptr) {
  SYSTEMTIME st = SystemAfternoon();
  char buf[128];
  if (GetDateFormatA(LOCALE_USER_DEFAULT, flags, &st, pattern, buf, sizeof buf) == 0) return "(failed)";
  return buf;
}

TEST(FormatDateTime, RegionalSettingsMatchTheSystemsOwnFormatting) {
  TDateTime dt = Afternoon();
  EXPECT_EQ(FormatDateTime("ddddd", dt), SystemDate(DATE_SHORTDATE));
  EXPECT_EQ(FormatDateTime("dddddd", dt), SystemDate(DATE_LONGDATE));

  SYSTEMTIME st = SystemAfternoon();
  char buf[128];
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, sizeof buf);
  EXPECT_EQ(FormatDateTime("tt", dt), buf);

  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME3, buf, sizeof buf);
  EXPECT_EQ(FormatDateTime("mmmm", dt), buf);
  // The system numbers its day names from Monday as 1, while the format tables start with Sunday
  // as 0. Tuesday checks the shift between them, and Sunday, number 7 here, checks the wrap at the
  // end.
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME2, buf, sizeof buf);  // Tuesday
  EXPECT_EQ(FormatDateTime("dddd", dt), buf);
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME7, buf, sizeof buf);  // Sunday
  EXPECT_EQ(FormatDateTime("ddd", EncodeDate(2024, 3, 3)), buf);
}

TEST(FormatDateTime, EraPartsComeFromTheSystemCalendar) {
  TDateTime dt = Afternoon();
  std::string era = SystemDate(DATE_USE_ALT_CALENDAR, "gg");
  // Stops here if the system call failed, since comparing with the marker would prove nothing.
  ASSERT_NE(era, "(failed)");
  EXPECT_EQ(FormatDateTime("g", dt), era);
  // Windows date functions work with years from 1601 on. The year 1200 below fails there, so both
  // era parts are empty and only the literal bar is left.
  EXPECT_EQ(FormatDateTime("eeee", dt), "2024");
  // A year the system calendar cannot hold gives no era text, and no crash.
  EXPECT_EQ(FormatDateTime("g|e", EncodeDate(1200, 1, 1)), "|");
}

}  // namespace
