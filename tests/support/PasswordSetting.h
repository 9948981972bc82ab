// The screen-saver password switch of the current user, set for the time of
// a test and put back as it was afterwards.
#pragma once
#include <windows.h>

#include <vector>

class ScreenSavePasswordSetting {
 public:
  ScreenSavePasswordSetting();
  ~ScreenSavePasswordSetting();
  ScreenSavePasswordSetting(const ScreenSavePasswordSetting&) = delete;
  ScreenSavePasswordSetting& operator=(const ScreenSavePasswordSetting&) = delete;

  bool Opened() const { return FKey != nullptr; }
  void Set(DWORD Value);
  void Remove();

 private:
  HKEY FKey = nullptr;
  bool FHadValue = false;
  DWORD FType = 0;
  std::vector<BYTE> FSaved;
};
