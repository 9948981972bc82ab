// Exceptions, ANSI string helpers, file names and date-times of the run-time
// library. Text is 8-bit ANSI throughout: std::string.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vcl {

using AnsiString = std::string;

// Library and platform failures travel as exceptions carrying a message.
class Exception : public std::exception {
 public:
  explicit Exception(std::string msg) : Message(std::move(msg)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};
class EConvertError : public Exception { using Exception::Exception; };
class EReadError : public Exception { using Exception::Exception; };
class EWriteError : public Exception { using Exception::Exception; };
class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EOutOfResources : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EOSError : public Exception { using Exception::Exception; };
// The silent exception: unwinds without any message reaching the user.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};
[[noreturn]] void Abort();

// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string LowerCase(const std::string& s);
std::string UpperCase(const std::string& s);
std::string Trim(const std::string& s);
bool SameText(const std::string& a, const std::string& b);

std::string IntToStr(int64_t v);
std::string IntToHex(uint64_t v, int digits);
// Decimal with optional sign and surrounding blanks, or '$'/'0x' hex; anything
// else raises EConvertError ("'abc' is not a valid integer value").
int32_t StrToInt(const std::string& s);
int32_t StrToIntDef(const std::string& s, int32_t def);
bool TryStrToInt(const std::string& s, int32_t& out);

// File names split at the last '\' or ':' (and '/', which Windows also takes).
std::string ExtractFilePath(const std::string& name);  // keeps the delimiter
std::string ExtractFileName(const std::string& name);
std::string ExtractFileExt(const std::string& name);   // with the dot
std::string ExtractFileDir(const std::string& name);   // without trailing '\'
std::string ChangeFileExt(const std::string& name, const std::string& ext);
std::string IncludeTrailingBackslash(const std::string& s);
std::string ExcludeTrailingBackslash(const std::string& s);

bool FileExists(const std::string& name);
bool DirectoryExists(const std::string& name);
bool ForceDirectories(const std::string& dir);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& dir);
int64_t FileSizeOf(const std::string& name);  // -1 when missing
std::string ParamStr(int index);              // 0 = the executable's path
int ParamCount();

// Date-times: days since 1899-12-30, fraction = time of day.
using TDateTime = double;
TDateTime EncodeDate(int year, int month, int day);  // raises EConvertError
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
bool IsLeapYear(int year);

// The clock that Now/Date/Time read. Tests replace it to fix "now".
using TClockFunc = TDateTime (*)();
TDateTime SystemNow();
void SetClock(TClockFunc clock);  // nullptr restores the system clock
TDateTime Now();
TDateTime Date();
TDateTime Time();

}  // namespace vcl
