/*
 * Swaps function pointers in the import table of the running executable, found by walking its PE
 * headers in memory, and puts them back on destruction. Only the executable's own imports are
 * touched; calls made from other modules, or through GetProcAddress, still reach the system
 * function.
 */
#include "ImportHook.h"

#include <cstring>

namespace testsupport {

namespace {

void WriteSlot(void** slot, void* value) {
  // The page holding the slot may be read-only, so it is made writable for the store and then
  // given its former protection again.
  DWORD old;
  VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof(void*), old, &old);
}

}  // namespace

TImportHook::TImportHook(const char* Dll, const char* Function, void* Replacement) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return;
  // A static program may import one library through several descriptors.
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), Dll) != 0) continue;
    // The loader overwrites the FirstThunk table with addresses, while the other table still holds
    // the names; the two run in parallel, so entry n of one names slot n of the other.
    const DWORD nameTable = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + nameTable);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal carries no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), Function) != 0 || FCount == MaxSlots) continue;
      void** slot = reinterpret_cast<void**>(&slots->u1.Function);
      // Both saves must come before WriteSlot, which replaces the slot's content.
      if (!FOriginal) FOriginal = *slot;
      FSaved[FCount] = *slot;
      FSlots[FCount++] = slot;
      WriteSlot(slot, Replacement);
    }
  }
}

TImportHook::~TImportHook() {
  for (int i = 0; i < FCount; ++i) WriteSlot(FSlots[i], FSaved[i]);
}

}  // namespace testsupport
