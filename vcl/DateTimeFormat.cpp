/*
 * Turns a date-time into text by walking a pattern whose letters stand for date and time parts.
 * The regional settings are read once into a shared TFormatSettings, which serves callers that
 * pass none of their own. Each formatting call makes a short-lived writer that splits the value
 * into parts up front, then appends to one output string as it scans. Letters that stand for whole
 * formats make the scan call itself on a pattern held in the settings.
 */
#include "DateTimeFormat.h"

#include <windows.h>

#include <cctype>
#include <cstring>

namespace vcl {

namespace {

std::string LocaleStr(LCTYPE type, const char* def) {
  char buf[256];
  int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof buf);
  // The returned length counts the terminating null, so 0 is a failed call and 1 is an empty
  // setting; both give def. A length of 3 gives a two-character string.
  return n > 1 ? std::string(buf, n - 1) : std::string(def);
}

int LocaleInt(LCTYPE type, int def) {
  std::string s = LocaleStr(type, "");
  int v;
  return TryStrToInt(s, v) ? v : def;
}

TFormatSettings ReadFormatSettings() {
  TFormatSettings f;
  std::string s = LocaleStr(LOCALE_SDATE, "/");
  f.DateSeparator = s.empty() ? '/' : s[0];
  s = LocaleStr(LOCALE_STIME, ":");
  f.TimeSeparator = s.empty() ? ':' : s[0];
  // The system's date patterns use the same letters for day, month and year.
  f.ShortDateFormat = LocaleStr(LOCALE_SSHORTDATE, "m/d/yy");
  f.LongDateFormat = LocaleStr(LOCALE_SLONGDATE, "mmmm d, yyyy");
  f.TimeAMString = LocaleStr(LOCALE_S1159, "am");
  f.TimePMString = LocaleStr(LOCALE_S2359, "pm");
  std::string hour = LocaleInt(LOCALE_ITLZERO, 0) == 0 ? "h" : "hh";
  std::string prefix, postfix;
  // A flag of 0 means a 12-hour clock, which needs an AM/PM mark; the second flag puts it after or
  // before the time. With both 0 and no leading zero the short format is "h:mm AMPM".
  if (LocaleInt(LOCALE_ITIME, 0) == 0) {
    if (LocaleInt(LOCALE_ITIMEMARKPOSN, 0) == 0)
      postfix = " AMPM";
    else
      prefix = "AMPM ";
  }
  f.ShortTimeFormat = prefix + hour + ":mm" + postfix;
  f.LongTimeFormat = prefix + hour + ":mm:ss" + postfix;
  for (int i = 0; i < 12; ++i) {
    f.ShortMonthNames[i] = LocaleStr(LOCALE_SABBREVMONTHNAME1 + i, "");
    f.LongMonthNames[i] = LocaleStr(LOCALE_SMONTHNAME1 + i, "");
  }
  // The system counts weekdays from Monday.
  for (int i = 0; i < 7; ++i) {
    // Sunday, i = 0, maps to 6, the last of the system's names, and Monday, i = 1, maps to 0.
    int sys = (i + 6) % 7;
    f.ShortDayNames[i] = LocaleStr(LOCALE_SABBREVDAYNAME1 + sys, "");
    f.LongDayNames[i] = LocaleStr(LOCALE_SDAYNAME1 + sys, "");
  }
  return f;
}

// The era parts come from the system's calendar; years before 1601 have no
// system time and give nothing.
std::string SystemDatePart(const char* pattern, int year, int month, int day) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  char buf[128];
  if (year < 1601 || GetDateFormatA(LOCALE_USER_DEFAULT, DATE_USE_ALT_CALENDAR, &st, pattern, buf, sizeof buf) == 0)
    return {};
  return buf;
}

// what must be given in capitals, since only the character from s is converted.
bool StartsWithNoCase(const std::string& s, size_t at, const char* what) {
  size_t n = std::strlen(what);
  if (at + n > s.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(s[at + i])) != what[i]) return false;
  return true;
}

// Holds one value's parts for one formatting call. F is a reference, so the settings must outlive
// the writer. WeekDay counts from 1 for Sunday, hence the WeekDay - 1 in the name lookups.
class TDateTimeWriter {
 public:
  TDateTimeWriter(TDateTime dt, const TFormatSettings& f) : F(f) {
    DecodeDate(dt, Year, Month, Day);
    DecodeTime(dt, Hour, Min, Sec, MSec);
    WeekDay = DayOfWeek(dt);
  }
  std::string Out;
  // Locale formats never name themselves, but a nesting limit keeps a
  // pattern from expanding without end.
  void Append(const std::string& fmt, int level);

 private:
  void Number(int v, int digits) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < digits) Out.append(digits - s.size(), '0');
    Out += s;
  }
  bool TwelveHourFollows(const std::string& fmt, size_t from) const;

  const TFormatSettings& F;
  int Year, Month, Day, Hour, Min, Sec, MSec, WeekDay;
};

// Scans ahead from the end of an hour run for a mark that makes the hour 12-hour. The first
// unquoted a decides, and another h ends the search, so an hour doesn't pick up the mark of a
// later one.
bool TDateTimeWriter::TwelveHourFollows(const std::string& fmt, size_t p) const {
  bool quoted = false;
  for (; p < fmt.size(); ++p) {
    char c = fmt[p];
    if (c == '\'' || c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == 'a' || c == 'A')) {
      return StartsWithNoCase(fmt, p, "AM/PM") || StartsWithNoCase(fmt, p, "A/P") ||
             StartsWithNoCase(fmt, p, "AMPM");
    } else if (!quoted && (c == 'h' || c == 'H')) {
      return false;
    }
  }
  return false;
}

void TDateTimeWriter::Append(const std::string& fmt, int level) {
  // The caller's pattern is level 0 and a format it names is level 1; anything named from there
  // adds nothing.
  if (level >= 2) return;
  char last = ' ';
  size_t p = 0;
  while (p < fmt.size()) {
    char c = fmt[p];
    char token = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (token >= 'A' && token <= 'Z') {
      // An m after an hour means minutes. last changes only on letters, so in "h:mm" the colon
      // leaves it at H, and once the minutes set it to N a later m is the month again.
      if (token == 'M' && last == 'H') token = 'N';
      last = token;
    }
    size_t start = p++;
    auto runLength = [&] {
      while (p < fmt.size() && std::toupper(static_cast<unsigned char>(fmt[p])) ==
                                   std::toupper(static_cast<unsigned char>(c)))
        ++p;
      return static_cast<int>(p - start);
    };
    switch (token) {
      case 'C':
        runLength();
        Append(F.ShortDateFormat, level + 1);
        // Exactly midnight shows the date alone. Milliseconds don't count, so half a second past
        // midnight does too.
        if (Hour != 0 || Min != 0 || Sec != 0) {
          Out += ' ';
          Append(F.LongTimeFormat, level + 1);
        }
        break;
      case 'D': {
        int n = runLength();
        if (n <= 2) Number(Day, n);
        else if (n == 3) Out += F.ShortDayNames[WeekDay - 1];
        else if (n == 4) Out += F.LongDayNames[WeekDay - 1];
        else if (n == 5) Append(F.ShortDateFormat, level + 1);
        else Append(F.LongDateFormat, level + 1);
        break;
      }
      case 'M': {
        int n = runLength();
        if (n <= 2) Number(Month, n);
        else if (n == 3) Out += F.ShortMonthNames[Month - 1];
        else Out += F.LongMonthNames[Month - 1];
        break;
      }
      case 'Y': {
        int n = runLength();
        if (n <= 2) Number(Year % 100, 2);
        else Number(Year, 4);
        break;
      }
      case 'H': {
        int n = runLength();
        int h = Hour;
        if (TwelveHourFollows(fmt, p)) {
          // With a mark ahead, hour 0 becomes 12 and 15 becomes 3, while 12 stays as it is.
          if (h == 0) h = 12;
          else if (h > 12) h -= 12;
        }
        Number(h, n > 2 ? 2 : n);
        break;
      }
      case 'N': {
        int n = runLength();
        Number(Min, n > 2 ? 2 : n);
        break;
      }
      case 'S': {
        int n = runLength();
        Number(Sec, n > 2 ? 2 : n);
        break;
      }
      case 'Z': {
        int n = runLength();
        Number(MSec, n > 3 ? 3 : n);
        break;
      }
      case 'T': {
        int n = runLength();
        Append(n == 1 ? F.ShortTimeFormat : F.LongTimeFormat, level + 1);
        break;
      }
      case 'A':
        if (StartsWithNoCase(fmt, start, "AM/PM")) {
          // The mark is copied from the pattern, so its case is kept: "am/pm" at 15:00 takes the
          // two characters from start + 3, "pm".
          Out.append(fmt, Hour >= 12 ? start + 3 : start, 2);
          p = start + 5;
        } else if (StartsWithNoCase(fmt, start, "A/P")) {
          Out += fmt[Hour >= 12 ? start + 2 : start];
          p = start + 3;
        } else if (StartsWithNoCase(fmt, start, "AMPM")) {
          Out += Hour >= 12 ? F.TimePMString : F.TimeAMString;
          p = start + 4;
        } else if (StartsWithNoCase(fmt, start, "AAAA")) {
          // AAAA is tried before AAA, which would match its first three letters and leave the
          // fourth to be read alone.
          Out += F.LongDayNames[WeekDay - 1];
          p = start + 4;
        } else if (StartsWithNoCase(fmt, start, "AAA")) {
          Out += F.ShortDayNames[WeekDay - 1];
          p = start + 3;
        } else {
          Out += c;
        }
        break;
      case 'E': {
        int n = runLength();
        std::string y = SystemDatePart(n <= 2 ? "yy" : "yyyy", Year, Month, Day);
        if (n == 1 && !y.empty() && y[0] == '0') y.erase(0, 1);
        Out += y;
        break;
      }
      case 'G':
        runLength();
        Out += SystemDatePart("gg", Year, Month, Day);
        break;
      case '/':
        Out += F.DateSeparator;
        break;
      case ':':
        Out += F.TimeSeparator;
        break;
      case '\'':
      case '"': {
        // Only the same kind of quote closes the text, so the other kind can stand inside it.
        // Without a closing quote the rest of the pattern is copied.
        size_t close = fmt.find(c, p);
        size_t end = close == std::string::npos ? fmt.size() : close;
        Out.append(fmt, p, end - p);
        p = close == std::string::npos ? end : close + 1;
        break;
      }
      default:
        Out += c;
    }
  }
}

}  // namespace

const TFormatSettings& FormatSettings() {
  static const TFormatSettings settings = ReadFormatSettings();
  return settings;
}

std::string FormatDateTime(const std::string& Format, TDateTime DateTime, const TFormatSettings& Settings) {
  TDateTimeWriter w(DateTime, Settings);
  w.Append(Format.empty() ? std::string("c") : Format, 0);
  return w.Out;
}

std::string FormatDateTime(const std::string& Format, TDateTime DateTime) {
  return FormatDateTime(Format, DateTime, FormatSettings());
}

}  // namespace vcl
