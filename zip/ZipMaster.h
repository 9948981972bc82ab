// The archive component: reads a ZIP archive's directory and extracts
// entries chosen by name or wildcard into one folder, without their folder
// names. The unzip engine is built in (libzip); loading and unloading it only
// keep the component's outward behaviour.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZipEntries.h"
#include "vcl/Classes.h"

namespace vcl {

enum TExtrOption : unsigned {
  ExtrDirNames = 1,   // not honoured: entries always land without folders
  ExtrOverWrite = 2,  // replace existing files (else they are left alone)
};
using TExtrOptions = unsigned;

enum TProgressType {
  NewFile = 0,             // a file starts: its name and uncompressed size
  ProgressUpdate = 1,      // bytes written since the last report
  EndOfBatch = 2,
  TotalFiles2Process = 3,  // number of files of the batch
  TotalSize2Process = 4,   // total bytes of the batch
};
using TProgressEvent =
    std::function<void(TObject* Sender, TProgressType ProgrType, const std::string& Filename, int64_t FileSize)>;

class TZipMaster : public TComponent {
  VCL_DECLARE_CLASS(TZipMaster)
 public:
  explicit TZipMaster(TComponent* AOwner = nullptr);
  ~TZipMaster() override;

  std::string DLLDirectory;
  // Extraction target, without a trailing backslash.
  std::string ExtrBaseDir;
  TExtrOptions ExtrOptions = 0;
  bool Unattended = false;
  // Used for encrypted entries only; never reported anywhere.
  std::string Password;
  int MinUnzDllVers = 0;
  TProgressEvent OnProgress;
  // Told the path of every file an extraction creates or replaces, once it
  // is open for writing, on the extracting thread.
  std::function<void(const std::string& FileName)> OnFileCreated;
  // Entries above this uncompressed size are refused.
  uint64_t MaxEntrySize = uint64_t(1) << 30;

  // Setting a name opens the archive and reads its directory; an empty name
  // closes it. A failure leaves an empty list and sets ErrCode.
  const std::string& ZipFileName() const { return FZipFileName; }
  void SetZipFileName(const std::string& Name);

  int Count() const { return static_cast<int>(FEntries.size()); }
  const ZipDirEntry& DirEntry(int i) const { return FEntries.at(static_cast<size_t>(i)); }

  // Entry names or wildcard patterns (* and ?), one a line, compared without
  // regard to case and with / and \ alike; an empty list or a first line
  // "*.*" takes every entry. Emptied by every extraction.
  TStringList* FSpecArgs() { return &FSpecs; }

  // Extracts the entries that FSpecArgs selects into ExtrBaseDir, overwriting
  // when ExtrOverWrite is set. Answers the number of files written; ErrCode
  // and Message tell how the batch ended (a batch that matches nothing is a
  // success).
  int Extract();

  int ErrCode = 0;
  std::string Message;
  // Set from the progress event to end the running batch: the file being
  // written is removed, no further entry starts, and the batch ends with
  // zeAborted. Cleared when a batch starts.
  bool Cancel = false;

  // The built-in engine's version; there is nothing to load.
  int Load_Unz_Dll();
  void Unload_Unz_Dll();
  bool UnzDllLoaded() const { return FEngineLoaded; }
  static constexpr int UnzDllVersion = 179;

 private:
  void Close();
  void SetError(int Code, const std::string& Text);
  bool ExtractEntry(int Index, const std::string& Target, std::vector<char>& Buffer);
  void Progress(TProgressType Kind, const std::string& Name, int64_t Size);
  bool Aborted();

  std::string FZipFileName;
  void* FArchive = nullptr;  // zip_t
  std::vector<ZipDirEntry> FEntries;
  TStringList FSpecs;
  bool FEngineLoaded = false;
};

}  // namespace vcl
