// Runs the real screen saver with shows attached and watches its windows and
// its temporary folder from outside.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "player/QVLB_Common.h"
#include "tests/support/FolderListing.h"
#include "tests/support/PasswordSetting.h"
#include "tests/support/ScreenSaverProcess.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/ShowWriter.h"
#include "tests/support/TimeBounds.h"
#include "tests/support/ZipBuilder.h"
#include "vcl/SysUtils.h"

using namespace vcl;
using scrprocess::ScreenSaverPath;
using scrprocess::ScrProcess;
using zipbuilder::Bytes;
using zipbuilder::MakeZip;
using zipbuilder::ZipItem;

namespace {

std::set<std::string> FilesIn(const std::string& dir) { return FolderEntries(dir); }

void PressKey(HWND w) { PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0); }

// Matches the window class of standard dialogs, so another dialog of that class counts as a
// message box too.
bool IsMessageBox(HWND w) {
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  return std::string(cls) == "#32770";
}

// Waits for the show's window, answering message boxes on the way (the
// show reader reports a file it cannot read) and counting them.
HWND WaitForShow(ScrProcess& r, int& boxes) {
  for (;;) {
    HWND w = r.WaitForWindow();
    if (!w || !IsMessageBox(w)) return w;
    ++boxes;
    PostMessageA(w, WM_COMMAND, IDOK, 0);
    // Waits about 5 s at most (100 times 50 ms) for the answered box to go, or the next round
    // could find it again and count it twice.
    for (int i = 0; i < 100 && IsWindow(w) && IsWindowVisible(w); ++i) Sleep(50);
  }
}

// An empty show of the current format.
std::vector<uint8_t> ValidShow() { return showwriter::WriteShow(showwriter::WShow{}); }

std::vector<ZipItem> TypicalShow() {
  return {{"QVLBFSS.bld", ValidShow()}, {"fmod.dll", Bytes("library")}, {"Font.ttf", Bytes("font")},
          {"song.mp3", Bytes("mp3")},   {"beep.wav", Bytes("wav")},     {"photo.jpg", Bytes("jpg")},
          {"texture.bmp", Bytes("bmp")}};
}

// Every test gets its own copy of the program, so its own folders and
// mutex.
class ScreenSaverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = GetTempFolder() + "qvlb_startup\\";
    ForceDirectories(ExcludeTrailingBackslash(Dir));
    // The test's name becomes the program's name, and the folders follow from it: program T_X.scr
    // runs in T_X~s and previews in T_X~p. Folders left by an aborted run are cleared first, as
    // the tests compare complete listings.
    Stem = std::string("T_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Exe = Dir + Stem + ".scr";
    RunFolder = GetTempFolder() + Stem + "~s";
    PreviewFolder = GetTempFolder() + Stem + "~p";
    DeleteFolder(RunFolder, true);
    DeleteFolder(PreviewFolder, true);
  }
  void TearDown() override {
    DeleteFileA(Exe.c_str());
    DeleteFolder(RunFolder, true);
    DeleteFolder(PreviewFolder, true);
  }
  std::vector<uint8_t> Program() { return showattach::ReadFileBytes(ScreenSaverPath()); }
  void Make(const std::vector<ZipItem>& items) { MakeRaw(MakeZip(items)); }
  void MakeRaw(const std::vector<uint8_t>& archive) {
    showattach::WriteFileBytes(Exe, showattach::Attach(Program(), showattach::PlaceholderEngine(), archive));
  }
  // Starts a full-screen run and answers the folder's files once the show is
  // on screen; ends the show and checks that the folder goes. Message boxes
  // on the way are expected only when a count is asked for.
  std::set<std::string> RunShow(int* messageBoxes = nullptr) {
    // Only EXPECT checks can be used here, since ASSERT returns without a value; the run therefore
    // goes on after a failure, and a missing window is handled by hand.
    ScrProcess r(Exe, "/s");
    EXPECT_TRUE(r.Started);
    int boxes = 0;
    HWND w = WaitForShow(r, boxes);
    if (messageBoxes)
      *messageBoxes = boxes;
    else
      EXPECT_EQ(boxes, 0);
    EXPECT_NE(w, nullptr) << "no show window";
    // The listing has to be taken before the key, which ends the show and with it the folder.
    std::set<std::string> files = FilesIn(RunFolder);
    if (w) PressKey(w);
    EXPECT_TRUE(r.WaitForExit());
    EXPECT_EQ(r.ExitCode(), 0u);
    EXPECT_FALSE(DirectoryExists(RunFolder)) << "temporary folder left behind";
    return files;
  }
  std::string Dir, Stem, Exe, RunFolder, PreviewFolder;
};

// photo.jpg and texture.bmp are missing on purpose: pictures stay in the archive. The first two
// names are the block's engine and archive, not entries of the show.
const std::set<std::string> kRunFiles = {"UnzDLL.dll", "QVLBARC.ZIP", "QVLBFSS.bld", "fmod.dll",
                                         "Font.ttf",   "song.mp3",    "beep.wav"};

TEST_F(ScreenSaverRun, RunArgumentsPlayFullScreenWithLibrariesFontsSoundsAndShowFile) {
  Make(TypicalShow());
  // x and /x play the show just as /s does. Each round has to leave the folder gone, as the next
  // one uses the same name.
  for (const char* arg : {"/s", "/S", "-s", "x", "/x"}) {
    SCOPED_TRACE(arg);
    ScrProcess r(Exe, arg);
    HWND w = r.WaitForWindow();
    ASSERT_NE(w, nullptr);
    RECT rc;
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.right - rc.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rc.bottom - rc.top, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(FilesIn(RunFolder), kRunFiles);
    PressKey(w);
    ASSERT_TRUE(r.WaitForExit());
    EXPECT_EQ(r.ExitCode(), 0u);
    EXPECT_FALSE(DirectoryExists(RunFolder));
  }
}

TEST_F(ScreenSaverRun, PreviewExtractsTheShowFileAloneIntoItsOwnFolder) {
  Make(TypicalShow());
  HWND parent = CreateWindowA("STATIC", "display dialog", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr,
                              nullptr, nullptr);
  ScrProcess r(Exe, "/p " + IntToStr(reinterpret_cast<intptr_t>(parent)));
  // The preview is a child of the given window and ends when that goes.
  HWND w = nullptr;
  for (int i = 0; i < 400 && !w; ++i) {
    // Windows sends the parent messages when another process creates a child in it, so without
    // this loop both sides could wait for each other. The outer loop gives up after about 20 s
    // (400 times 50 ms).
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    w = GetWindow(parent, GW_CHILD);
    if (!w) Sleep(50);
  }
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FilesIn(PreviewFolder), (std::set<std::string>{"UnzDLL.dll", "QVLBARC.ZIP", "QVLBFSS.bld"}));
  EXPECT_FALSE(DirectoryExists(RunFolder));
  DestroyWindow(parent);
  ASSERT_TRUE(r.WaitForExit());
  EXPECT_FALSE(DirectoryExists(PreviewFolder));
}

// The display settings' monitor picture: a top-level window with a 152 x 112
// child for the preview, which the dialog replaces by a new child when it
// starts the next preview, without waiting for the old one to end.
class TDisplayDialog {
 public:
  TDisplayDialog()
      : FTop(CreateWindowA("STATIC", "display dialog", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                           nullptr, nullptr, nullptr)) {}
  ~TDisplayDialog() { DestroyWindow(FTop); }
  HWND NewMonitor() {
    return CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 40, 30, 152, 112, FTop, nullptr, nullptr, nullptr);
  }

 private:
  HWND FTop;
};

// This thread owns the preview's parent, so it handles messages while it
// waits for anything of the preview.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// The preview's window in Monitor, once it is there and belongs to P.
HWND WaitForPreview(HWND Monitor, ScrProcess& P) {
  for (int i = 0; i < 400 && P.Running(); ++i) {
    Pump();
    HWND w = GetWindow(Monitor, GW_CHILD);
    DWORD pid = 0;
    if (w) GetWindowThreadProcessId(w, &pid);
    if (w && IsWindowVisible(w) && pid == GetProcessId(P.Process())) return w;
    Sleep(25);
  }
  return nullptr;
}

bool WaitForEnd(ScrProcess& P, DWORD Ms = 5000) {
  for (DWORD t = 0; t < Ms; t += 25) {
    Pump();
    if (P.WaitForExit(25)) return true;
  }
  return false;
}

void PumpFor(DWORD Ms) {
  for (DWORD t = 0; t < Ms; t += 25) {
    Pump();
    Sleep(25);
  }
}

const std::set<std::string> kPreviewFiles = {"UnzDLL.dll", "QVLBARC.ZIP", "QVLBFSS.bld"};

TEST_F(ScreenSaverRun, ASecondPreviewBesideALiveOnePlaysFromAFolderOfItsOwn) {
  Make(TypicalShow());
  const std::string secondFolder = PreviewFolder + "1";
  DeleteFolder(secondFolder, true);
  TDisplayDialog dialog;
  HWND monitor1 = dialog.NewMonitor();
  ScrProcess first(Exe, "/p " + IntToStr(reinterpret_cast<intptr_t>(monitor1)));
  ASSERT_NE(WaitForPreview(monitor1, first), nullptr);
  EXPECT_EQ(FilesIn(PreviewFolder), kPreviewFiles);

  HWND monitor2 = dialog.NewMonitor();
  ScrProcess second(Exe, "/p " + IntToStr(reinterpret_cast<intptr_t>(monitor2)));
  HWND w2 = WaitForPreview(monitor2, second);
  ASSERT_NE(w2, nullptr) << "the second preview showed nothing";
  EXPECT_EQ(GetParent(w2), monitor2);
  EXPECT_EQ(FilesIn(secondFolder), kPreviewFiles);
  PumpFor(1500);
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(second.Running());
  EXPECT_EQ(FilesIn(PreviewFolder), kPreviewFiles) << "the first preview's files went while it played";

  DestroyWindow(monitor1);
  ASSERT_TRUE(WaitForEnd(first)) << "the first preview outlived its parent";
  EXPECT_EQ(first.ExitCode(), 0u);
  EXPECT_FALSE(DirectoryExists(PreviewFolder));
  EXPECT_TRUE(second.Running());
  EXPECT_EQ(FilesIn(secondFolder), kPreviewFiles);
  DestroyWindow(monitor2);
  ASSERT_TRUE(WaitForEnd(second)) << "the second preview outlived its parent";
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_FALSE(DirectoryExists(secondFolder));
  DeleteFolder(secondFolder, true);
}

// The old preview lives on for a while after its parent is gone; the new one
// starts at once in the new child.
TEST_F(ScreenSaverRun, APreviewStartedAsTheDialogReplacesItsChildShowsInTheNewOne) {
  Make(TypicalShow());
  const std::string numbered = PreviewFolder + "1";
  DeleteFolder(numbered, true);
  TDisplayDialog dialog;
  HWND monitor1 = dialog.NewMonitor();
  ScrProcess first(Exe, "/p " + IntToStr(reinterpret_cast<intptr_t>(monitor1)));
  ASSERT_NE(WaitForPreview(monitor1, first), nullptr);

  DestroyWindow(monitor1);
  HWND monitor2 = dialog.NewMonitor();
  ScrProcess second(Exe, "/p " + IntToStr(reinterpret_cast<intptr_t>(monitor2)));
  HWND w2 = WaitForPreview(monitor2, second);
  ASSERT_NE(w2, nullptr) << "the new preview showed nothing";
  EXPECT_EQ(GetParent(w2), monitor2);
  ASSERT_TRUE(WaitForEnd(first)) << "the old preview outlived its parent";
  EXPECT_EQ(first.ExitCode(), 0u);
  // The old preview took only its own folder with it.
  PumpFor(1200);
  ASSERT_TRUE(second.Running());
  EXPECT_TRUE(IsWindow(w2));
  const bool inNumbered = DirectoryExists(numbered);
  EXPECT_EQ(FilesIn(inNumbered ? numbered : PreviewFolder), kPreviewFiles);
  EXPECT_FALSE(DirectoryExists(inNumbered ? PreviewFolder : numbered));

  DestroyWindow(monitor2);
  ASSERT_TRUE(WaitForEnd(second)) << "the new preview outlived its parent";
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_FALSE(DirectoryExists(PreviewFolder));
  EXPECT_FALSE(DirectoryExists(numbered));
  DeleteFolder(numbered, true);
}

TEST_F(ScreenSaverRun, SettingsArgumentsOpenTheDialogAndPasswordArgumentsNoWindow) {
  Make(TypicalShow());
  struct Case {
    const char* arg;
    bool dialog;
  } cases[] = {{"/c", true},       {"-C", true},       {"c:1234", true},     {"Cxyz", true}, {"", true},
               {"/a 1234", false}, {"-A 1234", false}, {"Axyz 1234", false}, {"/a", false},  {"/a xyz", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("argument \"") + c.arg + "\"");
    ScrProcess r(Exe, c.arg);
    ASSERT_TRUE(r.Started);
    // Null once the process has ended without showing a window.
    HWND w = r.WaitForWindow(10000);
    if (c.dialog) {
      ASSERT_NE(w, nullptr) << "no settings dialog";
      char caption[64] = {};
      GetWindowTextA(w, caption, sizeof caption);
      EXPECT_STREQ(caption, "Screen Saver Setup");
      PostMessageA(w, WM_CLOSE, 0, 0);
    } else {
      EXPECT_EQ(w, nullptr) << "the password change showed a window";
    }
    ASSERT_TRUE(r.WaitForExit());
    EXPECT_EQ(r.ExitCode(), 0u);
    EXPECT_FALSE(DirectoryExists(RunFolder));
    EXPECT_FALSE(DirectoryExists(PreviewFolder));
  }
}

TEST_F(ScreenSaverRun, SecondFullScreenRunQuitsAtOnceButAPreviewRunsBeside) {
  Make(TypicalShow());
  ScrProcess first(Exe, "/s");
  HWND w = first.WaitForWindow();
  ASSERT_NE(w, nullptr);
  {
    // No key is sent: the second run has to end by itself while the first still holds the mutex.
    ScrProcess second(Exe, "/s");
    ASSERT_TRUE(second.WaitForExit());
    EXPECT_EQ(second.ExitCode(), 0u);
  }
  {
    ScrProcess preview(Exe, "/p 0");
    HWND pw = preview.WaitForWindow();
    ASSERT_NE(pw, nullptr);
    // The preview's folder ends in ~p, so its files do not mix with the run folder that is checked
    // below.
    EXPECT_TRUE(FilesIn(PreviewFolder).count("QVLBFSS.bld"));
    // Without a parent the preview is an ordinary window that ends when closed.
    PostMessageA(pw, WM_CLOSE, 0, 0);
    ASSERT_TRUE(preview.WaitForExit());
  }
  EXPECT_EQ(FilesIn(RunFolder), kRunFiles);  // untouched by the others
  PressKey(w);
  ASSERT_TRUE(first.WaitForExit());
  EXPECT_FALSE(DirectoryExists(RunFolder));
  // The mutex went with the first run.
  EXPECT_EQ(RunShow(), kRunFiles);
}

TEST_F(ScreenSaverRun, NoShowAttachedEndsSilentlyLeavingNoFolder) {
  std::vector<uint8_t> archive = MakeZip(TypicalShow());
  std::vector<uint8_t> attached = showattach::Attach(Program(), showattach::PlaceholderEngine(), archive);
  uint32_t size = static_cast<uint32_t>(attached.size());
  uint32_t blockAt = static_cast<uint32_t>(Program().size());
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  auto withU32 = [&](size_t at, uint32_t v) {
    auto b = attached;
    showattach::PutU32(b, at, v);
    return b;
  };
  // Nothing is written for these ...
  cases.push_back({"offset at the end", withU32(48, size)});
  cases.push_back({"offset past the end", withU32(48, size + 1000)});
  cases.push_back({"engine length past the end", withU32(blockAt + 8, size)});
  cases.push_back({"archive length past the end", withU32(blockAt + 12 + showattach::PlaceholderEngine().size(),
                                                          static_cast<uint32_t>(archive.size() + 1))});
  // ... while offset 0 takes the DOS header's own bytes as lengths, which
  // fit, so an archive that is none is written out, fails to open and goes.
  cases.push_back({"plain program without a show", Program()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFolder(RunFolder, true);
    showattach::WriteFileBytes(Exe, c.image);
    ScrProcess r(Exe, "/s");
    EXPECT_EQ(r.WaitForWindow(), nullptr);
    ASSERT_TRUE(r.WaitForExit());
    EXPECT_EQ(r.ExitCode(), 0u);
    EXPECT_FALSE(DirectoryExists(RunFolder));
  }
}

// Another program's files in the folder: the run that fails on them takes
// away the engine it wrote and nothing else.
TEST_F(ScreenSaverRun, ARunThatFailsRemovesWhatItWroteAndNothingElse) {
  Make(TypicalShow());
  struct Case {
    const char* what;
    bool heldOpen;  // else a folder stands where the archive goes
  } cases[] = {{"the archive's name taken by a folder", false}, {"the archive held open by another run", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFolder(RunFolder, true);
    ASSERT_TRUE(ForceDirectories(RunFolder));
    showattach::WriteFileBytes(RunFolder + "\\QVLBFSS.bld", Bytes("another run's show"));
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.heldOpen) {
      showattach::WriteFileBytes(RunFolder + "\\QVLBARC.ZIP", Bytes("another run's archive"));
      held = CreateFileA((RunFolder + "\\QVLBARC.ZIP").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    } else {
      ASSERT_TRUE(ForceDirectories(RunFolder + "\\QVLBARC.ZIP"));
      showattach::WriteFileBytes(RunFolder + "\\QVLBARC.ZIP\\inside.txt", Bytes("x"));
    }
    ScrProcess r(Exe, "/s");
    EXPECT_EQ(r.WaitForWindow(), nullptr);
    ASSERT_TRUE(r.WaitForExit());
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(r.ExitCode(), 0u);
    EXPECT_EQ(FilesIn(RunFolder), (std::set<std::string>{"QVLBFSS.bld", "QVLBARC.ZIP"}));
    EXPECT_EQ(showattach::ReadFileBytes(RunFolder + "\\QVLBFSS.bld"), Bytes("another run's show"));
    if (!c.heldOpen) {
      EXPECT_TRUE(FileExists(RunFolder + "\\QVLBARC.ZIP\\inside.txt"));
    }
  }
}

// The system gives no temporary path when TMP names one longer than a path
// may be; the run inherits the variables.
class TNoTemporaryPath {
 public:
  // Must be created before the process, which takes its copy of the variables as it starts.
  // Windows looks at TMP and then at TEMP, so both get the long value.
  TNoTemporaryPath() {
    for (const char* v : {"TMP", "TEMP"}) {
      char buf[1024] = {};
      DWORD n = GetEnvironmentVariableA(v, buf, sizeof buf);
      FSaved.push_back({v, n ? std::string(buf, n) : std::string(), n != 0});
      SetEnvironmentVariableA(v, ("C:\\" + std::string(300, 'x')).c_str());
    }
  }
  ~TNoTemporaryPath() {
    // A null value deletes the variable, so one that was not set before is gone again and not left
    // with the long path.
    for (const Saved& s : FSaved) SetEnvironmentVariableA(s.Name, s.Had ? s.Value.c_str() : nullptr);
  }

 private:
  struct Saved {
    const char* Name;
    std::string Value;
    bool Had;
  };
  std::vector<Saved> FSaved;
};

TEST_F(ScreenSaverRun, NoTemporaryPathEndsTheRunThroughItsFinalisation) {
  Make(TypicalShow());
  // The taskbar is shown again by the program's finalisation only.
  HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
  ASSERT_NE(tray, nullptr);
  // Hidden here so that a visible taskbar afterwards has to be the work of the run.
  ShowWindow(tray, SW_HIDE);
  ASSERT_FALSE(IsWindowVisible(tray));
  DWORD code = 0;
  {
    // The block limits the long path to this run: the process object goes first, then the old
    // variables return. The exit code is carried out of it.
    TNoTemporaryPath noTemp;
    ScrProcess r(Exe, "/s");
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(r.WaitForWindow(), nullptr);
    ASSERT_TRUE(r.WaitForExit());
    code = r.ExitCode();
  }
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(IsWindowVisible(tray)) << "the finalisation did not run";
  ShowWindow(tray, SW_HIDE);
}

// The test's stand-in for the system's password checker, in the system
// folder where the program looks for it, answering as QVLB_FAKE_PASSWORD
// says ("1" accepts).
class TSystemPasswordChecker {
 public:
  explicit TSystemPasswordChecker(bool Accepts) {
    char sys[MAX_PATH] = "";
    GetSystemDirectoryA(sys, MAX_PATH);
    FPath = std::string(sys) + "\\PASSWORD.CPL";
    Installed = CopyFileA((GetCurrentDir() + "\\fakecpl\\PASSWORD.CPL").c_str(), FPath.c_str(), FALSE) != FALSE;
    _putenv(Accepts ? "QVLB_FAKE_PASSWORD=1" : "QVLB_FAKE_PASSWORD=0");
  }
  ~TSystemPasswordChecker() {
    DeleteFileA(FPath.c_str());
    _putenv("QVLB_FAKE_PASSWORD=");
  }
  bool Installed = false;

 private:
  std::string FPath;
};

// Input while thousands of small sounds unpack, before any window of ours is
// up: what would end the show ends the run and takes what it wrote; the rest
// leaves it going to its first slide. The input is sent inside the session:
// a key typed on the X display reaches the program only through a window of
// its own.
TEST_F(ScreenSaverRun, InputDuringALongExtractionFollowsTheShowsRules) {
  const size_t kSounds = 2500;
  showwriter::WShow show;
  show.Slides.resize(1);
  show.Slides[0].Duration = 1;  // the time rule
  show.Slides[0].AdditionalTime = 60000;
  std::vector<ZipItem> items = {{"QVLBFSS.bld", showwriter::WriteShow(show)}};
  for (size_t i = 0; i < kSounds; ++i)
    items.push_back({"s" + IntToStr(static_cast<int>(i)) + ".wav", Bytes("w"), true});
  Make(items);
  struct Case {
    const char* what;
    std::function<void()> input;
    bool ends;
    bool passwordRefuses;  // a password is set and the system's check refuses
  } cases[] = {
      {"a key down", [] { scrprocess::PressKey(VK_SPACE); }, true, false},
      {"a left click", [] { scrprocess::ClickLeft(); }, true, false},
      // The run looks at the cursor between files, so on a loaded machine
      // two quick moves may fall between two looks and read as one: the
      // mouse goes on moving, as a hand's does.
      {"later moves of the mouse",
       [] {
         for (int i = 0; i < 6; ++i) {
           scrprocess::MoveMouseBy(9, 7);
           Sleep(200);
         }
       },
       true, false},
      {"a key released alone", [] { scrprocess::ReleaseKey(VK_SPACE); }, false, false},
      {"a single mouse event", [] { scrprocess::MoveMouseBy(9, 7); }, false, false},
      {"a right click", [] { scrprocess::ClickRight(); }, false, false},
      {"a key down where the password check refuses", [] { scrprocess::PressKey(VK_SPACE); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCursorPos(300, 300);
    DeleteFolder(RunFolder, true);
    ScreenSavePasswordSetting password;
    std::unique_ptr<TSystemPasswordChecker> checker;
    if (c.passwordRefuses) {
      password.Set(1);
      checker = std::make_unique<TSystemPasswordChecker>(false);
      ASSERT_TRUE(checker->Installed);
    }
    ScrProcess r(Exe, "/s");
    ASSERT_TRUE(r.Started);
    size_t seen = 0;
    for (int i = 0; i < 400 && seen < 150 && r.Running(); ++i) {
      Sleep(50);
      seen = FilesIn(RunFolder).size();
    }
    ASSERT_GE(seen, 150u) << "the extraction did not get going";
    ASSERT_LT(seen, kSounds) << "the extraction ended before the input";
    ASSERT_EQ(r.WaitForWindow(50), nullptr);
    c.input();
    if (c.ends) {
      // The input stops the extraction at once. Removing what it wrote takes
      // a quarter of a millisecond a file here, and a loaded machine ten
      // times that, with no window of ours up: the end waits for it.
      const DWORD given = GetTickCount();
      size_t most = 0;
      DWORD grewAt = 0;
      while (r.Running() && GetTickCount() - given < 20000) {
        const size_t n = FilesIn(RunFolder).size();
        if (n > most) {
          most = n;
          grewAt = GetTickCount() - given;
        }
        Sleep(20);
      }
      EXPECT_LT(grewAt, timebounds::EndBoundMs) << "the extraction went on after the input";
      EXPECT_FALSE(r.Running()) << "still running 20 s after the input";
      ASSERT_TRUE(r.WaitForExit());
      EXPECT_EQ(r.ExitCode(), 0u);
      EXPECT_FALSE(DirectoryExists(RunFolder)) << "left: " << FilesIn(RunFolder).size() << " entries";
      continue;
    }
    Sleep(300);
    EXPECT_GT(FilesIn(RunFolder).size(), seen) << "the extraction did not go on after the input";
    HWND w = r.WaitForWindow(60000);
    ASSERT_NE(w, nullptr) << "the run did not go on to its first slide";
    // The window may not have the focus yet: the key goes to it.
    if (c.passwordRefuses) {
      // The show itself asks, and is refused too.
      PressKey(w);
      EXPECT_FALSE(r.WaitForExit(1500)) << "a refused key ended the show";
      password.Set(0);
    }
    PressKey(w);
    bool closed = false;
    for (int i = 0; i < 60 && !closed; ++i) {
      closed = !IsWindow(w) || !IsWindowVisible(w);
      if (!closed) Sleep(50);
    }
    EXPECT_TRUE(closed) << "a key did not end the show";
    // Then thousands of files go, which takes a while on a busy machine.
    EXPECT_TRUE(r.WaitForExit(30000));
    EXPECT_EQ(r.ExitCode(), 0u);
    EXPECT_FALSE(DirectoryExists(RunFolder));
  }
}

TEST_F(ScreenSaverRun, ShowFileChoice) {
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
    std::set<std::string> files;  // besides the engine and the archive
    bool unreadable;  // the reader may say so in a message box
  } cases[] = {
      {"two show files: the first in directory order",
       {{"b.jpg", Bytes("1")}, {"first.bld", ValidShow()}, {"second.bld", Bytes("not a show")}},
       {"first.bld"},
       false},
      {"a capitalised extension", {{"SHOW.BLD", ValidShow()}, {"x.jpg", Bytes("2")}}, {"SHOW.BLD"}, false},
      {"no show file: the last entry stands in", {{"a.jpg", Bytes("1")}, {"z.gif", Bytes("2")}}, {"z.gif"}, true},
      {"a show file in a folder lands without it", {{"shows/Main.bld", ValidShow()}}, {"Main.bld"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.items);
    std::set<std::string> want = c.files;
    want.insert({"UnzDLL.dll", "QVLBARC.ZIP"});
    int boxes = 0;
    EXPECT_EQ(RunShow(c.unreadable ? &boxes : nullptr), want);
  }
}

TEST_F(ScreenSaverRun, EmptyOrBrokenArchiveEndsAndCleansUp) {
  struct Case {
    const char* what;
    std::vector<uint8_t> archive;
  } cases[] = {{"archive without entries", MakeZip({})},
               {"not an archive", Bytes("garbage that is no zip file at all")},
               {"truncated archive", [] {
                  auto z = MakeZip({{"QVLBFSS.bld", Bytes("show")}, {"f.ttf", Bytes("font")}});
                  // A ZIP file ends in a record of at least 22 bytes, so cutting 10 damages that
                  // record while the entries before it stay whole.
                  z.resize(z.size() - 10);
                  return z;
                }()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeRaw(c.archive);
    ScrProcess r(Exe, "/s");
    int boxes = 0;
    HWND w = WaitForShow(r, boxes);
    if (w) PressKey(w);  // an empty archive still plays: its show file is ""
    ASSERT_TRUE(r.WaitForExit());
    EXPECT_EQ(r.ExitCode(), 0u);
    EXPECT_FALSE(DirectoryExists(RunFolder));
  }
}

TEST_F(ScreenSaverRun, HostileEntryNamesStayInsideTheFolder) {
  Make({{"..\\evil.ttf", Bytes("1")},
        {"C:\\evil.dll", Bytes("2")},
        {"a/../../evil.bld", ValidShow()},
        {"..\\..\\evil.wav", Bytes("4")}});
  std::string temp = GetTempFolder();
  for (const char* f : {"evil.ttf", "evil.dll", "evil.bld", "evil.wav"}) DeleteFileA((temp + f).c_str());
  EXPECT_EQ(RunShow(),
            (std::set<std::string>{"UnzDLL.dll", "QVLBARC.ZIP", "evil.ttf", "evil.dll", "evil.bld", "evil.wav"}));
  for (const char* f : {"evil.ttf", "evil.dll", "evil.bld", "evil.wav"}) {
    EXPECT_FALSE(FileExists(temp + f)) << f;
    EXPECT_FALSE(FileExists("C:\\" + std::string(f))) << f;
  }
}

TEST_F(ScreenSaverRun, RefusedEntryNameMeansNoShowButACleanEnd) {
  // C:drive.ttf is relative to the current folder of drive C. One such name stops the show
  // although its show file is good, unlike C:\evil.dll above, which is cut to its last part.
  Make({{"QVLBFSS.bld", ValidShow()}, {"C:drive.ttf", Bytes("font")}});
  ScrProcess r(Exe, "/s");
  EXPECT_EQ(r.WaitForWindow(), nullptr);
  ASSERT_TRUE(r.WaitForExit());
  EXPECT_FALSE(DirectoryExists(RunFolder));
}

TEST_F(ScreenSaverRun, DotFilesDoNotKeepTheFolderAlive) {
  // A clean-up that took every name starting with a dot for the . and .. entries would skip these
  // files and then fail to remove the folder, which RunShow checks.
  Make({{"QVLBFSS.bld", ValidShow()}, {".hidden.mp3", Bytes("sound")}, {".lib.dll", Bytes("lib")}});
  EXPECT_EQ(RunShow(), (std::set<std::string>{"UnzDLL.dll", "QVLBARC.ZIP", "QVLBFSS.bld", ".hidden.mp3", ".lib.dll"}));
}

}  // namespace

namespace {

TEST_F(ScreenSaverRun, ShowMadeByMakeShowPlaysAndGoes) {
  std::string src = Dir + Stem + "_src\\";
  ASSERT_TRUE(ForceDirectories(ExcludeTrailingBackslash(src)));
  auto red = showwriter::MakeBitmapFile(64, 48, [](int, int) { return 0x0000FFu; });
  auto blue = showwriter::MakeBitmapFile(48, 64, [](int, int) { return 0xFF0000u; });
  showattach::WriteFileBytes(src + "red.bmp", red);
  showattach::WriteFileBytes(src + "blue.bmp", blue);
  showattach::WriteFileBytes(src + "beep.wav", Bytes("RIFF"));
  showattach::WriteFileBytes(src + "Face.ttf", Bytes("font"));
  showattach::WriteFileBytes(src + "show.txt", Bytes("file Face.ttf\n"
                                                     "slide red.bmp\ncaption Red\ntime 3000\nsound beep.wav\n"
                                                     "slide blue.bmp\nenter\n"));
  // MakeShow writes the finished program to Exe, where the fixture's runs and clean-up expect it;
  // nothing is attached by hand here.
  ASSERT_EQ(scrprocess::MakeShow(src + "show.txt", Exe), 0u);

  // Run without a counter, so a message box about an unreadable show file would fail the test.
  std::set<std::string> files = RunShow();
  for (const char* f : {"UnzDLL.dll", "QVLBARC.ZIP", "QVLBFSS.bld", "Face.ttf", "beep.wav"})
    EXPECT_TRUE(files.count(f)) << f;
  // TearDown knows nothing of this folder, so the test removes it.
  DeleteFolder(src, true);
}

TEST_F(ScreenSaverRun, TimeStampsForTheScreenBenchOnlyWhenAFileIsNamed) {
  std::string src = Dir + Stem + "_src\\";
  ASSERT_TRUE(ForceDirectories(ExcludeTrailingBackslash(src)));
  showattach::WriteFileBytes(src + "red.bmp", showwriter::MakeBitmapFile(64, 48, [](int, int) { return 0x0000FFu; }));
  showattach::WriteFileBytes(src + "blue.bmp", showwriter::MakeBitmapFile(64, 48, [](int, int) { return 0xFF0000u; }));
  showattach::WriteFileBytes(src + "show.txt", Bytes("slide red.bmp\ntime 400\n"
                                                     "slide blue.bmp\ntime 400\ntransition 0 150\n"));
  ASSERT_EQ(scrprocess::MakeShow(src + "show.txt", Exe), 0u);
  std::string stamps = Dir + Stem + "_stamps.txt";
  DeleteFileA(stamps.c_str());
  // The kinds of stamp in the order they came, one entry a run of a kind;
  // Rising tells whether the times rose.
  auto order = [&](bool* Rising) {
    std::ifstream in(stamps);
    std::vector<std::string> kinds;
    long long us = 0, last = 0;
    std::string what;
    long long value = 0;
    while (in >> us >> what >> value) {
      if (Rising && us < last) *Rising = false;
      last = us;
      if (kinds.empty() || kinds.back() != what) kinds.push_back(what);
    }
    return kinds;
  };
  // The timer starts a change, whose frames come before it is presented;
  // then the next slide is prepared.
  const std::vector<std::string> change = {"timer", "change", "frame", "presented", "prepare", "loaded", "prepared"};
  auto changed = [&](const std::vector<std::string>& Kinds) {
    return std::search(Kinds.begin(), Kinds.end(), change.begin(), change.end()) != Kinds.end();
  };
  SetEnvironmentVariableA("QVLB_STAMPS", stamps.c_str());
  {
    ScrProcess r(Exe, "/s");
    SetEnvironmentVariableA("QVLB_STAMPS", nullptr);
    HWND w = r.WaitForWindow();
    ASSERT_NE(w, nullptr);
    // The program writes its stamps after each change: the key waits for
    // the first whole change, however long a loaded machine takes to it.
    for (DWORD start = GetTickCount(); !changed(order(nullptr)) && GetTickCount() - start < 20000;) Sleep(100);
    PressKey(w);
    EXPECT_TRUE(r.WaitForExit());
  }
  bool rising = true;
  const std::vector<std::string> kinds = order(&rising);
  EXPECT_TRUE(rising) << "the times went back";
  ASSERT_NE(std::find(kinds.begin(), kinds.end(), "timer"), kinds.end()) << "no slide timer stamp";
  EXPECT_TRUE(changed(kinds));
  DeleteFileA(stamps.c_str());
  DeleteFolder(src, true);
}

}  // namespace
