// Redirects the test program's imports of one system function to a
// replacement for the life of the object, so that a test can count the calls
// the code under test makes (and the work they ask for) without touching it.
#pragma once
#include <windows.h>

namespace testsupport {

class TImportHook {
 public:
  // Dll as the import table names it ("gdi32.dll", case ignored).
  TImportHook(const char* Dll, const char* Function, void* Replacement);
  ~TImportHook();
  TImportHook(const TImportHook&) = delete;
  TImportHook& operator=(const TImportHook&) = delete;

  // The system's own function, for the replacement to call.
  template <typename F>
  F Original() const {
    return reinterpret_cast<F>(FOriginal);
  }
  // Import slots redirected (0 when the program does not import it).
  int Slots() const { return FCount; }

 private:
  static constexpr int MaxSlots = 8;
  void** FSlots[MaxSlots] = {};
  void* FSaved[MaxSlots] = {};
  int FCount = 0;
  void* FOriginal = nullptr;
};

}  // namespace testsupport
