/*
 * Walks folder trees to list or delete files, and builds font registration, recycling and folder
 * removal on that walk; beside it stand small helpers for registry Booleans, key names and system
 * folders. FindFiles packs its arguments into a TScan, and FindFilesIn runs a file pass and, where
 * needed, a folder pass through ScanFolder. ScanFolder calls FindFilesIn again for each subfolder
 * it enters, so a deletion works from the bottom up and each folder is emptied before its last
 * removal attempt.
 */
#include "QVLB_Common.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "vcl/Registry.h"

using namespace vcl;

const char* const DefaultKeyName = "Quorvelanthimbra";

std::string KeyNameFromExe(const std::string& exePath) {
  std::string name = ExtractFileName(exePath);
  // The last four characters go whatever they are: "Trip.scr" gives "Trip", a four-character name
  // gives an empty string, and a shorter name stays whole.
  if (name.size() >= 4) name.resize(name.size() - 4);
  return name;
}

std::string ProgramKeyName() { return KeyNameFromExe(ParamStr(0)); }

static std::string EffectiveKey(const std::string& KeyName) { return KeyName.empty() ? DefaultKeyName : KeyName; }

bool RegReadBool(const std::string& Section, const std::string& Ident, bool Default, const std::string& KeyName) {
  TRegIniFile reg(EffectiveKey(KeyName));
  return reg.ReadBool(Section, Ident, Default);
}

void RegWriteBool(const std::string& Section, const std::string& Ident, bool Value, const std::string& KeyName) {
  TRegIniFile reg(EffectiveKey(KeyName));
  reg.WriteBool(Section, Ident, Value);
}

namespace {

enum class TPass { Files, Folders };

struct TScan {
  std::string Mask;  // the caller's mask: its file pattern is used for every level
  TStringList* List;
  bool Recurse, DeleteFound, ListFolders;
};

// The attributes come from the folder listing: asking again costs a lookup
// per file.
void ClearReadOnly(const std::string& path, DWORD a) {
  if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

void ScanFolder(const TScan& s, const std::string& pattern, TPass pass);

void FindFilesIn(const TScan& s) {
  std::string path = ExtractFilePath(s.Mask);
  std::string saved = GetCurrentDir();
  ScanFolder(s, s.Mask, TPass::Files);
  // Folders need a pass of their own with "*.*", because a mask such as "*.ttf" would not match
  // the subfolders' names.
  if (s.Recurse || s.DeleteFound || s.ListFolders) ScanFolder(s, path + "*.*", TPass::Folders);
  SetCurrentDir(saved);
}

void ScanFolder(const TScan& s, const std::string& pattern, TPass pass) {
  std::string path = ExtractFilePath(s.Mask);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      // This skips "." and "..", which would otherwise make the walk recurse without end. A folder
      // that holds any other dot name is not empty after a deletion, so it stays.
      if (name.empty() || name[0] == '.') continue;
      bool isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      std::string full = path + name;
      if (!isDir) {
        if (pass != TPass::Files) continue;
        // Deletion wins over listing: a deleted file is not added to List. The read-only flag goes
        // first because DeleteFileA refuses such files.
        if (s.DeleteFound) {
          ClearReadOnly(full, fd.dwFileAttributes);
          DeleteFileA(full.c_str());
        } else if (s.List) {
          s.List->Add(full);
        }
        continue;
      }
      if (pass != TPass::Folders) continue;
      if (s.ListFolders && !s.DeleteFound && s.List) s.List->Add(full);
      // A junction or symbolic link is removed itself, never walked: its
      // target lies outside the tree being deleted.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (s.DeleteFound) {
          ClearReadOnly(full, fd.dwFileAttributes);
          RemoveDirectoryA(full.c_str());
        }
        continue;
      }
      if (s.Recurse || s.DeleteFound) {
        TScan sub = s;
        // The file pattern moves down a level: mask "C:\a\*.ttf" and subfolder "b" give
        // "C:\a\b\*.ttf". Clearing ListFolders below limits listed folders to the top level.
        sub.Mask = full + "\\" + ExtractFileName(s.Mask);
        sub.ListFolders = false;
        FindFilesIn(sub);
        if (s.DeleteFound) {
          ClearReadOnly(full, fd.dwFileAttributes);
          SetCurrentDir(path);
          RemoveDirectoryA(full.c_str());
        }
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  // This runs after both passes. The removal after the file pass fails while subfolders remain,
  // and the one after the folder pass then succeeds if nothing is left. The current folder moves
  // to the parent first, since Windows does not remove a process's current folder.
  if (s.DeleteFound) {
    std::string folder = ExcludeTrailingBackslash(path);
    if (folder.empty()) return;
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::string parent = ExtractFilePath(folder);
    if (!parent.empty()) SetCurrentDir(parent);
    RemoveDirectoryA(folder.c_str());
  }
}

}  // namespace

void FindFiles(const std::string& Mask, TStringList* List, bool Recurse, bool DeleteFound, bool ListFolders) {
  FindFilesIn(TScan{Mask, List, Recurse, DeleteFound, ListFolders});
}

void DeleteFolder(std::string Folder, bool Delete) {
  Folder = IncludeTrailingBackslash(Folder);
  TStringList files;
  // Recurse is false, yet a deletion still enters subfolders because DeleteFound alone opens them;
  // files then stays empty.
  FindFiles(Folder + "*.*", &files, false, Delete, false);
  if (!Delete) RecycleFiles(files);
}

void RecycleFiles(const TStringList& Files) {
  if (Files.Count() == 0) return;
  std::string from;
  for (int i = 0; i < Files.Count(); ++i) {
    from += Files.Strings(i);
    from += '\0';
  }
  // The shell reads a list of names each ended by a null, with one more null closing the list:
  // "a\0b\0\0". FOF_ALLOWUNDO makes the delete a move to the recycle bin.
  from += '\0';
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO;
  SHFileOperationA(&op);
}

static void ForEachFont(const std::string& Folder, int(WINAPI* fn)(LPCSTR)) {
  TStringList fonts;
  // Folder must end in a backslash, as the pattern is appended directly. The list is read from
  // disk on each call, so RemoveFonts has to run before the font files are deleted.
  FindFiles(Folder + "*.ttf", &fonts, false, false, false);
  for (int i = 0; i < fonts.Count(); ++i) fn(fonts.Strings(i).c_str());
}

void InstallFonts(const std::string& Folder) { ForEachFont(Folder, AddFontResourceA); }

void RemoveFonts(const std::string& Folder) { ForEachFont(Folder, RemoveFontResourceA); }

bool IsWinNT() {
  OSVERSIONINFOA vi = {};
  vi.dwOSVersionInfoSize = sizeof vi;
  GetVersionExA(&vi);
  return vi.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS;
}

std::string GetTempFolder() {
  char buf[MAX_PATH] = {};
  DWORD n = GetTempPathA(MAX_PATH, buf);
  // GetTempPathA returns 0 on failure and the needed size when the buffer is too small, so neither
  // case leaves a usable path.
  if (n == 0 || n >= MAX_PATH) throw EOSError("No temporary folder is available");
  std::string dir = IncludeTrailingBackslash(std::string(buf, n));
  ForceDirectories(dir);
  return dir;
}

std::string GetMyDocumentsFolder() {
  char buf[MAX_PATH] = {};
  if (SHGetSpecialFolderPathA(nullptr, buf, CSIDL_PERSONAL, FALSE)) {
    std::string p = buf;
    // A path under four characters, such as "C:\", is treated like a failed query and the
    // program's own folder is used.
    if (p.size() >= 4) return p;
  }
  return ExcludeTrailingBackslash(ExtractFilePath(ParamStr(0)));
}
