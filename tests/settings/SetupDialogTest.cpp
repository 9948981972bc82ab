/*
 * Operates the setup dialog through posted window messages and compares what it shows with what it
 * leaves in the registry. Each test starts from a wiped program key, may plant values with RegSet,
 * calls Open, clicks or sends keys, waits for the window to hide and reads the result with Stored.
 * Posted messages take effect only while messages are pumped, so every action is followed by
 * PumpFor or WaitClosed. The fixture owns the dialog, which outlives its closing.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "player/QVLB_Common.h"
#include "player/Ssetup.h"
#include "tests/support/MessagePump.h"

using namespace vcl;

namespace {

// Drives the real dialog as a user would, through window messages, on a
// fresh registry key; reads the key afterwards.
class SetupDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    Wipe();
    // These globals are shared by the whole process, so whatever an earlier test left in them is
    // overwritten.
    Silent = true;
    HideMouseCursor = true;
  }
  void TearDown() override {
    delete Dialog;
    // One test installs a handler that captures a local variable by reference, so it must not stay
    // in place for the next test.
    Application->OnException = nullptr;
    Wipe();
  }
  static void Wipe() { RegDeleteTreeA(HKEY_CURRENT_USER, ProgramKeyName().c_str()); }

  // Shows the dialog and waits for its first activation to load the settings.
  void Open() {
    // Overwrites the pointer without freeing it, so a test that opens the dialog again must delete
    // the old one first.
    Dialog = new TSetup(nullptr);
    Dialog->Show();
    // A click made before the settings are loaded could be undone by the load.
    ASSERT_TRUE(PumpUntil([&] { return !Dialog->FFirstActivate; }));
  }
  static bool Ticked(TCheckBox* b) { return SendMessageA(b->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void Click(TWinControl* c) {
    PostMessageA(c->Handle(), BM_CLICK, 0, 0);
    PumpFor(50);
  }
  // Closing only hides the window; the object and its handle can still be queried afterwards.
  bool WaitClosed() { return PumpUntil([&] { return !IsWindowVisible(Dialog->Handle()); }); }

  // The stored string, or "(none)".
  static std::string Stored(const char* ident) {
    HKEY k;
    std::string key = ProgramKeyName() + "\\Settings";
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "(none)";
    char buf[32] = "";
    // One byte less than the zeroed buffer is offered, so the text ends in a zero even if the
    // stored data has none. Data longer than 31 bytes makes the query fail and reads as "(none)".
    DWORD type = 0, size = sizeof buf - 1;
    LONG r = RegQueryValueExA(k, ident, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS) return "(none)";
    return type == REG_SZ ? std::string(buf) : "(not a string)";
  }
  static void RegSet(const char* ident, const char* value) {
    HKEY k;
    RegCreateKeyExA(HKEY_CURRENT_USER, (ProgramKeyName() + "\\Settings").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &k, nullptr);
    // REG_SZ data includes the terminating zero, hence the + 1.
    RegSetValueExA(k, ident, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(k);
  }

  TSetup* Dialog = nullptr;
};

}  // namespace

TEST_F(SetupDialogTest, LaidOutAsDesigned) {
  Open();
  char text[64];
  GetWindowTextA(Dialog->Handle(), text, sizeof text);
  EXPECT_STREQ(text, "Screen Saver Setup");
  EXPECT_EQ(Dialog->ClientWidth(), 248);
  EXPECT_EQ(Dialog->ClientHeight(), 161);
  EXPECT_FALSE(GetWindowLongA(Dialog->Handle(), GWL_STYLE) & WS_SYSMENU);
  // Centred horizontally on the screen, with integer division as in the dialog's own position.
  EXPECT_EQ(Dialog->Left(), (Screen->Width() - Dialog->Width()) / 2);
  // Bounds are left, top, right, bottom within the client area, so each check box is 129 by 17 and
  // each button 73 by 33.
  struct {
    TWinControl* c;
    const char* caption;
    TRect bounds;
  } cases[] = {
      {Dialog->cbxSilent, "Suppress Sound", Rect(59, 22, 188, 39)},
      {Dialog->cbxHideMouseCursor, "Hide Mouse Cursor", Rect(59, 63, 188, 80)},
      {Dialog->OKButton, "Ok", Rect(35, 109, 108, 142)},
      {Dialog->CancelButton, "Cancel", Rect(139, 109, 212, 142)},
  };
  for (auto& c : cases) {
    GetWindowTextA(c.c->Handle(), text, sizeof text);
    EXPECT_STREQ(text, c.caption);
    EXPECT_EQ(c.c->BoundsRect(), c.bounds) << c.caption;
    EXPECT_TRUE(IsWindowVisible(c.c->Handle())) << c.caption;
  }
}

TEST_F(SetupDialogTest, FreshAccountShowsBothBoxesTickedAndCancelWritesNothing) {
  Open();
  EXPECT_TRUE(Ticked(Dialog->cbxSilent));
  EXPECT_TRUE(Ticked(Dialog->cbxHideMouseCursor));
  Click(Dialog->cbxSilent);
  EXPECT_FALSE(Ticked(Dialog->cbxSilent));
  Click(Dialog->CancelButton);
  ASSERT_TRUE(WaitClosed());
  // The box was unticked before Cancel, so a stored "0" here would mean that the change had leaked
  // out.
  EXPECT_EQ(Stored("Silent"), "(none)");
  EXPECT_EQ(Stored("HideMouseCursor"), "(none)");
}

TEST_F(SetupDialogTest, OkWritesTheBoxesAsOneAndZero) {
  struct {
    bool clickSilent, clickHide;
    const char* silent;
    const char* hide;
  } cases[] = {{false, false, "1", "1"}, {true, false, "0", "1"}, {false, true, "1", "0"}, {true, true, "0", "0"}};
  for (auto& c : cases) {
    // With the key wiped, both boxes open ticked, so one click on a box means "0".
    Wipe();
    Open();
    if (c.clickSilent) Click(Dialog->cbxSilent);
    if (c.clickHide) Click(Dialog->cbxHideMouseCursor);
    Click(Dialog->OKButton);
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(Stored("Silent"), c.silent);
    EXPECT_EQ(Stored("HideMouseCursor"), c.hide);
    delete Dialog;
    // TearDown deletes Dialog again, which is harmless only for null.
    Dialog = nullptr;
  }
}

TEST_F(SetupDialogTest, StoredSettingsAreShownAndKeysWork) {
  RegSet("Silent", "0");
  // Any nonzero number ticks the box, and OK writes it back as "1", as checked below.
  RegSet("HideMouseCursor", "7");
  Open();
  EXPECT_FALSE(Ticked(Dialog->cbxSilent));
  EXPECT_TRUE(Ticked(Dialog->cbxHideMouseCursor));
  // Enter presses the default button: OK saves what the boxes show.
  PostMessageA(Dialog->cbxSilent->Handle(), WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_TRUE(WaitClosed());
  EXPECT_EQ(Stored("Silent"), "0");
  EXPECT_EQ(Stored("HideMouseCursor"), "1");

  // Escape is Cancel: nothing changes.
  delete Dialog;
  Dialog = nullptr;
  Open();
  // This ticks the box, so the "0" found after Escape shows that the change was dropped.
  Click(Dialog->cbxSilent);
  PostMessageA(Dialog->cbxSilent->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  ASSERT_TRUE(WaitClosed());
  EXPECT_EQ(Stored("Silent"), "0");
}

TEST_F(SetupDialogTest, AValueOfTheWrongTypeIsReportedAndTheDialogStaysOpen) {
  HKEY k;
  RegCreateKeyExA(HKEY_CURRENT_USER, (ProgramKeyName() + "\\Settings").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &k, nullptr);
  DWORD one = 1;
  RegSetValueExA(k, "Silent", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(k);
  std::string reported;
  // Must be installed before Open, because loading happens during the first activation and its
  // error arrives here instead of in the test.
  Application->OnException = [&](TObject*, const Exception& e) { reported = e.Message; };
  Open();
  EXPECT_EQ(reported, "Invalid data type for 'Silent'");
  // Gives a close that might follow the error time to happen before visibility is checked.
  PumpFor(50);
  EXPECT_TRUE(IsWindowVisible(Dialog->Handle()));
  Click(Dialog->CancelButton);
  EXPECT_TRUE(WaitClosed());
}
