/*
 * Stores settings as string values in subkeys of one current-user registry key, which stays open
 * for the object's life. Integers and booleans pass through the string methods as text, and each
 * access opens and closes its own section handle. ReadUserRegString works without the class, opens
 * its key for reading only, and reports failure by its result instead of an exception.
 */
#include "Registry.h"

#include <windows.h>

#include <vector>

namespace vcl {

TRegIniFile::TRegIniFile(const std::string& KeyName) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &k, nullptr) != ERROR_SUCCESS)
    throw ERegistryException("Failed to create key " + KeyName);
  FKey = k;
}

TRegIniFile::~TRegIniFile() {
  if (FKey) RegCloseKey(static_cast<HKEY>(FKey));
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  HKEY sub = nullptr;
  if (RegOpenKeyExA(static_cast<HKEY>(FKey), Section.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) return Default;
  std::string result = Default;
  DWORD type = 0, size = 0;
  // With no buffer the call yields just the type and the byte size, which sizes the buffer below.
  LONG rc = RegQueryValueExA(sub, Ident.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      // sub is a raw handle, so it has to be closed by hand before the throw.
      RegCloseKey(sub);
      throw ERegistryException("Invalid data type for '" + Ident + "'");
    }
    // Registry strings may be stored without a terminator; the extra zero byte ends them. Three
    // stored bytes "abc" get a buffer of four.
    std::vector<char> buf(size + 1, 0);
    DWORD got = size;
    if (RegQueryValueExA(sub, Ident.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) ==
        ERROR_SUCCESS)
      result.assign(buf.data());
  }
  RegCloseKey(sub);
  return result;
}

int32_t TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) {
  // Text that does not parse, such as "12ab", gives Default, but a value of a non-string type
  // still raises from ReadString.
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  // Any nonzero number counts as true, so "2" and "-1" do; the word "true" does not parse and
  // gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  HKEY sub = nullptr;
  if (RegCreateKeyExA(static_cast<HKEY>(FKey), Section.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &sub, nullptr) != ERROR_SUCCESS)
    throw ERegistryException("Failed to create key " + Section);
  // The size handed over for REG_SZ includes the terminating zero, hence the + 1.
  LONG rc = RegSetValueExA(sub, Ident.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                           static_cast<DWORD>(Value.size() + 1));
  // Closing before rc is checked releases the handle on the failure path too.
  RegCloseKey(sub);
  if (rc != ERROR_SUCCESS) throw ERegistryException("Failed to set data for '" + Ident + "'");
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

bool ReadUserRegString(const std::string& Key, const std::string& Ident, std::string& Value) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueExA(k, Ident.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  if (ok) {
    std::vector<char> buf(size + 1, 0);
    DWORD got = size;
    ok = RegQueryValueExA(k, Ident.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) ==
         ERROR_SUCCESS;
    // Value is assigned only on success, so the caller's earlier content survives a false result.
    if (ok) Value.assign(buf.data());
  }
  RegCloseKey(k);
  return ok;
}

}  // namespace vcl
