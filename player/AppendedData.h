// The show data that the authoring tool appends to the program file, and the
// temporary folder it is unpacked into.
#pragma once
#include <cstdint>
#include <string>

#include "vcl/Classes.h"

// Where the appended block stores its offset: reserved words of the DOS
// header, just before the pointer to the PE header.
constexpr int64_t AppendedOffsetField = 48;

struct TAppendedBlock {
  int64_t EngineOffset = 0, EngineLength = 0;    // the unzip engine module
  int64_t ArchiveOffset = 0, ArchiveLength = 0;  // the ZIP archive
};

// Reads the layout of the appended block from the program file. Answers
// false when no show is attached: the offset at or past the end of the file,
// or a length that runs past it. A file too short for the offset field
// raises EReadError.
bool ReadAppendedBlock(vcl::TStream& Program, TAppendedBlock& Block);

// The same over any reader of the little-endian word at a position of a
// file of Size bytes: every length is checked against the size before the
// next word is read, so only the offset field can lie past the end.
template <class TReadU32At>
bool ReadAppendedBlock(int64_t Size, TReadU32At&& ReadU32At, TAppendedBlock& Block) {
  auto fits = [Size](int64_t pos, int64_t len) { return pos <= Size && len <= Size - pos; };
  int64_t a = ReadU32At(AppendedOffsetField);
  if (a >= Size || !fits(a, 12)) return false;
  int64_t n = ReadU32At(a + 8);
  if (!fits(a + 12, n) || !fits(a + 12 + n, 4)) return false;
  int64_t m = ReadU32At(a + 12 + n);
  if (!fits(a + 16 + n, m)) return false;
  Block.EngineOffset = a + 12;
  Block.EngineLength = n;
  Block.ArchiveOffset = a + 16 + n;
  Block.ArchiveLength = m;
  return true;
}

// Copies Length bytes from Offset of Source into a new file (replacing one),
// CopyPieceBytes at a time.
constexpr int32_t CopyPieceBytes = 1 << 20;
void CopyStreamPart(vcl::TStream& Source, int64_t Offset, int64_t Length, const std::string& FileName);

// The temporary folder of a run, ending in a backslash: the screen-saver
// runs keep preview and full-screen folders apart. A preview beside a live
// one takes a numbered folder (Number 1 and up).
std::string ShowTempFolder(const std::string& TempFolder, const std::string& ProgramPath, bool Preview,
                           bool ScreenSaver, int Number = 0);

// The archive entry to use as the show description: the first whose
// lower-cased name contains ".bld", else the last entry; lower-cased; empty
// for no entries.
std::string ShowFileEntryName(const vcl::TStringList& EntryNames);

// Removes the temporary folder's whole tree, files whose names begin with a
// dot included.
void RemoveShowFolder(const std::string& Folder);
