// Date and time formatting with the run-time library's pattern letters, the
// names and formats coming from the system's regional settings.
#pragma once
#include <string>

#include "SysUtils.h"

namespace vcl {

// Names and formats in the library's own pattern letters (the system's time
// format uses other letters, so the time formats are built from its flags).
struct TFormatSettings {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "m/d/yyyy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "h:mm AMPM";
  std::string LongTimeFormat = "h:mm:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortMonthNames[12];
  std::string LongMonthNames[12];
  std::string ShortDayNames[7];  // [0] Sunday
  std::string LongDayNames[7];
};

// The user's regional settings, read once.
const TFormatSettings& FormatSettings();

// Letters are case-insensitive; a run of one letter is one specifier
// (c, d..dddddd, m..mmmm, yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt,
// am/pm, a/p, ampm, aaa, aaaa, e, g, / and :); quoted text is copied without
// its quotes, every other character as it stands. An empty pattern is "c".
std::string FormatDateTime(const std::string& Format, TDateTime DateTime);
std::string FormatDateTime(const std::string& Format, TDateTime DateTime, const TFormatSettings& Settings);

}  // namespace vcl
