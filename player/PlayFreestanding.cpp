#include "PlayFreestanding.h"

#include <windows.h>

#include "AppendedData.h"
#include "QVLB_Common.h"
#include "SlidePrep.h"
#include "SlideShowPlay.h"
#include "Sound.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"

using namespace vcl;

#ifndef QVLB_ARCHIVE_PASSWORD
#error "the build passes the archive password"
#endif

static const char* const kUnzEngineFile = "UnzDLL.dll";
static const char* const kArchiveFile = "QVLBARC.ZIP";
// How many previews may run side by side, each in its own folder.
static const int kPreviewFolders = 100;
// How often the extraction looks at the input, in milliseconds.
static const DWORD kInputLookMs = 50;

static std::string SystemFolder() {
  char folder[MAX_PATH] = "";
  UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(folder) : std::string();
}

std::string ArchivePassword() {
  std::string key = ProgramKeyName();
  std::string value;
  if (ReadUserRegString(key.empty() ? DefaultKeyName : key, "ArchivePassword", value)) return value;
  return QVLB_ARCHIVE_PASSWORD;
}

VCL_IMPLEMENT_CLASS(TPlayFreeStandingForm, TForm)

// The form's first activation is recorded once per program run.
static bool FirstActivation = false;

TPlayFreeStandingForm::TPlayFreeStandingForm(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsSingle;
  Position = poScreenCenter;
  SetClientWidth(360);
  SetClientHeight(80);
  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetBounds(8, 12, 344, 17);
  Label1->Alignment = taCenter;
  ProgressBar1 = new TProgressBar(this);
  ProgressBar1->SetParent(this);
  ProgressBar1->SetBounds(8, 40, 344, 20);
  ZipMaster1 = new TZipMaster(this);
  ZipMaster1->ExtrOptions = ExtrOverWrite;
  ZipMaster1->Unattended = true;
  ZipMaster1->Password = ArchivePassword();
  ZipMaster1->MinUnzDllVers = 170;
  ZipMaster1->OnProgress = [this](TObject* s, TProgressType k, const std::string& n, int64_t sz) {
    ZipMaster1Progress(s, k, n, sz);
  };
  ZipMaster1->OnFileCreated = [this](const std::string& f) { FRunFolder.Written(f); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

TPlayFreeStandingForm::~TPlayFreeStandingForm() {
  DoDestroy();
  FStream.reset();
  if (FFile != INVALID_HANDLE_VALUE) CloseHandle(FFile);
}

void TPlayFreeStandingForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  Params.Style &= ~DWORD(WS_VISIBLE);
}

void TPlayFreeStandingForm::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_ACTIVATE && LOWORD(Message.WParam) != WA_INACTIVE && !FirstActivation) {
    FirstActivation = true;
    FPrevActiveWnd = reinterpret_cast<HWND>(Message.LParam);
  }
  TForm::Dispatch(Message);
}

void TPlayFreeStandingForm::FormCreate(TObject*) {
  FImageList = new TImageList(this);
  SetCaption(KeyNameFromExe(ParamStr(0)));
}

void TPlayFreeStandingForm::FormClose(TObject*, TCloseAction&) { Application->ProcessMessages(); }

void TPlayFreeStandingForm::FormDestroy(TObject*) {
  delete FImageList;
  FImageList = nullptr;
}

void TPlayFreeStandingForm::StartShow() {
  if (!FScreenSaver) {
    Label1->SetCaption("Initializing...");
    Show();
  }
  ExtractAndPlay(ParamStr(0));
  Application->ProcessMessages();
  PostMessageA(Handle(), WM_CLOSE, 0, 0);
}

void TPlayFreeStandingForm::Fail(const std::string& Msg) {
  if (!FScreenSaver) MessageBoxA(Handle(), Msg.c_str(), "Whoops!", MB_OK | MB_ICONERROR);
  FStream.reset();
  if (FFile != INVALID_HANDLE_VALUE) CloseHandle(FFile);
  FFile = INVALID_HANDLE_VALUE;
  // A failed run leaves nothing behind either.
  ZipMaster1->SetZipFileName("");
  ZipMaster1->Unload_Unz_Dll();
  RemoveWrittenFiles();
  Application->Terminate();
}

void TPlayFreeStandingForm::RemoveWrittenFiles() {
  // Another run's files may share the folder: only ours go.
  SetCurrentDir(FOldDir);
  FRunFolder.RemoveWritten();
}

bool TPlayFreeStandingForm::InputEndsRun(bool Throttled) {
  // A look at every key costs about a millisecond here.
  DWORD now = GetTickCount();
  if (Throttled && now - FInputChecked < kInputLookMs) return false;
  FInputChecked = now;
  return FInput.EndsShow();
}

void TPlayFreeStandingForm::ExtractAndPlay(const std::string& ProgramFile) {
  std::string folder;
  try {
    std::string temp = GetTempFolder();
    auto candidate = [&](int n) { return ShowTempFolder(temp, ParamStr(0), FPreview, FScreenSaver, n); };
    // The display settings start a new preview without waiting for the old
    // one to end: a preview beside a live one takes a folder of its own.
    if (FScreenSaver && FPreview) {
      if (!FRunFolder.ClaimFirstFree(candidate, kPreviewFolders)) {
        Fail("Every temporary folder of this program is in use.");
        return;
      }
    } else {
      FRunFolder.Use(candidate(0));
    }
    folder = FRunFolder.Path();
  } catch (const Exception& e) {
    Fail(e.Message);
    return;
  }
  FOldDir = GetCurrentDir();
  TStringList names;
  // A full-screen run ends on input while it unpacks, but only on what would
  // end the show, and not at all where the show would first ask for the
  // password: no window of ours is up to ask. The preview lives beside a
  // dialog the user works in.
  FEndOnInput = FScreenSaver && !FPreview && (PasswordVerified || !PasswordCheckApplies(SystemFolder()));
  if (FEndOnInput) FInput.Start();
  FInputChecked = GetTickCount() - 1000;

  FFile = CreateFileA(ProgramFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (FFile == INVALID_HANDLE_VALUE) {
    MessageBoxA(nullptr, "Unable to open the program file for input.", "Error", MB_OK | MB_ICONERROR);
    return;
  }
  FStream = std::make_unique<THandleStream>(FFile);

  TAppendedBlock block;
  try {
    if (!ReadAppendedBlock(*FStream, block)) {
      Fail("There's no slide show attached to this program!");
      return;
    }
  } catch (const Exception& e) {
    Fail(e.Message);
    return;
  }

  int code = 0;
  try {
    // The folder is made only now, so a run that fails before writing
    // leaves none behind. A file is ours once we have created it: one that
    // another run holds open is not.
    FRunFolder.Create();
    FRunFolder.CreateFile(folder + kUnzEngineFile);
    CopyStreamPart(*FStream, block.EngineOffset, block.EngineLength, folder + kUnzEngineFile);
    FRunFolder.CreateFile(folder + kArchiveFile);
    CopyStreamPart(*FStream, block.ArchiveOffset, block.ArchiveLength, folder + kArchiveFile);

    ZipMaster1->DLLDirectory = folder.substr(0, folder.size() - 1);
    ZipMaster1->Load_Unz_Dll();
    ZipMaster1->SetZipFileName(folder + kArchiveFile);
    ZipMaster1->ExtrBaseDir = ZipMaster1->DLLDirectory;
    for (int i = 0; i < ZipMaster1->Count(); ++i) names.Add(ZipMaster1->DirEntry(i).FileName);
    ZipMaster1->FSpecArgs()->Clear();

    // Libraries, fonts and sounds go to disk before a full-screen show;
    // pictures follow slide by slide.
    if (FScreenSaver && !FPreview) {
      for (const char* p : {"*.dll", "*.ttf", "*.mp3", "*.wav"}) ZipMaster1->FSpecArgs()->Add(p);
      ZipMaster1->Extract();
    }
    if (ZipMaster1->ErrCode == 0 || ZipMaster1->ErrCode == 100) {
      ZipMaster1->ErrCode = 0;
      ZipMaster1->FSpecArgs()->Clear();
      ZipMaster1->FSpecArgs()->Add(ShowFileEntryName(names));
      ZipMaster1->Extract();
    }
    code = ZipMaster1->ErrCode;
    Label1->SetCaption("");
    ProgressBar1->SetPosition(ProgressBar1->Max());
    Application->ProcessMessages();
  } catch (const Exception& e) {
    Fail(e.Message);
    return;
  }

  FStream.reset();
  CloseHandle(FFile);
  FFile = INVALID_HANDLE_VALUE;
  SetWindowState(wsMinimized);

  // Input after the last progress report ends the run too: the show's
  // window is not up yet to see it. Then the progress handler serves the
  // show's own sound extractions, which input does not cancel.
  if (code == 0 && FEndOnInput && InputEndsRun(false)) code = zeAborted;
  const bool readEndsOnInput = FEndOnInput;
  FEndOnInput = false;
  if (code == 0) {
    InstallFonts(folder);
    // Entries land without their folders: the show file is the extracted
    // file's own name.
    PlayShowFile(folder + SafeEntryFileName(ShowFileEntryName(names)), readEndsOnInput);
  } else if (!FScreenSaver) {
    std::string msg = "The following error occurred while attempting to extract your slide show files:\r" +
                      ZipMaster1->Message + " error code = " + IntToStr(code);
    MessageBoxA(Handle(), msg.c_str(), "Sorry", MB_OK | MB_ICONERROR);
  }
  CleanUp(names.Count());
}

void TPlayFreeStandingForm::PlayShowFile(const std::string& ShowFile, bool EndOnInput) {
  // A show that fails to load or play still leads to the clean-up; the
  // program then ends without a message.
  try {
    // Input that ends the unpacking ends the reading of a long show too.
    std::function<bool()> inputQuery;
    if (EndOnInput) inputQuery = [this] { return InputEndsRun(); };
    PlayOrPreviewShow(ShowFile, FImageList, FPreview, FScreenSaver, ZipMaster1, inputQuery);
  } catch (...) {
  }
}

void TPlayFreeStandingForm::CleanUp(int EntryCount) {
  ZipMaster1->SetZipFileName("");
  ZipMaster1->Unload_Unz_Dll();
  RemoveFonts(FRunFolder.Path());
  ProgressBar1->SetMax(EntryCount + 2);
  ProgressBar1->SetPosition(0);
  Label1->SetCaption("Cleaning up...");
  SetWindowState(wsNormal);
  Application->ProcessMessages();
  UnloadSoundLibrary();
  Sleep(5);
  RemoveWrittenFiles();
}

void TPlayFreeStandingForm::ZipMaster1Progress(TObject*, TProgressType ProgrType, const std::string& Filename,
                                               int64_t FileSize) {
  // Extractions of the playback's load thread report to nobody.
  if (GetCurrentThreadId() != MainThreadID) return;
  if (FEndOnInput && InputEndsRun()) ZipMaster1->Cancel = true;
  switch (ProgrType) {
    case TotalSize2Process:
      FTotalSize = static_cast<int32_t>(FileSize);
      FDoneSize = 0;
      ProgressBar1->SetMax(1001);
      ProgressBar1->SetPosition(1);
      break;
    case NewFile: {
      std::string name = Filename;
      for (char& c : name)
        if (c == '/') c = '\\';
      Label1->SetCaption("Extracting " + ExtractFileName(name));
      break;
    }
    case ProgressUpdate:
      FDoneSize += static_cast<int32_t>(FileSize);
      if (FTotalSize != 0)
        ProgressBar1->SetPosition(1 + static_cast<int>(Round(1000.0L * FDoneSize / FTotalSize)));
      break;
    default:
      break;
  }
  Application->ProcessMessages();
}
