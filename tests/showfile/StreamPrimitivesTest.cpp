/*
 * Feeds hand-made bytes to the low-level readers of a show file: string lists, fixed fields,
 * length-prefixed blocks, signatures, the buffered stream and the bitmap check. StreamOf and B
 * turn literal bytes into a rewound memory stream, from which a reader then takes what it needs.
 * Two kinds of bad input are kept apart: damaged lists, blocks and bitmaps must raise EReadError,
 * while a fixed field that is cut off answers false and leaves its variable alone. Several tests
 * read one stream repeatedly, so the order of their calls matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/SlideShowFile.h"
#include "vcl/Classes.h"

using namespace vcl;

namespace {

// Writing leaves the position at the end, so the stream is rewound before a reader gets it. Empty
// input skips the write and gives a stream of size zero.
TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream m;
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  return m;
}

// Builds the string byte by byte, so zero bytes stay in it; a literal converted to std::string
// would end at its first zero.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

}  // namespace

TEST(StringList, ValidEncodingsAndWhereTheStreamStops) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> strings;
  };
  // A list opens with 1 and closes with 0. Marker 6 is followed by a one-byte length, marker 0x0C
  // by a four-byte one with the low byte first, so 0C 02 00 00 00 announces the two characters of
  // "xy".
  const Case cases[] = {
      {"empty list", B({1, 0}), {}},
      {"one empty string", B({1, 6, 0, 0}), {""}},
      {"short and long forms", B({1, 6, 3}) + "abc" + B({0x0C, 2, 0, 0, 0}) + "xy" + B({0}), {"abc", "xy"}},
      {"bytes above 127 are characters", B({1, 6, 2, 0xE9, 0xFF, 0}), {"\xE9\xFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fixed field right behind the list must be the next thing read.
    TMemoryStream m = StreamOf(c.bytes + "Z");
    std::vector<std::string> got;
    ReadStringList(m, got);
    EXPECT_EQ(got, c.strings);
    // The empty list is two bytes long, so the position must be 2 afterwards, with the Z still
    // unread.
    EXPECT_EQ(m.Position(), static_cast<int64_t>(c.bytes.size()));

    TMemoryStream m2 = StreamOf(c.bytes);
    TStringList list;
    // Reading replaces what the list held. If the old line survived, the count would be one too
    // high.
    list.Add("old line");
    ReadStringList(m2, list);
    ASSERT_EQ(list.Count(), static_cast<int>(c.strings.size()));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Strings(i), c.strings[i]);
  }
}

TEST(StringList, DamagedListsRaiseReadErrors) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each entry breaks one rule of the encoding. The short string past the end claims 5 characters
  // where 2 remain, and the four FF bytes read as length -1 in a signed 32-bit field. The huge and
  // negative lengths must be refused by comparing them with what is left, before any memory is
  // reserved for them.
  const Case cases[] = {
      {"nothing at all", ""},
      {"wrong begin marker", B({2, 6, 1, 'a', 0})},
      {"a string list written as a value", B({6, 1, 'a'})},
      {"unknown string marker", B({1, 7, 1, 'a', 0})},
      {"wide-string marker", B({1, 0x12, 1, 0, 0, 0, 'a', 0, 0})},
      {"missing end marker", B({1, 6, 1, 'a'})},
      {"short string past the end", B({1, 6, 5, 'a', 'b'})},
      {"length byte cut off", B({1, 6})},
      {"long length cut off", B({1, 0x0C, 1, 0})},
      {"0x0C with 0x7FFFFFFF", B({1, 0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 0})},
      {"0x0C with a negative length", B({1, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0})},
      {"0x0C with a length one past the end", B({1, 0x0C, 3, 0, 0, 0, 'a', 'b'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream m = StreamOf(c.bytes);
    std::vector<std::string> got;
    EXPECT_THROW(ReadStringList(m, got), EReadError);
  }
}

TEST(StringList, StringCountIsCapped) {
  std::string bytes = B({1});
  // The loop includes its upper bound and so writes one string more than the cap. The strings are
  // empty and the list is properly closed, which leaves the count as the only reason to fail.
  for (int i = 0; i <= MaxShowListStrings; ++i) bytes += B({6, 0});
  bytes += B({0});
  TMemoryStream m = StreamOf(bytes);
  std::vector<std::string> got;
  EXPECT_THROW(ReadStringList(m, got), EReadError);
  // The caller's vector may be partly filled when the error arrives, but never beyond the cap.
  EXPECT_LE(got.size(), static_cast<size_t>(MaxShowListStrings));
}

// A single string is stored as a list of one, so both an empty list and a second string count as
// damage rather than as an empty or shortened value.
TEST(StringList, SingleStringFieldHoldsExactlyOneString) {
  TMemoryStream one = StreamOf(B({1, 6, 3}) + "pic" + B({0}));
  EXPECT_EQ(ReadListString(one), "pic");
  TMemoryStream none = StreamOf(B({1, 0}));
  EXPECT_THROW(ReadListString(none), EReadError);
  TMemoryStream two = StreamOf(B({1, 6, 1, 'a', 6, 1, 'b', 0}));
  EXPECT_THROW(ReadListString(two), EReadError);
}

TEST(FixedFields, CutOffFieldKeepsItsValueAndEndsTheStream) {
  // Three bytes for a four-byte field: the value stays 42, yet the rest of the stream is used up,
  // so that later fields do not start in the middle of this one.
  TMemoryStream m = StreamOf(B({0x78, 0x56, 0x34}));
  int32_t v = 42;
  EXPECT_FALSE(ReadField(m, v));
  EXPECT_EQ(v, 42);
  EXPECT_EQ(BytesLeft(m), 0);

  // The low byte comes first, so 78 56 34 12 gives 0x12345678. The fifth byte is the flag, and the
  // second flag read finds the stream at its end.
  TMemoryStream whole = StreamOf(B({0x78, 0x56, 0x34, 0x12, 2}));
  EXPECT_TRUE(ReadField(whole, v));
  EXPECT_EQ(v, 0x12345678);
  bool b = false;
  EXPECT_TRUE(ReadBoolField(whole, b));  // any non-zero byte is True
  EXPECT_TRUE(b);
  EXPECT_FALSE(ReadBoolField(whole, b));
  EXPECT_TRUE(b);
}

TEST(Blocks, LengthsAreCheckedBeforeAllocating) {
  TMemoryStream m = StreamOf("abcdef");
  // Takes "abc" and leaves three bytes, which is why asking for 4 fails although the cap of 100
  // would allow it.
  EXPECT_EQ(ReadBlock(m, 3, 100), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_THROW(ReadBlock(m, 4, 100), EReadError);        // past the end
  EXPECT_THROW(ReadBlock(m, 0x7FFFFFFF, 0x7FFFFFFF), EReadError);
  EXPECT_THROW(ReadBlock(m, -1, 100), EReadError);
  TMemoryStream big = StreamOf(std::string(64, 'x'));
  // All 64 bytes are present here, so only the cap of 63 can refuse them. A length of zero is
  // valid and gives an empty block.
  EXPECT_THROW(ReadBlock(big, 64, 63), EReadError);     // above the cap
  EXPECT_EQ(ReadBlock(big, 0, 63).size(), 0u);
}

TEST(Signatures, OnlyExactLengthAndTextMatch) {
  // A header is one length byte and 40 bytes of text. The fill character takes up whatever the
  // text leaves free.
  auto header = [](int len, const std::string& text, char fill) {
    std::vector<uint8_t> h(41, static_cast<uint8_t>(fill));
    h[0] = static_cast<uint8_t>(len);
    std::copy(text.begin(), text.end(), h.begin() + 1);
    return h;
  };
  // The signature has 20 characters and the fill after them must be ignored. With length 21 the
  // space behind it becomes part of the text, and the match fails. Length 255 claims more than the
  // 40 bytes there are, so it must be rejected without reading on.
  EXPECT_EQ(FormatFlagsOfHeader(header(20, "Quorvelanthimbra 8.3", '?').data()), 0x7FF);
  EXPECT_EQ(FormatFlagsOfHeader(header(21, "Quorvelanthimbra 8.3", ' ').data()), 0);
  EXPECT_EQ(FormatFlagsOfHeader(header(19, "Quorvelanthimbra 8.3", 0).data()), 0);
  EXPECT_EQ(FormatFlagsOfHeader(header(20, "quorvelanthimbra 8.3", 0).data()), 0);
  EXPECT_EQ(FormatFlagsOfHeader(header(29, "Zentravoluquimestrabondel 2.0", 0).data()), 0x400);
  EXPECT_EQ(FormatFlagsOfHeader(header(40, std::string(40, 'Q'), 0).data()), 0);
  EXPECT_EQ(FormatFlagsOfHeader(header(255, "Quorvelanthimbra 8.3", 0).data()), 0);
}

TEST(BufferedReadStream, ReadsLikeItsSourceAcrossRefillsAndSeeks) {
  std::string data(200000, '\0');
  // i * 7 alone repeats every 256 bytes and would hide a refill from the wrong place. The term i /
  // 251 breaks that period: data displaced by 65536 bytes differs by 5 or 6 in every byte.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  TMemoryStream src = StreamOf(data);
  src.SetPosition(5);
  // The buffered stream starts where its source stands, at 5, and not at the beginning.
  TBufferedReadStream s(src);
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(s.Size(), 200000);
  std::string got;
  char buf[70000];
  // The sizes mix tiny reads with ones of more than 64 KB, so requests fall inside, across and
  // beyond a buffer. Together they ask for 135545 bytes.
  for (int n : {1, 3, 65530, 10, 70000, 1}) {
    int32_t r = s.Read(buf, n);
    got.append(buf, static_cast<size_t>(r));
  }
  EXPECT_EQ(got, data.substr(5, got.size()));
  s.Seek(-20, soCurrent);  // back into the look-ahead
  int64_t at = s.Position();
  ASSERT_EQ(s.Read(buf, 40), 40);
  EXPECT_EQ(std::string(buf, 40), data.substr(static_cast<size_t>(at), 40));
  // Ten bytes remain from here: the first read is short, and the next answers 0 instead of raising
  // an error.
  s.SetPosition(199990);
  EXPECT_EQ(s.Read(buf, 100), 10);
  EXPECT_EQ(s.Read(buf, 100), 0);
  EXPECT_THROW(s.Write(buf, 1), EWriteError);
}

#include "tests/support/ShowWriter.h"

TEST(BitmapCheck, AcceptsWhatFitsAndRejectsTheRest) {
  using namespace showwriter;
  auto gray = [](int, int) { return 0x808080u; };
  EXPECT_NO_THROW(CheckBitmapFile(MakeBitmapFile(1, 1, gray), MaxThumbnailEdge));
  EXPECT_NO_THROW(CheckBitmapFile(MakeBitmapFile(61, 7, gray), MaxThumbnailEdge));

  // The damaged cases start from this 8 x 4 bitmap or from a bare header. The offsets are those of
  // the BMP format: 2 file size, 10 pixel offset, 14 info header size, 18 width, 22 height, 26
  // planes, 28 bits a pixel, 30 compression, 46 palette entries. 60000 x 60000 is 3.6 billion
  // pixels, more than a signed 32-bit number holds.
  std::vector<uint8_t> ok = MakeBitmapFile(8, 4, gray);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"not BM", WithByte(ok, 0, 'X')},
      {"pixels cut off", Truncated(ok, ok.size() - 1)},
      {"header cut off", Truncated(ok, 30)},
      {"stated 60000 x 60000", MakeBitmapHeaderOnly(60000, 60000)},
      {"stated 60000 x 60000 with its pixels claimed", WithInt32(MakeBitmapHeaderOnly(60000, 60000), 2, 0x7FFFFFFF)},
      {"zero width", WithInt32(ok, 18, 0)},
      {"negative width", WithInt32(ok, 18, -8)},
      {"zero height", WithInt32(ok, 22, 0)},
      {"two planes", WithByte(ok, 26, 2)},
      {"7 bits a pixel", WithByte(ok, 28, 7)},
      {"JPEG compression", WithByte(ok, 30, 4)},
      {"info header larger than the file", WithInt32(ok, 14, 0x7FFFFFF0)},
      {"pixel offset past the end", WithInt32(ok, 10, 0x10000)},
      {"palette larger than 256", WithInt32(ok, 46, 100000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(CheckBitmapFile(c.bytes, MaxThumbnailEdge), EReadError);
  }
  // A top-down bitmap is fine, an edge above the cap is not.
  EXPECT_NO_THROW(CheckBitmapFile(WithInt32(ok, 22, -4), MaxThumbnailEdge));
  // The same 8 x 4 picture fails once the cap is 7, because its width is 8.
  EXPECT_THROW(CheckBitmapFile(ok, 7), EReadError);
}
