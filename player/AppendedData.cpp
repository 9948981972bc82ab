#include "AppendedData.h"

#include <windows.h>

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
  if (Length > 0) out.CopyFrom(Source, Length);
}

std::string ShowTempFolder(const std::string& TempFolder, const std::string& ProgramPath, bool Preview,
                           bool ScreenSaver) {
  std::string stem = ChangeFileExt(ExtractFileName(ProgramPath), "");
  const char* tail = !ScreenSaver ? "\\" : Preview ? "~p\\" : "~s\\";
  return IncludeTrailingBackslash(TempFolder) + stem + tail;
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
  // DeleteFolder leaves dot-files alone, which would keep the folder alive.
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + ".*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == ".." || (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      SetFileAttributesA((dir + name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA((dir + name).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  DeleteFolder(dir, true);
}
