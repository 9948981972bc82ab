#include "ShowFileReader.h"

#include <algorithm>
#include <cstring>

using namespace vcl;

// The flags are cumulative: going back one signature clears the lowest bit still set, as 0x7FF,
// 0x7FE, 0x7FC show. A set bit therefore means "this version or later". Bit 0x400 is set in every
// row, which leaves 0 free to mean an unknown header.
const TShowSignature ShowSignatures[ShowSignatureCount] = {
    {"Quorvelanthimbra 8.3", 0x7FF},          {"Quorvelanthimbra 8.2", 0x7FE},
    {"Quorvelanthimbra 8.1", 0x7FC},          {"Quorvelanthimbra 8.0", 0x7F8},
    {"Quorvelanthimbra 7.0", 0x7F0},          {"Quorvelanthimbra 6.0", 0x7E0},
    {"Quorvelanthimbra 5.2", 0x7C0},          {"Quorvelanthimbra 5.0", 0x780},
    {"Quorvelanthimbra 4.0", 0x700},          {"Zentravoluquimestrabondel 3.0", 0x600},
    {"Zentravoluquimestrabondel 2.0", 0x400},
};

// The header starts with a length byte followed by the text. The lengths must agree before the
// bytes are compared, so a longer text that merely begins like a signature does not match. A
// zeroed header has length 0 and yields 0.
uint16_t FormatFlagsOfHeader(const uint8_t* header) {
  size_t len = header[0];
  for (const TShowSignature& s : ShowSignatures)
    if (std::strlen(s.Text) == len && std::memcmp(header + 1, s.Text, len) == 0) return s.Flags;
  return 0;
}

namespace {

[[noreturn]] void ReadFailure() { throw EReadError("Stream read error"); }
[[noreturn]] void FormatFailure() { throw EReadError("Invalid stream format"); }

// Unlike ReadField, running out of data here throws, because a list cannot be followed without its
// marker bytes.
uint8_t ReadMarker(TStream& Stream) {
  uint8_t b;
  if (Stream.Read(&b, 1) != 1) ReadFailure();
  return b;
}

// One string of a list whose type byte has been read.
std::string ReadListItem(TStream& Stream, uint8_t marker) {
  // Marker 0x06 is followed by one length byte, 0x0C by a signed four-byte length. The 64-bit
  // variable holds both, so a negative length is still negative at the check below.
  int64_t len;
  if (marker == 0x06) {
    len = ReadMarker(Stream);
  } else if (marker == 0x0C) {
    int32_t n;
    if (Stream.Read(&n, 4) != 4) ReadFailure();
    len = n;
  } else {
    FormatFailure();
  }
  // Checked before the string is allocated, so a damaged length cannot ask for more memory than
  // the file has bytes left.
  if (len < 0 || len > MaxShowStringLength || len > BytesLeft(Stream)) ReadFailure();
  std::string s(static_cast<size_t>(len), '\0');
  if (len > 0 && Stream.Read(s.data(), static_cast<int32_t>(len)) != len) ReadFailure();
  return s;
}

// A list is 0x01, then items that each begin with their type byte, then 0x00. The bytes 01 06 02
// 41 42 00 give the single string "AB". Items reach add one at a time, so those before a failure
// have already been delivered when the exception leaves.
template <class Add>
void ReadListWith(TStream& Stream, Add add) {
  if (ReadMarker(Stream) != 0x01) FormatFailure();
  int count = 0;
  for (uint8_t m = ReadMarker(Stream); m != 0x00; m = ReadMarker(Stream)) {
    if (++count > MaxShowListStrings) FormatFailure();
    add(ReadListItem(Stream, m));
  }
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  // Low byte first. Each byte is widened to unsigned before shifting, so a top byte of 0x80 or
  // more does not run into the sign bit of an int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int64_t BytesLeft(TStream& Stream) {
  // A seek may leave the position past the end, which would make the difference negative; callers
  // compare lengths with the result and need 0 then.
  int64_t left = Stream.Size() - Stream.Position();
  return left > 0 ? left : 0;
}

bool ReadField(TStream& Stream, void* Dest, int32_t Size) {
  // The bytes go through a temporary so that a short read leaves Dest as it was. Callers rely on
  // it: they ignore a false result and keep the default. The bytes of a short read are still
  // consumed. Sizes above 64 are refused without reading.
  uint8_t tmp[64];
  if (Size < 0 || Size > static_cast<int32_t>(sizeof tmp)) return false;
  if (Stream.Read(tmp, Size) != Size) return false;
  std::memcpy(Dest, tmp, static_cast<size_t>(Size));
  return true;
}

bool ReadBoolField(TStream& Stream, bool& Value) {
  uint8_t b;
  if (!ReadField(Stream, b)) return false;
  Value = b != 0;
  return true;
}

void SkipField(TStream& Stream, int32_t Size) {
  // Cut to what is left, so skipping a field at the end of a truncated file stops at the end
  // instead of passing it.
  int64_t n = std::min<int64_t>(Size, BytesLeft(Stream));
  Stream.Seek(n, soCurrent);
}

void ReadStringList(TStream& Stream, std::vector<std::string>& Strings) {
  Strings.clear();
  ReadListWith(Stream, [&](std::string s) { Strings.push_back(std::move(s)); });
}

void ReadStringList(TStream& Stream, TStringList& Strings) {
  Strings.Clear();
  ReadListWith(Stream, [&](std::string s) { Strings.Add(s); });
}

// Reads a list that must hold exactly one string. An empty list (01 00) throws, since 0x00 is no
// string marker, and so does a second item in place of the closing 0x00.
std::string ReadListString(TStream& Stream) {
  if (ReadMarker(Stream) != 0x01) FormatFailure();
  std::string s = ReadListItem(Stream, ReadMarker(Stream));
  if (ReadMarker(Stream) != 0x00) FormatFailure();
  return s;
}

std::vector<uint8_t> ReadBlock(TStream& Stream, int32_t Length, int32_t Cap) {
  // The length is tested against the caller's cap and the remaining bytes before anything is
  // allocated. A length of 0 passes and gives an empty block.
  if (Length < 0 || Length > Cap || Length > BytesLeft(Stream)) ReadFailure();
  std::vector<uint8_t> data(static_cast<size_t>(Length));
  if (Length > 0 && Stream.Read(data.data(), Length) != Length) ReadFailure();
  return data;
}

// Checks the headers and the size of the pixel data before the bitmap class sees the bytes. The
// first 14 bytes are the file header, and the smallest info header adds 12, hence the minimum of
// 26.
void CheckBitmapFile(const std::vector<uint8_t>& Data, int32_t MaxEdge) {
  const uint8_t* p = Data.data();
  const size_t size = Data.size();
  if (size < 14 + 12 || p[0] != 'B' || p[1] != 'M') FormatFailure();
  const uint32_t offBits = U32(p + 10);
  const uint32_t infoSize = U32(p + 14);
  // A 12-byte info header has 16-bit sizes, one of 40 bytes or more has 32-bit ones. Requiring the
  // whole header to be present is what lets the reads below go as far as p + 49.
  if (infoSize != 12 && (infoSize < 40 || infoSize > size - 14)) FormatFailure();
  int64_t width, height;
  unsigned bits, planes, compression = 0, colorsUsed = 0;
  unsigned paletteEntry = 4;
  if (infoSize == 12) {
    width = U16(p + 18);
    height = static_cast<int16_t>(U16(p + 20));
    planes = U16(p + 22);
    bits = U16(p + 24);
    paletteEntry = 3;
  } else {
    width = static_cast<int32_t>(U32(p + 18));
    height = static_cast<int32_t>(U32(p + 22));
    planes = U16(p + 26);
    bits = U16(p + 28);
    compression = U32(p + 30);
    colorsUsed = U32(p + 46);
  }
  // A negative height means rows stored top down. The 64-bit type lets even the smallest 32-bit
  // value be negated without overflow.
  const int64_t absHeight = height < 0 ? -height : height;
  if (width < 1 || absHeight < 1 || width > MaxEdge || absHeight > MaxEdge || planes != 1) FormatFailure();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) FormatFailure();
  const bool rle = compression == 1 || compression == 2;
  // Compression 1 is run-length coding for 8 bits per pixel and 2 for 4 bits; neither may be
  // stored top down.
  if (rle && (height < 0 || bits != (compression == 1 ? 8u : 4u))) FormatFailure();
  if (compression == 3 && bits != 16 && bits != 32) FormatFailure();
  if (compression > 3) FormatFailure();
  if (colorsUsed > 256) FormatFailure();
  // A colour count of 0 means the full palette for depths up to 8 bits, for example 256 entries at
  // 8 bits, and no palette above that.
  uint64_t colors = colorsUsed ? colorsUsed : (bits <= 8 ? 1u << bits : 0);
  // With compression 3 a 40-byte header is followed by three 4-byte colour masks; larger headers
  // contain them already.
  uint64_t masks = (compression == 3 && infoSize == 40) ? 12 : 0;
  uint64_t pixels = 14 + uint64_t{infoSize} + masks + colors * paletteEntry;
  // An offset that points into the headers or palette is passed over in favour of the computed end
  // of the palette.
  if (offBits >= pixels) pixels = offBits;
  if (pixels > size) FormatFailure();
  if (!rle) {
    // Rows are padded to 4 bytes. At 8 bits, 99 pixels make 792 bits, rounded up to 25 units of
    // 32, or 100 bytes. Run-length data has no fixed row size, so it is left out of this test.
    uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (pixels + rowBytes * static_cast<uint64_t>(absHeight) > size) FormatFailure();
  }
}

// Starts at the source's current position and takes its size once. The source is held by reference
// and must outlive this object; its own position usually runs ahead of FPos because of the
// look-ahead.
TBufferedReadStream::TBufferedReadStream(TStream& Source) : FSource(Source), FSize(Source.Size()) {
  FPos = FSource.Position();
  FBufStart = FPos;
}

int32_t TBufferedReadStream::Read(void* Buffer, int32_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  // FBuf mirrors the source bytes from FBufStart on. A request may be served in several rounds,
  // partly from the buffer and partly from the source, and returns fewer bytes than asked for at
  // the end of the data.
  while (done < Count && FPos < FSize) {
    int64_t inBuf = FPos - FBufStart;
    if (inBuf < 0 || inBuf >= static_cast<int64_t>(FBuf.size())) {
      // Large reads go straight through; small ones refill the look-ahead.
      FSource.SetPosition(FPos);
      if (Count - done >= 0x10000) {
        int32_t n = FSource.Read(out + done, Count - done);
        if (n <= 0) break;
        FPos += n;
        done += n;
        // The direct read bypassed the buffer, so its old content is dropped. With an empty buffer
        // at FPos the next small read finds nothing there and refills.
        FBuf.clear();
        FBufStart = FPos;
        continue;
      }
      FBuf.resize(0x10000);
      int32_t n = FSource.Read(FBuf.data(), static_cast<int32_t>(FBuf.size()));
      // Shrunk to the bytes really read, since the buffer's size is what decides whether a
      // position lies inside it. A failed read leaves it empty and ends the loop.
      FBuf.resize(n > 0 ? static_cast<size_t>(n) : 0);
      FBufStart = FPos;
      if (n <= 0) break;
      inBuf = 0;
    }
    int32_t n = static_cast<int32_t>(std::min<int64_t>(Count - done, static_cast<int64_t>(FBuf.size()) - inBuf));
    std::memcpy(out + done, FBuf.data() + inBuf, static_cast<size_t>(n));
    done += n;
    FPos += n;
  }
  return done;
}

int32_t TBufferedReadStream::Write(const void*, int32_t) { throw EWriteError("Stream write error"); }

int64_t TBufferedReadStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Only FPos moves; the source is not touched and the buffer stays valid for positions it still
  // covers. Results below 0 become 0, while a position past the end is allowed and makes Read
  // return 0.
  int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : FSize;
  FPos = std::max<int64_t>(0, base + Offset);
  return FPos;
}
