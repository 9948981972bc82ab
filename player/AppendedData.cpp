#include "AppendedData.h"

#include <windows.h>

#include <vector>

#include "QVLB_Common.h"
#include "vcl/SysUtils.h"

using namespace vcl;

bool ReadAppendedBlock(TStream& Program, TAppendedBlock& Block) {
  auto readU32At = [&Program](int64_t pos) {
    uint8_t b[4];
    Program.SetPosition(pos);
    Program.ReadBuffer(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  };
  return ReadAppendedBlock(Program.Size(), readU32At, Block);
}

void CopyStreamPart(TStream& Source, int64_t Offset, int64_t Length, const std::string& FileName) {
  TFileStream out(FileName, fmCreate);
  Source.SetPosition(Offset);
  // The archive can be a few hundred megabytes, and the show waits for it:
  // under this Wine 1 MB pieces take half the time of the stream's usual
  // 60 KB.
  if (Length > 0) out.CopyFrom(Source, Length, CopyPieceBytes);
}

std::string ShowTempFolder(const std::string& TempFolder, const std::string& ProgramPath, bool Preview,
                           bool ScreenSaver, int Number) {
  std::string stem = ChangeFileExt(ExtractFileName(ProgramPath), "");
  std::string tail = !ScreenSaver ? "" : Preview ? "~p" : "~s";
  if (ScreenSaver && Preview && Number > 0) tail += IntToStr(Number);
  return IncludeTrailingBackslash(TempFolder) + stem + tail + "\\";
}

std::string ShowFileEntryName(const TStringList& EntryNames) {
  std::string name;
  for (int i = 0; i < EntryNames.Count(); ++i) {
    name = LowerCase(EntryNames.Strings(i));
    if (name.find(".bld") != std::string::npos) break;
  }
  return name;
}

void RemoveShowFolder(const std::string& Folder) {
  std::string dir = IncludeTrailingBackslash(Folder);
  // All files go in one pass, dot-files included (DeleteFolder leaves those
  // alone, which would keep the folder alive); DeleteFolder then takes the
  // subfolders and the folder itself. Under Wine, deleting while the listing
  // runs makes it twice as slow, so the names are read first.
  struct TFile {
    std::string Name;
    DWORD Attributes;
  };
  std::vector<TFile> files;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back({fd.cFileName, fd.dwFileAttributes});
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  for (const TFile& f : files) {
    std::string path = dir + f.Name;
    if (f.Attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
  }
  DeleteFolder(dir, true);
}
