/*
 * Saves one registry value of the current user on construction and restores its type and bytes on
 * destruction, or deletes it if there was none. When the key cannot be opened FKey stays null, and
 * Set, Remove and the destructor do nothing.
 */
#include "PasswordSetting.h"

namespace {
const char kValue[] = "ScreenSaveUsePassword";
}

ScreenSavePasswordSetting::ScreenSavePasswordSetting() {
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &FKey,
                      nullptr) != ERROR_SUCCESS) {
    FKey = nullptr;
    return;
  }
  FSaved.resize(256);
  DWORD size = static_cast<DWORD>(FSaved.size());
  FHadValue = RegQueryValueExA(FKey, kValue, nullptr, &FType, FSaved.data(), &size) == ERROR_SUCCESS;
  // Cut to the size the query reported, so the destructor writes back just those bytes.
  FSaved.resize(FHadValue ? size : 0);
}

ScreenSavePasswordSetting::~ScreenSavePasswordSetting() {
  if (!FKey) return;
  if (FHadValue)
    RegSetValueExA(FKey, kValue, 0, FType, FSaved.data(), static_cast<DWORD>(FSaved.size()));
  else
    RegDeleteValueA(FKey, kValue);
  RegCloseKey(FKey);
}

void ScreenSavePasswordSetting::Set(DWORD Value) {
  if (FKey) RegSetValueExA(FKey, kValue, 0, REG_DWORD, reinterpret_cast<BYTE*>(&Value), sizeof Value);
}

void ScreenSavePasswordSetting::Remove() {
  if (FKey) RegDeleteValueA(FKey, kValue);
}
