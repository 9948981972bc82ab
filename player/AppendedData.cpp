#include "AppendedData.h"

#include <windows.h>

#include "QVLB_Common.h"
#include "vcl/SysUtils.h"

using namespace vcl;

static uint32_t ReadU32(TStream& s) {
  uint8_t b[4];
  s.ReadBuffer(b, 4);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool ReadAppendedBlock(TStream& Program, TAppendedBlock& Block) {
  int64_t size = Program.Size();
  Program.SetPosition(AppendedOffsetField);
  int64_t a = ReadU32(Program);
  // Every length is checked against what the file holds before anything is
  // copied out of it.
  auto fits = [size](int64_t pos, int64_t len) { return pos <= size && len <= size - pos; };
  if (a >= size || !fits(a, 12)) return false;
  Program.SetPosition(a + 8);
  int64_t n = ReadU32(Program);
  if (!fits(a + 12, n) || !fits(a + 12 + n, 4)) return false;
  Program.SetPosition(a + 12 + n);
  int64_t m = ReadU32(Program);
  if (!fits(a + 16 + n, m)) return false;
  Block.EngineOffset = a + 12;
  Block.EngineLength = n;
  Block.ArchiveOffset = a + 16 + n;
  Block.ArchiveLength = m;
  return true;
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
