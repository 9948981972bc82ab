// Helpers the player's units share: registry Booleans, file-tree listing and
// deletion, fonts of a folder, platform and folder queries.
#pragma once
#include <string>

#include "vcl/Classes.h"

// The key the program keeps its settings (and its mutex name) under: the
// executable's file name less its last four characters.
extern const char* const DefaultKeyName;  // used when that leaves nothing
std::string KeyNameFromExe(const std::string& exePath);
std::string ProgramKeyName();  // from the running executable

bool RegReadBool(const std::string& Section, const std::string& Ident, bool Default, const std::string& KeyName);
void RegWriteBool(const std::string& Section, const std::string& Ident, bool Value, const std::string& KeyName);

// Lists (or deletes) the files matching Mask, a folder path ending in a file
// pattern. Names beginning with "." are never touched.
void FindFiles(const std::string& Mask, vcl::TStringList* List, bool Recurse, bool DeleteFound, bool ListFolders);
// Deletes (True) or recycles (False) the folder tree, top folder included.
void DeleteFolder(std::string Folder, bool Delete);
void RecycleFiles(const vcl::TStringList& Files);

void InstallFonts(const std::string& Folder);
void RemoveFonts(const std::string& Folder);

bool IsWinNT();
// Ends in a backslash; created when missing. Raises when the system gives no
// temporary path.
std::string GetTempFolder();
std::string GetMyDocumentsFolder();
