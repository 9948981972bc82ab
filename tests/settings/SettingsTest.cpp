/*
 * Checks how settings are stored in and read from the per-user registry, and how the key name is
 * derived from the executable name. RegistryTest wipes its keys before and after each test and
 * offers helpers that plant strings or DWORDs. The later tests go through the globals Silent and
 * HideMouseCursor, which LoadSettings, LoadSettingsTolerant and SaveSettings share.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "player/QVLB_Common.h"
#include "player/Ssetup.h"
#include "vcl/Registry.h"

using namespace vcl;

namespace {

// A fresh per-user key for each test, removed afterwards.
class RegistryTest : public testing::Test {
 protected:
  void SetUp() override { Wipe(); }
  void TearDown() override { Wipe(); }
  // Clears both the private test key and the key named after the running program, which the load
  // and save functions use. Results are ignored because the keys may well not exist.
  void Wipe() {
    RegDeleteTreeA(HKEY_CURRENT_USER, Key().c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, ProgramKeyName().c_str());
  }
  static std::string Key() { return "QVLBTestKey"; }
  static void PutString(const std::string& key, const char* ident, const char* value) {
    TRegIniFile(key).WriteString("Settings", ident, value);
  }
  // Writes through the raw API to get a value that is not a string, which the settings reader
  // rejects.
  static void PutDword(const std::string& key, const char* ident, DWORD v) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (key + "\\Settings").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, ident, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(k);
  }
  static bool KeyExists(const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
};

}  // namespace

TEST_F(RegistryTest, ValuesReadAsIntegersWithDefaults) {
  struct {
    const char* stored;  // nullptr: missing
    bool def;
    bool expected;
  } cases[] = {{nullptr, true, true}, {nullptr, false, false}, {"1", false, true}, {"0", true, false},
               {"2", false, true},    {"-1", false, true},     {"abc", true, true}, {"abc", false, false},
               {"", true, true},      {"$10", false, true}};
  for (auto& c : cases) {
    // Without this the value of the preceding row would still be there when a row tests a missing
    // one.
    Wipe();
    if (c.stored) PutString(Key(), "Silent", c.stored);
    EXPECT_EQ(RegReadBool("Settings", "Silent", c.def, Key()), c.expected) << (c.stored ? c.stored : "(missing)");
  }
}

TEST_F(RegistryTest, ReadingCreatesTheKeyButNotTheSection) {
  ASSERT_FALSE(KeyExists(Key()));
  EXPECT_TRUE(RegReadBool("Settings", "Silent", true, Key()));
  EXPECT_TRUE(KeyExists(Key()));
  EXPECT_FALSE(KeyExists(Key() + "\\Settings"));
}

TEST_F(RegistryTest, WriteStoresOneOrZero) {
  RegWriteBool("Settings", "Silent", true, Key());
  RegWriteBool("Settings", "HideMouseCursor", false, Key());
  std::string v;
  ASSERT_TRUE(ReadUserRegString(Key() + "\\Settings", "Silent", v));
  EXPECT_EQ(v, "1");
  ASSERT_TRUE(ReadUserRegString(Key() + "\\Settings", "HideMouseCursor", v));
  EXPECT_EQ(v, "0");
}

TEST_F(RegistryTest, EmptyKeyNameUsesTheFallbackKey) {
  // The fixture does not name this key, so the test clears it itself, before and after.
  RegDeleteTreeA(HKEY_CURRENT_USER, DefaultKeyName);
  RegWriteBool("Settings", "Silent", false, "");
  EXPECT_TRUE(KeyExists(std::string(DefaultKeyName) + "\\Settings"));
  RegDeleteTreeA(HKEY_CURRENT_USER, DefaultKeyName);
}

TEST(KeyName, IsTheExecutableNameLessFourCharacters) {
  // The last four characters are dropped whatever they are: 11 characters become 7.
  EXPECT_EQ(KeyNameFromExe("C:\\x\\Holiday.scr"), "Holiday");
  EXPECT_EQ(KeyNameFromExe("C:\\x\\a.scr"), "a");
  EXPECT_EQ(KeyNameFromExe("C:\\x\\.scr"), "");  // leaves nothing: the fallback key is used
  EXPECT_EQ(KeyNameFromExe("abc"), "abc");       // shorter than four stays whole
  // Ties the test to its executable name: renaming the program breaks this line.
  EXPECT_EQ(ProgramKeyName(), "settings_test");
}

TEST_F(RegistryTest, NonStringValueRaisesForTheDialogButNotForTheShow) {
  PutDword(ProgramKeyName(), "Silent", 0);
  PutString(ProgramKeyName(), "HideMouseCursor", "0");
  try {
    LoadSettings();
    FAIL() << "expected the registry reader's error";
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'Silent'");
  }
  // Both globals start opposite to the expected result, so the checks pass only if the tolerant
  // load assigns each of them.
  Silent = false;
  HideMouseCursor = true;
  LoadSettingsTolerant();
  EXPECT_TRUE(Silent);             // the default
  EXPECT_FALSE(HideMouseCursor);  // the good value is still read
}

TEST_F(RegistryTest, SaveThenLoadRoundTrips) {
  Silent = false;
  HideMouseCursor = true;
  SaveSettings();
  // Flipping both after saving means that only the load can bring the saved values back.
  Silent = true;
  HideMouseCursor = false;
  LoadSettings();
  EXPECT_FALSE(Silent);
  EXPECT_TRUE(HideMouseCursor);
}
