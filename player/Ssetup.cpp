#include "Ssetup.h"

#include "QVLB_Common.h"
#include "vcl/Registry.h"

bool Silent = true;
bool HideMouseCursor = true;

static const char* const kSection = "Settings";

void LoadSettings() {
  std::string key = ProgramKeyName();
  Silent = RegReadBool(kSection, "Silent", true, key);
  HideMouseCursor = RegReadBool(kSection, "HideMouseCursor", true, key);
}

static bool ReadOrDefault(const char* ident, bool def, const std::string& key) {
  try {
    return RegReadBool(kSection, ident, def, key);
  } catch (const vcl::ERegistryException&) {
    return def;
  }
}

void LoadSettingsTolerant() {
  std::string key = ProgramKeyName();
  Silent = ReadOrDefault("Silent", true, key);
  HideMouseCursor = ReadOrDefault("HideMouseCursor", true, key);
}

void SaveSettings() {
  std::string key = ProgramKeyName();
  RegWriteBool(kSection, "Silent", Silent, key);
  RegWriteBool(kSection, "HideMouseCursor", HideMouseCursor, key);
}
