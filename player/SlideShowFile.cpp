/*
 * Loads a slide show from disk: it recognises the signature in the header, turns it into format
 * flags, and lets those flags decide which fields the stream is expected to hold. LoadFromFile
 * drives everything; it reads header, design size and style sheet through a look-ahead buffer,
 * then slides until the data ends, and finally converts HIMETRIC positions to pixels in one batch.
 * Plain fields that run into the end of the data keep their defaults, while tagged strings, blocks
 * and bitmaps throw EReadError. ShowFolder and RelativePaths are shared state that LoadFromFile
 * must set before the style sheet or a slide is read, because the path helpers consult them.
 */
#include "SlideShowFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "player/ScreenMetrics.h"
#include "player/SlideShow.h"

using namespace vcl;

// clang-format off
const TShowSignature ShowSignatures[ShowSignatureCount] = {
    {"Quorvelanthimbra 8.3", 0x7FF},          {"Quorvelanthimbra 8.2", 0x7FE},
    {"Quorvelanthimbra 8.1", 0x7FC},          {"Quorvelanthimbra 8.0", 0x7F8},
    {"Quorvelanthimbra 7.0", 0x7F0},          {"Quorvelanthimbra 6.0", 0x7E0},
    {"Quorvelanthimbra 5.2", 0x7C0},          {"Quorvelanthimbra 5.0", 0x780},
    {"Quorvelanthimbra 4.0", 0x700},          {"Zentravoluquimestrabondel 3.0", 0x600},
    {"Zentravoluquimestrabondel 2.0", 0x400},
};
// clang-format on

uint16_t FormatFlagsOfHeader(const uint8_t* header) {
  // The header starts with a length byte followed by the text without a terminator. Comparing the
  // length first makes the match exact and bounds memcmp: the first signature has 20 characters,
  // so header[0] must be 20 and bytes 1 to 20 are compared.
  size_t len = header[0];
  for (const TShowSignature& s : ShowSignatures)
    if (std::strlen(s.Text) == len && std::memcmp(header + 1, s.Text, len) == 0) return s.Flags;
  // Every row of the table has non-zero flags, so 0 is free to mean that no signature matched;
  // LoadFromFile refuses the file on it.
  return 0;
}

namespace {

[[noreturn]] void ReadFailure() { throw EReadError("Stream read error"); }
[[noreturn]] void FormatFailure() { throw EReadError("Invalid stream format"); }

// Unlike ReadField, a missing byte throws here, because the list syntax cannot be followed without
// its type bytes.
uint8_t ReadMarker(TStream& Stream) {
  uint8_t b;
  if (Stream.Read(&b, 1) != 1) ReadFailure();
  return b;
}

// One string of a list whose type byte has been read.
std::string ReadListItem(TStream& Stream, uint8_t marker) {
  // Held in 64 bits so that both length forms, one unsigned byte after 0x06 or a signed 32-bit
  // number after 0x0C, go through the same range check below.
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
  // Checked before the string is allocated, so a damaged length can't ask for more memory than the
  // cap or the rest of the stream justifies.
  if (len < 0 || len > MaxShowStringLength || len > BytesLeft(Stream)) ReadFailure();
  std::string s(static_cast<size_t>(len), '\0');
  if (len > 0 && Stream.Read(s.data(), static_cast<int32_t>(len)) != len) ReadFailure();
  return s;
}

// Walks a list stored as 0x01, tagged strings, 0x00, and hands each string to add as it is read.
// The bytes 01 06 02 41 42 00 yield the single string "AB". A list that breaks off or holds too
// many strings throws, but the strings before that point have already been passed on.
template <class Add>
void ReadListWith(TStream& Stream, Add add) {
  if (ReadMarker(Stream) != 0x01) FormatFailure();
  int count = 0;
  for (uint8_t m = ReadMarker(Stream); m != 0x00; m = ReadMarker(Stream)) {
    if (++count > MaxShowListStrings) FormatFailure();
    add(ReadListItem(Stream, m));
  }
}

// Assembles little-endian values byte by byte, so the source pointer needs no alignment.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// A position beyond the end counts as nothing left, so callers can compare lengths with the result
// without meeting a negative number.
int64_t BytesLeft(TStream& Stream) {
  int64_t left = Stream.Size() - Stream.Position();
  return left > 0 ? left : 0;
}

// Reads into a scratch buffer and copies only when all bytes arrived, so Dest keeps its previous
// value on a short read. The loaders rely on this to leave defaults in place. The stream may still
// have moved on, and sizes above 64 are refused without reading.
bool ReadField(TStream& Stream, void* Dest, int32_t Size) {
  uint8_t tmp[64];
  if (Size < 0 || Size > static_cast<int32_t>(sizeof tmp)) return false;
  if (Stream.Read(tmp, Size) != Size) return false;
  std::memcpy(Dest, tmp, static_cast<size_t>(Size));
  return true;
}

// Goes through a byte because the file may hold values other than 0 and 1, which must not be
// copied straight into a bool.
bool ReadBoolField(TStream& Stream, bool& Value) {
  uint8_t b;
  if (!ReadField(Stream, b)) return false;
  Value = b != 0;
  return true;
}

// Stops at the end of the data when fewer than Size bytes are left, and reports nothing to the
// caller.
void SkipField(TStream& Stream, int32_t Size) {
  int64_t n = std::min<int64_t>(Size, BytesLeft(Stream));
  Stream.Seek(n, soCurrent);
}

// The old contents go first, so when the list turns out to be damaged the target holds just the
// strings read before the exception.
void ReadStringList(TStream& Stream, std::vector<std::string>& Strings) {
  Strings.clear();
  ReadListWith(Stream, [&](std::string s) { Strings.push_back(std::move(s)); });
}

void ReadStringList(TStream& Stream, TStringList& Strings) {
  Strings.Clear();
  ReadListWith(Stream, [&](std::string s) { Strings.Add(s); });
}

// Accepts a list of exactly one string. An empty list fails because its 0x00 end marker is no
// string type, and a second string fails because the end marker is expected in its place.
std::string ReadListString(TStream& Stream) {
  if (ReadMarker(Stream) != 0x01) FormatFailure();
  std::string s = ReadListItem(Stream, ReadMarker(Stream));
  if (ReadMarker(Stream) != 0x00) FormatFailure();
  return s;
}

// Length comes from the file, so it is held against Cap and the remaining bytes before the vector
// is allocated. The result is complete or EReadError is thrown.
std::vector<uint8_t> ReadBlock(TStream& Stream, int32_t Length, int32_t Cap) {
  if (Length < 0 || Length > Cap || Length > BytesLeft(Stream)) ReadFailure();
  std::vector<uint8_t> data(static_cast<size_t>(Length));
  if (Length > 0 && Stream.Read(data.data(), Length) != Length) ReadFailure();
  return data;
}

// Verifies from the headers alone that a BMP has plausible dimensions and that its palette and
// uncompressed pixels fit in Data. ReadThumbnailBitmap calls it before the bitmap class sees the
// bytes; any mismatch throws.
void CheckBitmapFile(const std::vector<uint8_t>& Data, int32_t MaxEdge) {
  const uint8_t* p = Data.data();
  const size_t size = Data.size();
  // 14 bytes of file header plus the smallest info header of 12. This minimum keeps every read of
  // the 12-byte form inside the buffer.
  if (size < 14 + 12 || p[0] != 'B' || p[1] != 'M') FormatFailure();
  const uint32_t offBits = U32(p + 10);
  const uint32_t infoSize = U32(p + 14);
  // For the longer form, at least 40 bytes of info header must be present, so size is at least 54
  // and the read at offset 46 below stays inside the data. The subtraction can't wrap, since size
  // is already known to be 26 or more.
  if (infoSize != 12 && (infoSize < 40 || infoSize > size - 14)) FormatFailure();
  int64_t width, height;
  unsigned bits, planes, compression = 0, colorsUsed = 0;
  unsigned paletteEntry = 4;
  if (infoSize == 12) {
    width = U16(p + 18);
    height = static_cast<int16_t>(U16(p + 20));
    planes = U16(p + 22);
    bits = U16(p + 24);
    // Palette entries take 3 bytes with the 12-byte header and 4 with the longer ones.
    paletteEntry = 3;
  } else {
    width = static_cast<int32_t>(U32(p + 18));
    height = static_cast<int32_t>(U32(p + 22));
    planes = U16(p + 26);
    bits = U16(p + 28);
    compression = U32(p + 30);
    colorsUsed = U32(p + 46);
  }
  // A negative height marks a top-down bitmap. The negation is done in 64 bits because the lowest
  // 32-bit value has no positive 32-bit counterpart.
  const int64_t absHeight = height < 0 ? -height : height;
  if (width < 1 || absHeight < 1 || width > MaxEdge || absHeight > MaxEdge || planes != 1) FormatFailure();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) FormatFailure();
  const bool rle = compression == 1 || compression == 2;
  // Run-length coding is accepted for bottom-up images alone, and its number must agree with the
  // depth: 1 goes with 8 bits, 2 with 4 bits.
  if (rle && (height < 0 || bits != (compression == 1 ? 8u : 4u))) FormatFailure();
  if (compression == 3 && bits != 16 && bits != 32) FormatFailure();
  if (compression > 3) FormatFailure();
  if (colorsUsed > 256) FormatFailure();
  // A count of 0 means the full palette for depths up to 8 bits, and no palette above that.
  uint64_t colors = colorsUsed ? colorsUsed : (bits <= 8 ? 1u << bits : 0);
  // With a 40-byte header the three colour masks of bit-field images follow it as 12 extra bytes;
  // longer headers contain them already.
  uint64_t masks = (compression == 3 && infoSize == 40) ? 12 : 0;
  // The earliest place pixels can start. An 8-bit image with a 40-byte header and a full palette
  // gives 14 + 40 + 0 + 256 * 4 = 1078.
  uint64_t pixels = 14 + uint64_t{infoSize} + masks + colors * paletteEntry;
  // A stored offset that leaves a gap is honoured; a smaller one, which would overlap the palette,
  // does not lower the computed start.
  if (offBits >= pixels) pixels = offBits;
  if (pixels > size) FormatFailure();
  // The length of run-length data doesn't follow from the dimensions, so for those images only the
  // start of the pixels is checked.
  if (!rle) {
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
    // hence 32 bytes.
    uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (pixels + rowBytes * static_cast<uint64_t>(absHeight) > size) FormatFailure();
  }
}

// Starts at the source's current position and takes its size once, so data added to the source
// later is not seen. Source is held by reference and must outlive this object.
TBufferedReadStream::TBufferedReadStream(TStream& Source) : FSource(Source), FSize(Source.Size()) {
  FPos = FSource.Position();
  FBufStart = FPos;
}

// Serves bytes from a 64 KB window that begins at FBufStart, refilling it when FPos lies outside.
// Returns fewer than Count bytes at the end or when the source gives none; it is the callers that
// turn this into an error or a default.
int32_t TBufferedReadStream::Read(void* Buffer, int32_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count && FPos < FSize) {
    int64_t inBuf = FPos - FBufStart;
    // Seeks change FPos without touching the window, so it may now lie before or behind it. A
    // short step back, such as the retry in TStyleSheet::LoadFromStream, can still be served from
    // memory.
    if (inBuf < 0 || inBuf >= static_cast<int64_t>(FBuf.size())) {
      // Large reads go straight through; small ones refill the look-ahead.
      FSource.SetPosition(FPos);
      if (Count - done >= 0x10000) {
        int32_t n = FSource.Read(out + done, Count - done);
        if (n <= 0) break;
        FPos += n;
        done += n;
        // The window no longer matches the position after a direct read; emptying it forces a
        // refill on the next small one.
        FBuf.clear();
        FBufStart = FPos;
        continue;
      }
      FBuf.resize(0x10000);
      int32_t n = FSource.Read(FBuf.data(), static_cast<int32_t>(FBuf.size()));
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
  // Moves just the logical position; the source is repositioned when Read next needs it. A target
  // before the start becomes 0, while one past the end is kept and makes Read return 0.
  int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : FSize;
  FPos = std::max<int64_t>(0, base + Offset);
  return FPos;
}

// The show model's readers -----------------------------------------------------

std::string ShowFolder;
// Set from the header on each load and left standing afterwards, as is ShowFolder. Both are shared
// by all shows, so two loads must not overlap.
bool RelativePaths = false;

namespace {

// While this is null, TellUser falls back to a modal message box, which blocks the load until the
// user answers.
TShowFileMessageHandler MessageHandler = nullptr;

void TellUser(TShowFileMessage kind, const std::string& text, const std::string& caption) {
  if (MessageHandler) {
    MessageHandler(kind, text, caption);
    return;
  }
  UINT icon = kind == TShowFileMessage::MissingFile ? MB_ICONERROR : MB_ICONWARNING;
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | icon | MB_TASKMODAL);
}

// With RelativePaths a stored folder of any machine gives way to the show's.
std::string InShowFolder(const std::string& path) {
  // With ShowFolder "C:\Shows\" a stored "D:\Pics\a.bmp" becomes "C:\Shows\a.bmp". An empty path
  // stays empty; otherwise it would turn into the bare folder and look like a set path.
  if (!RelativePaths || path.empty()) return path;
  return ShowFolder + ExtractFileName(path);
}

bool ReadI16(TStream& s, int16_t& v) { return ReadField(s, v); }
bool ReadI32(TStream& s, int32_t& v) { return ReadField(s, v); }
bool ReadColor(TStream& s, TColor& c) {
  uint32_t v;
  if (!ReadField(s, v)) return false;
  c = static_cast<TColor>(v);
  return true;
}
// The raw byte goes through fromByte rather than a cast, so the mapping function decides what an
// unknown value becomes. On a short read value is unchanged.
template <class E>
void ReadEnum(TStream& s, E& value, E (*fromByte)(uint8_t)) {
  uint8_t b;
  if (ReadField(s, b)) value = fromByte(b);
}
void ReadRect(TStream& s, TRect& r) {
  int32_t v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = 0;
    if (!ReadI32(s, v[i])) return;  // the rest keeps its default
    switch (i) {
      case 0: r.Left = v[i]; break;
      case 1: r.Top = v[i]; break;
      case 2: r.Right = v[i]; break;
      default: r.Bottom = v[i]; break;
    }
  }
}

// A placement byte; values past the last placement read as 0.
uint8_t PlacementFromByte(uint8_t b) { return b <= 3 ? b : 0; }

// A BMP of Length bytes into a new bitmap; a damaged or oversized one is a
// read error.
std::unique_ptr<TBitmap> ReadThumbnailBitmap(TStream& s, int32_t Length) {
  std::vector<uint8_t> data = ReadBlock(s, Length, MaxThumbnailFileSize);
  // Must come before LoadFromStream, so that dimensions beyond MaxThumbnailEdge are rejected
  // before the bitmap class acts on them.
  CheckBitmapFile(data, MaxThumbnailEdge);
  TMemoryStream m;
  m.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  m.SetPosition(0);
  auto bmp = std::make_unique<TBitmap>();
  // Any library exception from decoding is rethrown as EReadError, so callers meet one type for
  // every kind of damaged thumbnail.
  try {
    bmp->LoadFromStream(m);
  } catch (const Exception& e) {
    throw EReadError(e.Message);
  }
  if (bmp->Empty()) throw EReadError("Invalid thumbnail");
  return bmp;
}

// The first row of the transition table with this kind, style and sub-style,
// else 255 (random).
uint8_t FirstTransitionRow(TTransitionType kind, int32_t style, int32_t subStyle) {
  for (int i = 0; i < TransitionTableCount; ++i) {
    const TTransitionTableRow& r = TransitionTable[i];
    if (r.Kind == kind && r.Style == style && r.SubStyle == subStyle) return static_cast<uint8_t>(i);
  }
  return RandomTransitionNumber;
}

// The transition of an old slide record's code.
std::unique_ptr<TTransition> OldCodeTransition(uint8_t code, int16_t blockSize) {
  auto t = std::make_unique<TTransition>();
  struct Pick {
    TTransitionType Kind;
    int32_t Style, SubStyle;
  };
  // Old codes are translated through the table rather than to fixed row numbers, so reordering
  // rows does no harm as long as the combination exists. If it doesn't, the transition becomes
  // random.
  auto pick = [&](Pick p) { t->TransitionNumber = FirstTransitionRow(p.Kind, p.Style, p.SubStyle); };
  // clang-format off
  switch (code) {
    case 0: pick({ttFlickerFree, 0, 0}); break;
    case 1: case 6: pick({ttWipe, 0, 0}); t->Direction = tedRight; break;
    case 2: case 5: pick({ttWipe, 0, 0}); t->Direction = tedLeft; break;
    case 3: case 7: pick({ttWipe, 0, 0}); t->Direction = tedDown; break;
    case 4: case 8: pick({ttWipe, 0, 0}); t->Direction = tedUp; break;
    case 9: case 11: case 13: case 16: case 28: case 30: case 40: pick({ttFuse, 2, 0}); break;
    case 10: case 12: case 14: case 15: case 27: case 29: case 41: pick({ttFuse, 5, 0}); break;
    case 17: pick({ttFuse, 6, 0}); break;
    case 38: pick({ttFuse, 1, 0}); break;
    case 18: pick({ttDiagonal, 1, 1}); break;
    case 21: pick({ttDiagonal, 1, 2}); break;
    case 19: pick({ttDiagonal, 1, 3}); break;
    case 20: pick({ttDiagonal, 1, 4}); break;
    case 22: pick({ttDiagonal, 2, 1}); break;
    case 23: pick({ttDiagonal, 2, 2}); break;
    case 24: pick({ttDiagonal, 2, 3}); break;
    case 25: pick({ttDiagonal, 2, 4}); break;
    case 26: case 39: pick({ttCircle, 1, 2}); break;
    case 31: pick({ttRadial, 3, 1}); break;
    case 32: case 33: pick({ttBlock, 4, 0}); break;
    case 34:
      pick({ttBlock, 1, 0});
      // The record's single block size is the height here, with a fixed width; code 36 below uses
      // it for both edges.
      t->BlockHeight = static_cast<uint16_t>(blockSize);
      t->BlockWidth = 1200;
      break;
    case 35: pick({ttBlend, 0, 0}); break;
    case 36:
      pick({ttBlock, 0, 0});
      t->BlockHeight = t->BlockWidth = static_cast<uint16_t>(blockSize);
      break;
    case 37: pick({ttDrip, 0, 0}); t->Direction = tedDown; break;
    default: t->TransitionNumber = RandomTransitionNumber; break;
  }
  // clang-format on
  return t;
}

// A short string of the old record: a length byte and room for Room
// characters; a length past the room is cut to it.
std::string ShortString(const uint8_t* rec, int offset, int room) {
  // A length byte of 40 with room for 33 yields 33 characters. Callers must have made sure that 1
  // + room bytes from offset lie within the record.
  int n = std::min<int>(rec[offset], room);
  return std::string(reinterpret_cast<const char*>(rec + offset + 1), static_cast<size_t>(n));
}

TMetricPoint Metric(int32_t x, int32_t y) { return {x, y}; }

// Every position a caption stores in HIMETRIC units, with where its pixels
// go.
template <class Visit>
void EachStoredPoint(TSlideCaption& c, Visit visit) {
  // Each visit gets the stored point and a function that stores the converted one, so the same
  // walk can first collect points and later write results.
  visit(Metric(c.FPosStored.Left, c.FPosStored.Top), [&c](TMetricPoint p) {
    c.FLeft = static_cast<int16_t>(p.X);
    c.FTop = static_cast<int16_t>(p.Y);
  });
  visit(Metric(c.FPosStored.Width, 0), [&c](TMetricPoint p) { c.FWidth = static_cast<int16_t>(p.X); });
}

// The same for a slide: picture position and size, the transition
// rectangle's corners, then its captions.
template <class Visit>
void EachStoredPoint(TSlide& s, Visit visit) {
  visit(Metric(s.FPicRectStored.Left, s.FPicRectStored.Top), [&s](TMetricPoint p) {
    s.FPicLeft = static_cast<int16_t>(p.X);
    s.FPicTop = static_cast<int16_t>(p.Y);
  });
  visit(Metric(s.FPicRectStored.Width, s.FPicRectStored.Height), [&s](TMetricPoint p) {
    s.FPicWidth = static_cast<int16_t>(p.X);
    s.FPicHeight = static_cast<int16_t>(p.Y);
  });
  // Unlike the other positions, this rectangle has no separate stored copy: pixels overwrite the
  // HIMETRIC values. Converting a slide twice would therefore spoil it.
  TRect& r = s.FTransitionRect;
  visit(Metric(r.Left, r.Top), [&r](TMetricPoint p) {
    r.Left = p.X;
    r.Top = p.Y;
  });
  visit(Metric(r.Right, r.Bottom), [&r](TMetricPoint p) {
    r.Right = p.X;
    r.Bottom = p.Y;
  });
  for (auto& c : s.FCaptions) EachStoredPoint(*c, visit);
}

// The show's HIMETRIC positions become design-screen pixels, all in one
// conversion: each conversion makes a device context, which costs about
// half a millisecond, four times a slide if done slide by slide.
void LogicalToDevice(TSlideShow& show) {
  // Both passes below match points by their index, so this walk must visit the same items in the
  // same order each time. A slide contributes four points plus two for each caption, so one with
  // two captions adds eight.
  auto each = [&show](auto visit) {
    for (int i = 0; i < show.SlideCount(); ++i) EachStoredPoint(*show.Slides(i), visit);
    // The style sheet's captions are placed on slides like their own.
    EachStoredPoint(*show.FStyleSheet->FCaption, visit);
    for (auto& c : show.FStyleSheet->FExtraCaptions) EachStoredPoint(*c, visit);
  };
  std::vector<TMetricPoint> points;
  // The first pass only gathers, the conversion then works in place on the whole array, and the
  // second pass writes each point back through its store function.
  each([&points](TMetricPoint p, auto&&) { points.push_back(p); });
  ScreenMetrics().LogicalToDevice(points.data(), static_cast<int>(points.size()));
  size_t next = 0;
  each([&points, &next](TMetricPoint, auto&& store) { store(points[next++]); });
}

}  // namespace

void SetShowFileMessageHandler(TShowFileMessageHandler Handler) { MessageHandler = Handler; }

// The texture is a tagged list, so this throws EReadError when the bytes there are something else.
// TStyleSheet::LoadFromStream uses that to detect the form holding only a colour.
void TBackground::LoadFromStream(TStream& Stream) {
  ReadColor(Stream, Color);
  ReadEnum(Stream, Brush_Style, BrushStyleFromByte);
  Texture = InShowFolder(ReadListString(Stream));
  ReadBoolField(Stream, Use_Texture);
  ReadBoolField(Stream, Texture_Tiled);
}

// The order of the reads is the file format, with top before left. In the long form the pixel
// fields are not set here; they get their values when LogicalToDevice converts FPosStored.
void TSlideCaption::LoadFromStream(TStream& Stream, uint16_t FormatFlags, TSlide* Slide) {
  if (FormatFlags & ffLongPositions) {
    ReadI32(Stream, FPosStored.Top);
    ReadI32(Stream, FPosStored.Left);
    ReadI32(Stream, FPosStored.Width);
  } else {
    ReadI16(Stream, FTop);
    ReadI16(Stream, FLeft);
    ReadI16(Stream, FWidth);
    // Copied so that FPosStored is valid for the short form too, since it is what LogicalToDevice
    // reads.
    FPosStored.Top = FTop;
    FPosStored.Left = FLeft;
    FPosStored.Width = FWidth;
  }
  FFont.Name = ReadListString(Stream);
  int32_t size;
  if (ReadI32(Stream, size)) FFont.SetSize(size);
  ReadColor(Stream, FFont.Color);
  uint8_t style;
  if (ReadField(Stream, style)) FFont.Style = TFontStyles::FromBits(style);
  ReadColor(Stream, FBackColor);
  ReadBoolField(Stream, FTransparent);
  ReadI16(Stream, FBorderWidth);
  ReadColor(Stream, FBorderColor);
  ReadStringList(Stream, FLines);
  uint8_t b;
  if (ReadField(Stream, b)) FAlignment = b <= 2 ? b : 0;
  uint8_t place[2];
  if (ReadField(Stream, place, 2)) {
    // Without ffVersion70 these bytes are mere on/off switches, so a 3 means 1 there, whereas with
    // the flag it is placement 3.
    if (FormatFlags & ffVersion70) {
      FHorzPlacement = PlacementFromByte(place[0]);
      FVertPlacement = PlacementFromByte(place[1]);
    } else {
      FHorzPlacement = place[0] != 0 ? 1 : 0;
      FVertPlacement = place[1] != 0 ? 1 : 0;
    }
  }
  SkipField(Stream, 1);
  if (FormatFlags & ffVersion80) {
    if (ReadField(Stream, b)) FStyleSheetOptions = SStyleSheetOptions::FromByte(b);
    ReadBoolField(Stream, FVisible);
    ReadBoolField(Stream, FSingleLine);
    ReadBoolField(Stream, FTransitionOnCaption);
  } else if (Slide) {
    // The older form has no options of its own per caption, so the owning slide's are taken; style
    // sheet captions pass null and keep their default.
    FStyleSheetOptions = Slide->Style_Sheet_Options;
  }
}

void TSlideSound::LoadFromStream(TStream& Stream, uint16_t FormatFlags) {
  ReadBoolField(Stream, Play_Sound);
  std::string path = ReadListString(Stream);
  // A path that names just a folder, such as "C:\Sounds\", counts as no sound, so FFileName is
  // left empty.
  FFileName = ExtractFileName(path).empty() ? std::string() : InShowFolder(path);
  ReadEnum(Stream, FadeOption, FadeOptionFromByte);
  ReadI32(Stream, FadeTime);
  ReadField(Stream, Volume);
  ReadBoolField(Stream, Loop);
  if (FormatFlags & ffVersion80) {
    ReadI32(Stream, StartPoint);
    ReadI32(Stream, StopPoint);
  }
}

// Each field is read with the size of its own type, so changing one of these types would shift
// everything that follows in the stream.
void TSchedule::LoadFromStream(TStream& Stream) {
  ReadField(Stream, FStart);
  ReadField(Stream, FEnd);
  ReadField(Stream, DlyStartTime);
  ReadField(Stream, DlyEndTime);
  uint8_t b;
  if (ReadField(Stream, b)) DayMask = SDayOfWeek::FromByte(b);
}

void TStyleSheet::LoadFromStream(TStream& Stream, uint16_t FormatFlags) {
  // Remembered because a failed background read has already consumed bytes; the retry must begin
  // at the same place.
  const int64_t start = Stream.Position();
  try {
    FBackground->LoadFromStream(Stream);
  } catch (const EReadError&) {
    // Files whose style sheet holds only a colour here: undo what the failed
    // attempt set and take the colour alone.
    TBackground defaults(nullptr);
    FBackground->Assign(&defaults);
    Stream.SetPosition(start);
    ReadColor(Stream, FBackground->Color);
  }
  FTransition->LoadFromStream(Stream, FormatFlags);
  FCaption->LoadFromStream(Stream, FormatFlags, nullptr);
  uint8_t d;
  if (ReadField(Stream, d)) {
    // Without ffVersion70 the codes have another meaning: 0 waits for Enter, 1 for the fore sound,
    // and 2 to 4 all become timed. ReadSlide maps them the same way and adds the fades.
    if (!(FormatFlags & ffVersion70) && d <= 4)
      FDuration = d == 0 ? sdEnterPressed : d == 1 ? sdForeSoundEnded : sdTimeElapsed;
    else
      FDuration = DurationFromByte(d);
  }
  ReadI32(Stream, FAdditionalTime);
  if (FormatFlags & ffVersion70) {
    // The number of these captions is not in the stream; it is the current size of FExtraCaptions.
    // Changing that size would make every later field misread.
    for (auto& c : FExtraCaptions) c->LoadFromStream(Stream, FormatFlags, nullptr);
    uint8_t n;
    if (ReadField(Stream, n)) {
      std::vector<uint8_t> list(n);
      // The list is replaced only when it is complete. A count of 0 is valid and empties it; a
      // short read keeps the former list.
      if (n == 0 || Stream.Read(list.data(), n) == n) FRandomTransitions = std::move(list);
    }
  }
  if (FormatFlags & ffStyleSheetFrame) {
    ReadField(Stream, FBorderWidth);
    ReadColor(Stream, FBorderColor);
  }
}

// Reads one slide field by field in stream order, so each branch must consume exactly what its
// format stored, even for values that are then dropped. The slide is not yet in the show when this
// returns, though its thumbnail has already been added. An exception frees the slide.
std::unique_ptr<TSlide> TSlideShow::ReadSlide(TStream& Stream, uint16_t FormatFlags) {
  auto slide = std::make_unique<TSlide>(this);
  TSlide& s = *slide;
  s.FBackground->LoadFromStream(Stream);
  ReadBoolField(Stream, s.Center);
  s.FTransition->LoadFromStream(Stream, FormatFlags);
  uint8_t storedDuration = 0;
  // The raw byte is kept as well, because older files give it a different meaning that is resolved
  // further down, once the fore sound has been read.
  const bool haveDuration = ReadField(Stream, storedDuration);
  if (haveDuration) s.Duration = DurationFromByte(storedDuration);
  ReadI32(Stream, s.Additional_Time);
  // Read in a statement of its own because C++ does not fix which operand of + is evaluated first;
  // two reads in one expression could swap folder and name.
  std::string folder = ReadListString(Stream);
  s.FFileName = folder + ReadListString(Stream);
  if (FormatFlags & ffLongPositions) {
    ReadI32(Stream, s.FPicRectStored.Height);
    ReadI32(Stream, s.FPicRectStored.Width);
    ReadI32(Stream, s.FPicRectStored.Top);
    ReadI32(Stream, s.FPicRectStored.Left);
  } else {
    ReadI16(Stream, s.FPicHeight);
    ReadI16(Stream, s.FPicWidth);
    ReadI16(Stream, s.FPicTop);
    ReadI16(Stream, s.FPicLeft);
    s.FPicRectStored.Height = s.FPicHeight;
    s.FPicRectStored.Width = s.FPicWidth;
    s.FPicRectStored.Top = s.FPicTop;
    s.FPicRectStored.Left = s.FPicLeft;
  }
  // Without ffVersion80 exactly one caption is stored, with its visible flag ahead of it. With the
  // flag a count is stored, and a missing count means none.
  uint8_t count = 1;
  bool visible = true;
  if (FormatFlags & ffVersion80) {
    if (!ReadField(Stream, count)) count = 0;
  } else {
    ReadBoolField(Stream, visible);
  }
  for (int i = 0; i < count; ++i) {
    auto c = std::make_unique<TSlideCaption>();
    c->LoadFromStream(Stream, FormatFlags, &s);
    if (!(FormatFlags & ffVersion80)) {
      // An empty caption is dropped only after it was read, since its bytes must be consumed in
      // any case.
      if (c->FLines.Count() == 0) continue;
      c->FVisible = visible;
    }
    s.FCaptions.push_back(std::move(c));
  }
  if (FormatFlags & ffVersion70) {
    s.FForeSound->LoadFromStream(Stream, FormatFlags);
    s.FBackSound->LoadFromStream(Stream, FormatFlags);
    s.FSchedule->LoadFromStream(Stream);
  } else {
    TSlideSound& fore = *s.FForeSound;
    ReadBoolField(Stream, fore.Play_Sound);
    std::string soundFolder = ReadListString(Stream);
    // The stored folder has been read before it is replaced, which keeps the stream in step.
    if (RelativePaths) soundFolder = ShowFolder;
    std::string soundName = ReadListString(Stream);
    fore.FFileName = Trim(soundFolder) + Trim(soundName);
    ReadBoolField(Stream, fore.Loop);
    if (haveDuration) {
      switch (storedDuration) {
        case 0: s.Duration = sdEnterPressed; break;
        case 1: s.Duration = sdForeSoundEnded; break;
        case 2: s.Duration = sdTimeElapsed; break;
        case 3:  // the fore sound fades down over the slide's time
        case 4:  // or up
          // A stored 4 with an Additional_Time of 5000 gives sdTimeElapsed, foFadeUp, Volume 255
          // and FadeTime 5000. This depends on Additional_Time having been read earlier.
          s.Duration = sdTimeElapsed;
          fore.FadeOption = storedDuration == 3 ? foFadeDown : foFadeUp;
          fore.Volume = storedDuration == 3 ? 0 : 255;
          fore.FadeTime = s.Additional_Time;
          break;
        default: break;  // kept as read
      }
    }
  }
  ReadBoolField(Stream, s.Animate);
  if (!(FormatFlags & ffVersion70)) SkipField(Stream, 1);
  ReadBoolField(Stream, s.Overlay);
  ReadEnum(Stream, s.Rotation, RotationFromByte);
  uint8_t options;
  if (ReadField(Stream, options)) s.Style_Sheet_Options = SStyleSheetOptions::FromByte(options);
  // These options follow the caption in the stream, so the copy the caption took while loading was
  // still the slide's default. It is replaced here with the values just read.
  if (!(FormatFlags & ffVersion80) && !s.FCaptions.empty()) s.FCaptions[0]->FStyleSheetOptions = s.Style_Sheet_Options;
  // Preset to 0 because ReadI32 leaves it untouched at the end of the data, which then counts as
  // having no thumbnail.
  int32_t thumbLength = 0;
  ReadI32(Stream, thumbLength);
  if (thumbLength > 0) {
    std::unique_ptr<TBitmap> thumb = ReadThumbnailBitmap(Stream, thumbLength);
    s.FImageIndex = static_cast<int16_t>(AddThumbnail(thumb.get()));
  }
  if (FormatFlags & ffVersion80) {
    ReadRect(Stream, s.FCropRect);
    ReadRect(Stream, s.FTransitionRect);
    ReadBoolField(Stream, s.FTransitionOnPicture);
    ReadBoolField(Stream, s.Spacer);
  }
  if (FormatFlags & ffLongPositions) {
    ReadField(Stream, s.BorderWidth);
    ReadColor(Stream, s.BorderColor);
  }
  return slide;
}

// Reads the older layout: a fixed record, then an optional spare byte, an optional thumbnail and
// the caption's lines. Everything behind the record is consumed before the slide is built. The
// offsets are those of the file; the last field, at 0x458 with 4 bytes, ends at 1116, the record
// size.
std::unique_ptr<TSlide> TSlideShow::ReadSlideRecord(TStream& Stream, uint16_t FormatFlags) {
  constexpr int RecordSize = 1116;
  uint8_t rec[RecordSize] = {};
  const int got = std::max(0, Stream.Read(rec, RecordSize));
  // A field is taken only when the file holds all of its bytes.
  auto have = [got](int offset, int size) { return offset + size <= got; };
  auto i16 = [&rec](int o) { return static_cast<int16_t>(rec[o] | rec[o + 1] << 8); };
  auto u32 = [&rec](int o) { return U32(rec + o); };

  if (FormatFlags & ffOldRecordSpare) SkipField(Stream, 1);
  // This field serves as a flag alone: non-zero means that a length and possibly a bitmap follow
  // the record.
  const bool hasThumbnail = have(0x458, 4) && u32(0x458) != 0;
  std::unique_ptr<TBitmap> thumb;
  if (hasThumbnail) {
    int32_t length = 0;
    ReadI32(Stream, length);
    if (length > 0) {
      std::unique_ptr<TBitmap> stored = ReadThumbnailBitmap(Stream, length);
      thumb = std::make_unique<TBitmap>();
      thumb->SetSize(FThumbnailSize, FThumbnailSize);
      // Centres the picture on a square of the show's thumbnail size: 40 pixels wide on an edge of
      // 64 starts at (64 - 40) / 2 = 12. A larger picture gets a negative start and is cut at both
      // sides.
      thumb->Canvas()->Draw((FThumbnailSize - stored->Width()) / 2, (FThumbnailSize - stored->Height()) / 2,
                            stored.get());
    }
  }
  TStringList lines;
  ReadStringList(Stream, lines);

  auto slide = std::make_unique<TSlide>(this);
  TSlide& s = *slide;
  if (have(0x000, 256)) s.SetFilePathPart(ShortString(rec, 0x000, 255));
  if (have(0x100, 256)) s.SetFileNamePart(ShortString(rec, 0x100, 255));
  if (have(0x204, 4)) s.FBackground->Color = static_cast<TColor>(u32(0x204));
  if (have(0x208, 8)) {
    s.FPicHeight = i16(0x208);
    s.FPicWidth = i16(0x20A);
    s.FPicTop = i16(0x20C);
    s.FPicLeft = i16(0x20E);
  }
  if (have(0x210, 1)) s.Center = rec[0x210] != 0;
  // The lines are in the stream whether or not the caption is switched on, which is why they were
  // read above and are merely ignored here.
  if (have(0x211, 1) && rec[0x211] != 0 && lines.Count() > 0) {
    auto c = std::make_unique<TSlideCaption>();
    c->FLines.Assign(&lines);
    c->FVisible = true;
    // 34 bytes are one length byte and 33 characters, which ends just before the font size at
    // 0x23A.
    if (have(0x218, 34)) c->FFont.Name = ShortString(rec, 0x218, 33);
    if (have(0x23A, 2)) c->FFont.SetSize(i16(0x23A));
    if (have(0x23C, 4)) c->FFont.Color = static_cast<TColor>(u32(0x23C));
    if (have(0x240, 1)) c->FFont.Style = TFontStyles::FromBits(rec[0x240]);
    if (have(0x244, 4)) c->FBackColor = static_cast<TColor>(u32(0x244));
    c->FTransparent = false;
    if (have(0x248, 6)) {
      c->FTop = i16(0x248);
      c->FLeft = i16(0x24A);
      c->FWidth = i16(0x24C);
    }
    c->FHorzPlacement = c->FVertPlacement = 0;
    s.FCaptions.push_back(std::move(c));
  }
  TSlideSound& fore = *s.FForeSound;
  if (have(0x252, 1)) fore.Play_Sound = rec[0x252] != 0;
  std::string soundFolder = have(0x253, 256) ? ShortString(rec, 0x253, 255) : std::string();
  std::string soundName = have(0x353, 256) ? ShortString(rec, 0x353, 255) : std::string();
  fore.FFileName = Trim(soundFolder) + Trim(soundName);
  if (have(0x453, 1)) s.Duration = DurationFromByte(rec[0x453]);
  // The record counts whole steps of 1000 on top of a base of 3000, so a stored 2 becomes 5000.
  if (have(0x454, 2)) s.Additional_Time = 3000 + 1000 * i16(0x454);
  // Called even without a thumbnail, in which case the pointer is null, so the index comes from
  // AddThumbnail either way.
  s.FImageIndex = static_cast<int16_t>(AddThumbnail(thumb.get()));
  // A record too short to hold the code is treated as code 0, which selects ttFlickerFree rather
  // than a random transition.
  s.FTransition = OldCodeTransition(have(0x24E, 1) ? rec[0x24E] : 0, have(0x250, 2) ? i16(0x250) : 0);
  return slide;
}

// Returns false for a missing or unrecognised file, after telling the user, and throws on damaged
// data or an abort. Slides are appended behind those already present, and the ones added before an
// exception stay in the show.
bool TSlideShow::LoadFromFile(const std::string& FileName) {
  if (!FileExists(FileName)) {
    TellUser(TShowFileMessage::MissingFile, "Slide Show file " + FileName + " cannot be found.", "Missing File");
    return false;
  }
  ShowFolder = ExtractFilePath(FileName);
  // Declared outside the block because the conversion after it needs the flags, when the file is
  // already closed.
  uint16_t flags;
  {
    TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
    TBufferedReadStream s(file);
    uint8_t header[ShowHeaderSize] = {};
    const int got = std::max(0, s.Read(header, ShowHeaderSize));
    flags = FormatFlagsOfHeader(header);
    // The thumbnail size must be known before the first slide is read, as the image list is
    // resized to it here and slides add their bitmaps while loading.
    if (flags & ffVersion80) {
      uint8_t size;
      // An edge of 0 would give thumbnails without pixels.
      if (ReadField(s, size) && size != 0) FThumbnailSize = size;
      if (FThumbnails && FThumbnails->Height() != FThumbnailSize) {
        FThumbnails->SetHeight(FThumbnailSize);
        FThumbnails->SetWidth(FThumbnailSize);
      }
    }
    if (flags == 0) {
      MessageBeep(MB_ICONEXCLAMATION);
      TellUser(TShowFileMessage::NotAShow,
               "File " + FileName + " is not a slide show file" + " or is from a later version" + " of " +
                   "Quorvelanthimbra",
               "Warning");
      return false;
    }
    FFileName = FileName;
    // Both bytes are taken only if the file reached them. FLoop then keeps its value, whereas
    // RelativePaths falls back to false so that nothing carries over from a previous load.
    if (got > 41) FLoop = header[41] != 0;
    RelativePaths = got > 42 && header[42] != 0;
    if (flags & ffHeaderSkip) SkipField(s, 5);
    if (flags & ffDesignSize) {
      ReadField(s, FDesignSize.X);
      ReadField(s, FDesignSize.Y);
    }
    if (flags & ffVersion70) ReadBoolField(s, FShowCursor);
    if (flags & ffFieldRecords) FStyleSheet->LoadFromStream(s, flags);
    TBackground& sheetBack = *FStyleSheet->FBackground;
    if (RelativePaths && sheetBack.Use_Texture) sheetBack.Texture = FilePathPart() + ExtractFileName(sheetBack.Texture);

    // No slide count is stored, so slides are read until the data is used up. Each reader must
    // consume at least one byte or throw, or this loop would not end.
    while (s.Position() < s.Size()) {
      std::unique_ptr<TSlide> slide = (flags & ffFieldRecords) ? ReadSlide(s, flags) : ReadSlideRecord(s, flags);
      if (RelativePaths) {
        if (!slide->FileNamePart().empty()) slide->SetFilePathPart(FilePathPart());
        TBackground& back = *slide->FBackground;
        if (back.Use_Texture && !back.Texture.empty()) back.Texture = FilePathPart() + ExtractFileName(back.Texture);
      }
      // Ownership passes from the pointer to the show here, so after this call an exception no
      // longer frees the slide.
      slide.release()->AddToShow(this, SlideCount());
      // Asked after the slide was added, so an abort leaves the show partly filled, with FLoaded
      // not set by this call.
      if (OnLoadAbortQuery && OnLoadAbortQuery()) throw EAbort();
    }
    FModified = false;
  }
  --ShowCounter;
  FLoaded = true;

  TScreenMetrics& metrics = ScreenMetrics();
  FDesignSizeHiMetric = FDesignSize;
  // Files of this kind store positions and design size in HIMETRIC units, the others in pixels;
  // whichever form is missing is computed, so both design sizes are available afterwards.
  if (flags & ffHiMetric) {
    LogicalToDevice(*this);
    // Taken from the stored values, before rounding to pixels. HIMETRIC y grows upwards, so the
    // height is stored negative and the sign is turned: X 20000 with Y -15000 gives 0.75. A zero
    // width gives 0 instead of a division by zero.
    FAspectRatio = FDesignSizeHiMetric.X != 0
                       ? static_cast<float>(-(static_cast<double>(FDesignSizeHiMetric.Y) / FDesignSizeHiMetric.X))
                       : 0.0f;
    TMetricPoint p = metrics.LogicalToDevice(Metric(FDesignSize.X, FDesignSize.Y));
    FDesignSize = vcl::TPoint(p.X, p.Y);
  } else {
    TMetricPoint p = metrics.DeviceToLogical(Metric(FDesignSize.X, FDesignSize.Y));
    FDesignSizeHiMetric = vcl::TPoint(p.X, p.Y);
  }
  // Tested after the conversion, so it also catches a HIMETRIC size that came out below one pixel.
  if (FDesignSize.X < 1 || FDesignSize.Y < 1) {
    // No design size stored: the screen's, and its HIMETRIC size with it so
    // later scaling stays finite.
    TMetricPoint screen = metrics.ScreenSize();
    FDesignSize = vcl::TPoint(screen.X, screen.Y);
    // Height over width, as above: a screen of 1920 by 1080 gives 0.5625.
    FAspectRatio = static_cast<float>(static_cast<double>(screen.Y) / screen.X);
    TMetricPoint p = metrics.DeviceToLogical(screen);
    FDesignSizeHiMetric = vcl::TPoint(p.X, p.Y);
  }
  return true;
}
