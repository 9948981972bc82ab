/*
 * Opens a ZIP archive through libzip and extracts selected entries flat into one folder.
 * SetZipFileName opens the archive and fills FEntries, whose positions are libzip's own entry
 * indexes. Extract picks a batch from that list, checks each entry's name and size, and hands it
 * to ExtractEntry, which writes the file and deletes it again on failure. Results travel through
 * ErrCode and Message, where a later error replaces an earlier one.
 */
#include "ZipMaster.h"

#include <windows.h>
#include <zip.h>

#include <memory>

#include "vcl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TZipMaster, TComponent)

static zip_t* Za(void* p) { return static_cast<zip_t*>(p); }

TZipMaster::TZipMaster(TComponent* AOwner) : TComponent(AOwner) {}

TZipMaster::~TZipMaster() { Close(); }

int TZipMaster::Load_Unz_Dll() {
  // No library is loaded here: the call sets a flag and answers a fixed version number.
  FEngineLoaded = true;
  return UnzDllVersion;
}

void TZipMaster::Unload_Unz_Dll() { FEngineLoaded = false; }

void TZipMaster::SetError(int Code, const std::string& Text) {
  ErrCode = Code;
  Message = Text;
}

void TZipMaster::Close() {
  // The archive is only read, so it is discarded, which frees it without writing anything back.
  // The pointer is then cleared, so a second Close does nothing to it.
  if (FArchive) zip_discard(Za(FArchive));
  FArchive = nullptr;
  FEntries.clear();
}

void TZipMaster::SetZipFileName(const std::string& Name) {
  Close();
  FZipFileName = Name;
  if (Name.empty()) return;
  zip_error_t err;
  zip_error_init(&err);
  // The ANSI source: our paths are ANSI strings, not UTF-8.
  zip_source_t* src = zip_source_win32a_create(Name.c_str(), 0, -1, &err);
  if (!src) {
    SetError(zeNoArchive, "Unable to open the archive " + Name + ": " + zip_error_strerror(&err));
    zip_error_fini(&err);
    return;
  }
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) {
    // A failed open leaves the source with the caller, so it is freed here. After a successful
    // open it belongs to the archive and must not be freed separately.
    zip_source_free(src);
    int ze = zip_error_code_zip(&err);
    // Failing to reach or read the file counts as no archive; other errors count as a bad one.
    int code = ze == ZIP_ER_OPEN || ze == ZIP_ER_NOENT || ze == ZIP_ER_READ ? zeNoArchive : zeBadArchive;
    SetError(code, "Unable to read the archive " + Name + ": " + zip_error_strerror(&err));
    zip_error_fini(&err);
    return;
  }
  zip_error_fini(&err);
  FArchive = za;
  // Set as the archive's default, since ExtractEntry opens entries without passing a password.
  if (!Password.empty()) zip_set_default_password(za, Password.c_str());
  zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    const bool known = zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) == 0;
    auto has = [&](zip_uint64_t field) { return known && (st.valid & field); };
    // An entry is added even when its details cannot be read, with an empty name and zero sizes.
    // Skipping it would shift the later positions away from libzip's indexes.
    FEntries.push_back(MakeZipDirEntry(has(ZIP_STAT_NAME) ? st.name : "", has(ZIP_STAT_SIZE) ? st.size : 0,
                                       has(ZIP_STAT_COMP_SIZE) ? st.comp_size : 0,
                                       has(ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE));
  }
}

void TZipMaster::Progress(TProgressType Kind, const std::string& Name, int64_t Size) {
  if (OnProgress) OnProgress(this, Kind, Name, Size);
}

// The folder made absolute, ending in a backslash; empty when it cannot be.
static std::string FullFolder(const std::string& Base) {
  char full[MAX_PATH * 2];
  DWORD b = GetFullPathNameA(Base.c_str(), sizeof full, full, nullptr);
  // Zero means failure, and a result as large as the buffer or larger means the path did not fit.
  if (b == 0 || b >= sizeof full) return {};
  return IncludeTrailingBackslash(full);
}

// True when Path, made absolute, names a file directly inside BaseFull:
// catches device names (which resolve to \\.\) and anything the name checks
// missed.
static bool LandsInside(const std::string& BaseFull, const std::string& Path) {
  if (BaseFull.empty()) return false;
  char full[MAX_PATH * 2];
  char* part = nullptr;
  DWORD n = GetFullPathNameA(Path.c_str(), sizeof full, full, &part);
  if (n == 0 || n >= sizeof full) return false;
  std::string f = full;
  // BaseFull ends in a backslash, so "C:\out\" does not accept "C:\output\a.txt". A further
  // backslash after it would mean a subfolder, which is refused too.
  return f.size() > BaseFull.size() && SameText(f.substr(0, BaseFull.size()), BaseFull) &&
         f.find('\\', BaseFull.size()) == std::string::npos;
}

static std::string SystemErrorText() { return "system error " + IntToStr(GetLastError()); }

static uint64_t FreeSpace(const std::string& Dir) {
  ULARGE_INTEGER avail;
  // When the free space cannot be learned, room sets no limit; MaxEntrySize still applies, and a
  // full disk shows up as a failed write.
  if (!GetDiskFreeSpaceExA(IncludeTrailingBackslash(Dir).c_str(), &avail, nullptr, nullptr)) return UINT64_MAX;
  return avail.QuadPart;
}

// Not a plain query: it also records zeAborted when Cancel is set.
bool TZipMaster::Aborted() {
  if (!Cancel) return false;
  SetError(zeAborted, "Extraction cancelled");
  return true;
}

// The output file is opened first and by its name alone: under Wine every
// lookup of a name that is not yet in the folder reads the whole folder, so
// one more query per entry (does it exist, is it read-only) doubles the cost
// of a large batch. An existing read-only file shows up as a refused open.
static HANDLE CreateTarget(const std::string& Target, bool OverWrite) {
  DWORD how = OverWrite ? CREATE_ALWAYS : CREATE_NEW;
  HANDLE h = CreateFileA(Target.c_str(), GENERIC_WRITE, 0, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && OverWrite && GetLastError() == ERROR_ACCESS_DENIED) {
    DWORD attr = GetFileAttributesA(Target.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) &&
        !(attr & FILE_ATTRIBUTE_DIRECTORY) &&
        SetFileAttributesA(Target.c_str(), attr & ~DWORD(FILE_ATTRIBUTE_READONLY)))
      h = CreateFileA(Target.c_str(), GENERIC_WRITE, 0, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
    else
      SetLastError(ERROR_ACCESS_DENIED);
  }
  return h;
}

// Writes one entry to Target and answers true only when exactly the stated number of bytes was
// written. Once the file has been created, every failure passes through the common end, which
// closes and deletes it.
bool TZipMaster::ExtractEntry(int Index, const std::string& Target, std::vector<char>& Buffer) {
  const ZipDirEntry& e = FEntries[static_cast<size_t>(Index)];
  bool overWrite = (ExtrOptions & ExtrOverWrite) != 0;
  HANDLE h = CreateTarget(Target, overWrite);
  if (h == INVALID_HANDLE_VALUE) {
    // Without overwriting, a file that is there is left alone.
    if (!overWrite && GetLastError() == ERROR_FILE_EXISTS) return false;
    SetError(zeWrite, "Unable to create " + Target + ": " + SystemErrorText());
    return false;
  }
  if (OnFileCreated) OnFileCreated(Target);
  bool ok = true;
  zip_file_t* zf = zip_fopen_index(Za(FArchive), static_cast<zip_uint64_t>(Index), 0);
  if (!zf) {
    zip_error_t* ze = zip_get_error(Za(FArchive));
    int code = zip_error_code_zip(ze);
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD)
      SetError(zePassword, "Wrong or missing password for " + e.FileName);
    else
      SetError(zeRead, "Unable to read " + e.FileName + ": " + zip_error_strerror(ze));
    ok = false;
  } else {
    Progress(NewFile, e.FileName, static_cast<int64_t>(e.UncompressedSize));
  }
  // Closes the entry on every way out; a null zf is left alone by unique_ptr, and the loop below
  // is skipped because ok is false.
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zf, zip_fclose);
  uint64_t done = 0;
  while (ok && !Aborted()) {
    zip_int64_t got = zip_fread(zf, Buffer.data(), Buffer.size());
    if (got < 0) {
      zip_error_t* ze = zip_file_get_error(zf);
      int code = zip_error_code_zip(ze);
      if (code == ZIP_ER_WRONGPASSWD)
        SetError(zePassword, "Wrong or missing password for " + e.FileName);
      else
        SetError(zeRead, "Damaged entry " + e.FileName + ": " + zip_error_strerror(ze));
      ok = false;
      break;
    }
    if (got == 0) break;
    done += static_cast<uint64_t>(got);
    // The directory's size is what was checked against the cap and the
    // free space: data beyond it is damage.
    if (done > e.UncompressedSize) {
      SetError(zeRead, "Damaged entry " + e.FileName + ": more data than its stated size");
      ok = false;
      break;
    }
    DWORD written = 0;
    if (!WriteFile(h, Buffer.data(), static_cast<DWORD>(got), &written, nullptr) ||
        written != static_cast<DWORD>(got)) {
      SetError(zeWrite, "Unable to write " + Target + ": " + SystemErrorText());
      ok = false;
      break;
    }
    Progress(ProgressUpdate, e.FileName, got);
  }
  // Aborted ends the loop with ok still true. Clearing it here gets the partial file deleted and
  // keeps the length check below from replacing zeAborted.
  if (ok && Cancel) ok = false;
  if (ok && done != e.UncompressedSize) {
    SetError(zeRead, "Damaged entry " + e.FileName + ": shorter than its stated size");
    ok = false;
  }
  // The file was opened without sharing, so it must be closed before it can be deleted.
  CloseHandle(h);
  if (!ok) DeleteFileA(Target.c_str());
  return ok;
}

// Extracts the files matching FSpecs and answers how many were written. The specs serve one call
// and are cleared even when no archive is open. A refused or failed entry does not stop the batch,
// so ErrCode may be set although files were written.
int TZipMaster::Extract() {
  SetError(zeNone, "");
  Cancel = false;
  int written = 0;
  if (!FArchive) {
    SetError(zeNoArchive, "No archive is open");
    FSpecs.Clear();
    return 0;
  }
  std::vector<std::string> specs;
  for (int i = 0; i < FSpecs.Count(); ++i) specs.push_back(FSpecs.Strings(i));
  FSpecs.Clear();
  const TZipBatch batch = SelectZipBatch(FEntries, specs);
  Progress(TotalFiles2Process, "", static_cast<int64_t>(batch.Entries.size()));
  Progress(TotalSize2Process, "", static_cast<int64_t>(batch.TotalBytes));
  std::string base = ExcludeTrailingBackslash(ExtrBaseDir);
  std::string baseFull = FullFolder(base);
  // The free space is asked once; each entry written takes its share.
  uint64_t room = batch.Entries.empty() ? 0 : FreeSpace(base);
  std::vector<char> buffer(batch.Entries.empty() ? 0 : 64 * 1024);
  for (int i : batch.Entries) {
    // Leaves the loop but not the method, so EndOfBatch is reported after a cancel too.
    if (Aborted()) break;
    const ZipDirEntry& e = FEntries[static_cast<size_t>(i)];
    std::string name = SafeEntryFileName(e.FileName);
    std::string target = base + "\\" + name;
    if (name.empty() || !LandsInside(baseFull, target)) {
      SetError(zeBadName, "Refused entry name " + e.FileName);
      continue;
    }
    if (!ZipEntryFits(e, MaxEntrySize, room)) {
      SetError(zeTooLarge, "Not enough room for " + e.FileName);
      continue;
    }
    if (ExtractEntry(i, target, buffer)) {
      ++written;
      // Cannot go below zero, since ZipEntryFits held the size to room. With 100 left, a 60-byte
      // entry leaves 40, and a following 50-byte one is refused. Failed entries were deleted and
      // take nothing.
      room -= e.UncompressedSize;
    }
  }
  Progress(EndOfBatch, "", 0);
  return written;
}

}  // namespace vcl
