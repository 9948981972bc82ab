/*
 * Collects a folder's entries with a "*" search into a sorted set; a search that cannot start
 * gives an empty set, just as an empty folder does.
 */
#include "FolderListing.h"

#include <windows.h>

#include "vcl/SysUtils.h"

std::set<std::string> FolderEntries(const std::string& Dir, bool LowerCase) {
  std::set<std::string> r;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((vcl::IncludeTrailingBackslash(Dir) + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return r;
  do {
    std::string n = fd.cFileName;
    if (n != "." && n != "..") r.insert(LowerCase ? vcl::LowerCase(n) : n);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return r;
}
