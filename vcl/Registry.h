// Ini-style access to a key under HKEY_CURRENT_USER: sections are subkeys,
// values are strings.
#pragma once
#include <string>

#include "SysUtils.h"

namespace vcl {

class ERegistryException : public Exception { using Exception::Exception; };

class TRegIniFile {
 public:
  // Opens HKEY_CURRENT_USER\KeyName with full access, creating the key when
  // it is missing; raises ERegistryException when that fails.
  explicit TRegIniFile(const std::string& KeyName);
  ~TRegIniFile();
  TRegIniFile(const TRegIniFile&) = delete;
  TRegIniFile& operator=(const TRegIniFile&) = delete;

  // A missing section or value gives Default; a value of a non-string type
  // raises "Invalid data type for '<Ident>'".
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  // Creates the section when missing.
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

 private:
  void* FKey = nullptr;  // HKEY
};

// Reads a string value under HKEY_CURRENT_USER\Key without creating anything;
// answers false when the key or value is missing or not a string.
bool ReadUserRegString(const std::string& Key, const std::string& Ident, std::string& Value);

}  // namespace vcl
