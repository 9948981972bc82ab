#include "RunFolder.h"

#include <cstdint>
#include <cstdio>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

using namespace vcl;

TRunFolder::~TRunFolder() { Release(); }

std::string TRunFolder::ClaimName(const std::string& Folder) {
  // Object names may not hold backslashes and are short: the folder goes
  // in as a hash of its lower-cased path.
  uint64_t h = 1469598103934665603ull;
  for (char c : LowerCase(IncludeTrailingBackslash(Folder))) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char name[64];
  std::snprintf(name, sizeof name, "QVLBss run folder %016llx", static_cast<unsigned long long>(h));
  return name;
}

bool TRunFolder::Claim(const std::string& Folder) {
  Release();
  HANDLE h = CreateMutexA(nullptr, FALSE, ClaimName(Folder).c_str());
  // No handle: an object of that name we may not open, so in use as well.
  if (!h) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return false;
  }
  FClaim = h;
  FPath = IncludeTrailingBackslash(Folder);
  return true;
}

bool TRunFolder::ClaimFirstFree(const std::function<std::string(int)>& Candidate, int Count) {
  for (int i = 0; i < Count; ++i)
    if (Claim(Candidate(i))) return true;
  return false;
}

void TRunFolder::Use(const std::string& Folder) {
  Release();
  FPath = IncludeTrailingBackslash(Folder);
}

void TRunFolder::Create() {
  std::string dir = ExcludeTrailingBackslash(FPath);
  if (DirectoryExists(dir)) return;
  FMade = ForceDirectories(dir);
}

void TRunFolder::CreateFile(const std::string& File) {
  { TFileStream f(File, fmCreate); }
  Written(File);
}

void TRunFolder::Written(const std::string& File) {
  std::lock_guard<std::mutex> hold(FLock);
  FFiles.emplace(LowerCase(File), File);
}

void TRunFolder::RemoveWritten() {
  std::map<std::string, std::string> files;
  {
    std::lock_guard<std::mutex> hold(FLock);
    files.swap(FFiles);
  }
  for (const auto& [key, f] : files) {
    DWORD attr = GetFileAttributesA(f.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (attr & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(f.c_str(), attr & ~DWORD(FILE_ATTRIBUTE_READONLY));
    DeleteFileA(f.c_str());
  }
  // Only an empty folder goes: what others put there stays, and so does it.
  if (FMade && !FPath.empty()) RemoveDirectoryA(ExcludeTrailingBackslash(FPath).c_str());
  FMade = false;
  Release();
}

void TRunFolder::Release() {
  if (FClaim) CloseHandle(FClaim);
  FClaim = nullptr;
}
