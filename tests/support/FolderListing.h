// What a folder holds, for tests that check what was written where.
#pragma once
#include <set>
#include <string>

// Names of the files and folders directly in Dir ("." and ".." left out);
// lower-cased when asked.
std::set<std::string> FolderEntries(const std::string& Dir, bool LowerCase = false);
