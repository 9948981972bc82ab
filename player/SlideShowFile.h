// Primitives of the show description file: signatures and their feature
// masks, fixed fields, the string-list encoding and length-prefixed blocks.
// The file is untrusted: every length is checked against what remains in the
// stream and against a cap before anything is allocated. The reader built on
// them (TSlideShow::LoadFromFile and each part's LoadFromStream, declared
// with the model) is in SlideShowFile.cpp too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Classes.h"

// Feature bits of FormatFlags; each newer version adds one.
// clang-format off
enum : uint16_t {
  ffStyleSheetFrame = 0x001,  // 8.3: style sheet ends with a picture frame
  ffLongPositions = 0x002,    // 8.2: 32-bit positions, slide picture frame
  ffHiMetric = 0x004,         // 8.1: positions and sizes in HIMETRIC units
  ffVersion80 = 0x008,        // 8.0: thumbnail size, caption options, crop ...
  ffVersion70 = 0x010,        // 7.0: cursor flag, 31-byte transitions, sounds ...
  ffFieldRecords = 0x020,     // 6.0: style sheet, field-by-field slide records
  ffOldRecordSpare = 0x040,   // 5.2: a spare byte after each old slide record
  ffDesignSize = 0x080,       // 5.0: design screen size in the header
  ffHeaderSkip = 0x100,       // 4.0: five header bytes the player skips
};
// clang-format on

struct TShowSignature {
  const char* Text;
  uint16_t Flags;
};
constexpr int ShowSignatureCount = 11;
extern const TShowSignature ShowSignatures[ShowSignatureCount];

constexpr int ShowHeaderSize = 43;
// The mask of the signature in the first 41 header bytes (length byte and
// 40 characters), 0 when none matches exactly.
uint16_t FormatFlagsOfHeader(const uint8_t* header);

// Caps on what a file may ask for, beyond the bytes it holds.
constexpr int32_t MaxShowStringLength = 1 << 20;
constexpr int32_t MaxShowListStrings = 65536;
constexpr int32_t MaxThumbnailFileSize = 64 << 20;
constexpr int32_t MaxThumbnailEdge = 4096;

int64_t BytesLeft(vcl::TStream& Stream);

// A fixed-size field: a field cut off by the end of the stream keeps its
// previous value (the reader's default); the stream is then at its end, which
// ends the slide loop.
bool ReadField(vcl::TStream& Stream, void* Dest, int32_t Size);
template <class T>
bool ReadField(vcl::TStream& Stream, T& Value) {
  T tmp;
  if (!ReadField(Stream, &tmp, static_cast<int32_t>(sizeof tmp))) return false;
  Value = tmp;
  return true;
}
// Any non-zero byte is True.
bool ReadBoolField(vcl::TStream& Stream, bool& Value);
void SkipField(vcl::TStream& Stream, int32_t Size);

// String lists: 0x01, then strings as 0x06 + 1-byte length or 0x0C + 4-byte
// length followed by the characters, then 0x00. Any other byte, or a string
// that runs past the end, raises EReadError.
void ReadStringList(vcl::TStream& Stream, std::vector<std::string>& Strings);
void ReadStringList(vcl::TStream& Stream, vcl::TStringList& Strings);  // emptied first
// A single-string field: a list holding exactly one string.
std::string ReadListString(vcl::TStream& Stream);

// Length bytes of a block (a thumbnail's BMP file); a length past the end of
// the stream or above the cap raises EReadError.
std::vector<uint8_t> ReadBlock(vcl::TStream& Stream, int32_t Length, int32_t Cap);

// Checks that Data is a BMP file whose header, palette and pixels fit in it
// and whose edges are at most MaxEdge; raises EReadError otherwise.
void CheckBitmapFile(const std::vector<uint8_t>& Data, int32_t MaxEdge);

// A read-only stream over another one that reads ahead in blocks, so the
// byte-wise list reader does not cost one platform read per byte; seeking
// back gives unused look-ahead back.
class TBufferedReadStream : public vcl::TStream {
 public:
  explicit TBufferedReadStream(vcl::TStream& Source);
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, vcl::TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }

 private:
  vcl::TStream& FSource;
  int64_t FSize;
  int64_t FPos = 0;  // logical position
  int64_t FBufStart = 0;  // file offset of FBuf[0]
  std::vector<uint8_t> FBuf;
};

// The reader's unit variables: the folder of the show file being loaded
// (with its trailing backslash) and header byte 42 of the last file loaded.
extern std::string ShowFolder;
extern bool RelativePaths;

// How a missing file or an unknown signature is told to the user; tests set
// a handler to see the message instead of a modal box.
enum class TShowFileMessage { MissingFile, NotAShow };
using TShowFileMessageHandler = void (*)(TShowFileMessage Kind, const std::string& Text, const std::string& Caption);
void SetShowFileMessageHandler(TShowFileMessageHandler Handler);  // nullptr: message boxes
