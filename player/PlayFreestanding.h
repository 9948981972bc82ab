// The hidden extraction window: unpacks the show appended to the program,
// plays it (or its preview) and removes everything it wrote.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "player/ExtractionInput.h"
#include "player/RunFolder.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/StdCtrls.h"
#include "zip/ZipMaster.h"

// The archive password: the build's value unless the program's registry key
// holds one. Never shown or logged.
std::string ArchivePassword();

class TPlayFreeStandingForm : public vcl::TForm {
  VCL_DECLARE_CLASS(TPlayFreeStandingForm)
 public:
  explicit TPlayFreeStandingForm(vcl::TComponent* AOwner);
  ~TPlayFreeStandingForm() override;

  vcl::TZipMaster* ZipMaster1;
  vcl::TLabel* Label1;
  vcl::TProgressBar* ProgressBar1;

  int32_t FTotalSize = 0;
  int32_t FDoneSize = 0;
  vcl::TImageList* FImageList = nullptr;
  HWND FPrevActiveWnd = nullptr;
  bool FScreenSaver = false;
  bool FPreview = false;

  // Runs the whole preview or show on the program's own file, then posts
  // itself a close so the message loop that follows ends at once.
  void StartShow();
  void ExtractAndPlay(const std::string& ProgramFile);
  void ZipMaster1Progress(vcl::TObject* Sender, vcl::TProgressType ProgrType, const std::string& Filename,
                          int64_t FileSize);

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void Dispatch(vcl::TMessage& Message) override;

 private:
  void FormCreate(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  void FormDestroy(vcl::TObject* Sender);
  void Fail(const std::string& Msg);
  // EndOnInput: input that would end the show ends the reading of it.
  void PlayShowFile(const std::string& ShowFile, bool EndOnInput);
  void CleanUp(int EntryCount);
  void RemoveWrittenFiles();
  bool InputEndsRun(bool Throttled = true);

  std::unique_ptr<vcl::THandleStream> FStream;
  HANDLE FFile = INVALID_HANDLE_VALUE;
  // The run's temporary folder with what the run wrote there, and the
  // current folder to return to.
  TRunFolder FRunFolder;
  std::string FOldDir;
  // Input while the archive is unpacked, what it would do to the show, and
  // when it was last looked at.
  TExtractionInput FInput;
  bool FEndOnInput = false;
  DWORD FInputChecked = 0;
};
