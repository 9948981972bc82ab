/*
 * Supplies the small run-time functions: text, integer parsing, path splitting, file queries,
 * command-line arguments and date arithmetic on day counts. TryStrToInt and TryEncodeDate do the
 * checking and answer false, while StrToInt and EncodeDate build on them and throw. The path
 * functions share LastDelim, and both command-line functions split the line afresh on each call.
 * The one variable kept between calls is gClock, which Date and Time reach through Now.
 */
#include "SysUtils.h"
#include <windows.h>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace vcl {

void Abort() { throw EAbort(); }

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  // The measuring call uses up ap, so the writing call needs its own copy.
  va_copy(ap2, ap);
  int n = vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    // vsnprintf also writes a terminating zero; the room for it is cut off again afterwards. An
    // empty or failed result skips this and returns an empty string.
    out.resize(static_cast<size_t>(n) + 1);
    vsnprintf(&out[0], out.size(), fmt, ap2);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  return out;
}

// ANSI case mapping of the run-time library: only 'a'..'z' and 'A'..'Z'.
std::string LowerCase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

std::string UpperCase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

// Strips control characters as well as blanks. The unsigned casts matter: with a signed char,
// letters above 127 would compare as negative and be trimmed too.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool SameText(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string IntToHex(uint64_t v, int digits) {
  char buf[32];
  // digits is a minimum width: 0xAB with 4 gives "00AB", and longer values are not cut.
  snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

bool TryStrToInt(const std::string& s, int32_t& out) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  bool hex = false;
  if (i < n && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A bare sign or prefix, such as "-" or "$", has no digits and is rejected.
  if (i >= n) return false;
  uint64_t v = 0;
  for (; i < n; ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Checking after each digit keeps v within 32 bits, so the next multiplication cannot overflow
    // the 64-bit value however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    // Hex literals may fill all 32 bits.
    int32_t r = static_cast<int32_t>(static_cast<uint32_t>(v));
    // The bits are taken as signed, so "$FFFFFFFF" gives -1, and "-$10" gives -16.
    out = neg ? -r : r;
    return true;
  }
  // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not. out
  // stays untouched on failure.
  if (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull) return false;
  // Negated in 64 bits, because 2147483648 itself does not fit an int32_t.
  out = neg ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(const std::string& s) {
  int32_t v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

int32_t StrToIntDef(const std::string& s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

static bool IsDelim(char c) { return c == '\\' || c == ':' || c == '/'; }

static size_t LastDelim(const std::string& name) {
  for (size_t i = name.size(); i > 0; --i)
    if (IsDelim(name[i - 1])) return i;  // index just after the delimiter
  return 0;
}

std::string ExtractFilePath(const std::string& name) { return name.substr(0, LastDelim(name)); }
std::string ExtractFileName(const std::string& name) { return name.substr(LastDelim(name)); }

std::string ExtractFileExt(const std::string& name) {
  size_t start = LastDelim(name);
  size_t dot = name.rfind('.');
  // A dot before the last delimiter belongs to a directory: "C:\a.b\file" has no extension.
  if (dot == std::string::npos || dot < start) return "";
  return name.substr(dot);
}

std::string ExtractFileDir(const std::string& name) {
  size_t p = LastDelim(name);
  // Drops the delimiter except at a root. "C:\dir\f" gives "C:\dir", but "C:\f" keeps "C:\", since
  // "C:" alone means the current directory of that drive; a lone leading "\" stays too.
  if (p > 1 && (name[p - 1] == '\\' || name[p - 1] == '/') && name[p - 2] != ':') --p;
  return name.substr(0, p);
}

std::string ChangeFileExt(const std::string& name, const std::string& ext) {
  size_t start = LastDelim(name);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) return name + ext;
  return name.substr(0, dot) + ext;
}

std::string IncludeTrailingBackslash(const std::string& s) {
  if (!s.empty() && s.back() == '\\') return s;
  return s + "\\";
}

std::string ExcludeTrailingBackslash(const std::string& s) {
  if (!s.empty() && s.back() == '\\') return s.substr(0, s.size() - 1);
  return s;
}

bool FileExists(const std::string& name) {
  DWORD a = GetFileAttributesA(name.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& name) {
  DWORD a = GetFileAttributesA(name.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::string& dir) {
  std::string d = ExcludeTrailingBackslash(dir);
  if (d.empty() || DirectoryExists(d)) return true;
  std::string parent = ExtractFileDir(d);
  // Parents are made first, by recursion. It ends at an existing directory, at a relative name
  // with no parent, or where the parent equals the name itself, as with "C:".
  if (!parent.empty() && parent != d && !ForceDirectories(parent)) return false;
  // The second test accepts a directory that someone else created in the meantime.
  return CreateDirectoryA(d.c_str(), nullptr) != 0 || DirectoryExists(d);
}

std::string GetCurrentDir() {
  char buf[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  // When the buffer is too small, the call returns the size needed instead of a length, so a large
  // n also gives an empty string.
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

bool SetCurrentDir(const std::string& dir) { return SetCurrentDirectoryA(dir.c_str()) != 0; }

int64_t FileSizeOf(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &d)) return -1;
  // Joins the two 32-bit halves, so files of 4 GB and more keep their true size.
  return (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

static std::vector<std::string> SplitCommandLine() {
  std::vector<std::string> args;
  const char* p = GetCommandLineA();
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string a;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      // Quotes toggle the mode and are dropped, wherever they stand: "a b"c becomes the one
      // argument a bc, and "" gives an empty one. Backslashes have no special meaning.
      if (*p == '"') quoted = !quoted;
      else a += *p;
      ++p;
    }
    args.push_back(a);
  }
  return args;
}

std::string ParamStr(int index) {
  if (index == 0) {
    char buf[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    return std::string(buf, n);
  }
  auto args = SplitCommandLine();
  return index > 0 && static_cast<size_t>(index) < args.size() ? args[static_cast<size_t>(index)] : std::string();
}

int ParamCount() {
  auto args = SplitCommandLine();
  // The first piece is the program itself and is not counted.
  return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}

bool IsLeapYear(int y) { return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0); }

static const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                      {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
  if (y < 1 || y > 9999 || m < 1 || m > 12) return false;
  const int* md = kMonthDays[IsLeapYear(y)];
  if (d < 1 || d > md[m - 1]) return false;
  // Turns d into the day of the year.
  for (int i = 0; i < m - 1; ++i) d += md[i];
  int yy = y - 1;
  // Counts the days of the full years before, with their leap days, then moves day 0 to
  // 1899-12-30. For 1900-01-01, yy is 1899: 693135 + 474 - 18 + 4 + 1 - 693594 = 2.
  out = static_cast<double>(yy * 365 + yy / 4 - yy / 100 + yy / 400 + d - 693594);
  return true;
}

TDateTime EncodeDate(int y, int m, int d) {
  TDateTime r;
  if (!TryEncodeDate(y, m, d, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int h, int mi, int s, int ms) {
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
    throw EConvertError("Invalid argument to time encode");
  return (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  // Days since 0001-01-01 (day 1); floor so that times before 1899-12-30 work.
  long long t = static_cast<long long>(std::floor(dt)) + 693594;
  if (t <= 0) {
    year = month = day = 0;
    return;
  }
  // From here t counts from zero, so the divisions below split it into whole cycles of 400, 100, 4
  // and 1 years.
  --t;
  long long y = 1;
  long long n400 = t / 146097;
  t %= 146097;
  y += n400 * 400;
  long long n100 = t / 36524;
  t %= 36524;
  // The last day of a 400-year cycle would land in a fifth century. For 2000-12-31 the remainder
  // is 146096 = 4 * 36524, so it goes back to the fourth century as day 36524.
  if (n100 == 4) {
    n100 = 3;
    t += 36524;
  }
  y += n100 * 100;
  long long n4 = t / 1461;
  t %= 1461;
  y += n4 * 4;
  long long n1 = t / 365;
  t %= 365;
  // The same correction for December 31 of a leap year, day 365 counted from zero.
  if (n1 == 4) {
    n1 = 3;
    t += 365;
  }
  y += n1;
  const int* md = kMonthDays[IsLeapYear(static_cast<int>(y))];
  int m = 0;
  while (m < 11 && t >= md[m]) t -= md[m++];
  year = static_cast<int>(y);
  month = m + 1;
  day = static_cast<int>(t) + 1;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  // The time of day is the distance from the whole number, also below zero: -1.25 gives 06:00.
  double frac = std::fabs(dt - std::trunc(dt));
  long long ms = static_cast<long long>(std::llround(frac * 86400000.0));
  // Rounding can reach a full day just before midnight; the cap keeps the hour at 23.
  if (ms >= 86400000) ms = 86399999;
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime dt) {
  long long d = static_cast<long long>(std::floor(dt));
  // 1899-12-30 was a Saturday (7).
  long long r = ((d - 1) % 7 + 7) % 7;
  // C++ remainders can be negative, so 7 is added before the second one: day 0 goes from -1 to 6
  // and comes out as 7.
  return static_cast<int>(r) + 1;
}

TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }
TDateTime TimeOf(TDateTime dt) { return std::fabs(dt - std::trunc(dt)); }

TDateTime SystemNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  // Date and time come from one reading of the clock, so midnight cannot fall between them.
  return EncodeDate(st.wYear, st.wMonth, st.wDay) + EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

static TClockFunc gClock = nullptr;
void SetClock(TClockFunc clock) { gClock = clock; }
TDateTime Now() { return gClock ? gClock() : SystemNow(); }
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

}  // namespace vcl
