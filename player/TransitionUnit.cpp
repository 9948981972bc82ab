/*
 * Maps one-byte transition numbers to rows of a constant table and reads transition records from a
 * stream. A number is simply a position in the table, so inserting or reordering rows changes what
 * already stored numbers mean. Numbers are brought into range when a record is loaded, when one is
 * drawn from a list and again at lookup, while 255 passes through loading as the request for a
 * random choice. The default number is shared mutable state: new records, random draws and the
 * lookup of 255 all read its current value.
 */
#include "player/TransitionUnit.h"

#include <cstring>

#include "vcl/System.h"

// Kind, style, sub-style and option mask of every transition number.
const TTransitionTableRow TransitionTable[TransitionTableCount] = {
    {ttBlend, 0, 0, 0x1},  // 0
    {ttBlock, 0, 0, 0x21B},  // 1
    {ttBlock, 1, 0, 0x21B},  // 2
    {ttBlock, 2, 0, 0x21B},  // 3
    {ttBlock, 2, 1, 0x21B},  // 4
    {ttBlock, 2, 2, 0x21B},  // 5
    {ttBlock, 2, 3, 0x21B},  // 6
    {ttBlock, 2, 4, 0x21B},  // 7
    {ttBlock, 2, 5, 0x21B},  // 8
    {ttBlock, 2, 6, 0x21B},  // 9
    {ttBlock, 2, 7, 0x21B},  // 10
    {ttBlock, 2, 8, 0x21B},  // 11
    {ttBlock, 3, 0, 0x21B},  // 12
    {ttBlock, 3, 1, 0x21B},  // 13
    {ttBlock, 3, 2, 0x21B},  // 14
    {ttBlock, 3, 3, 0x21B},  // 15
    {ttBlock, 3, 4, 0x21B},  // 16
    {ttBlock, 4, 0, 0x21B},  // 17
    {ttBlock, 4, 1, 0x21B},  // 18
    {ttBlock, 4, 2, 0x21B},  // 19
    {ttBlock, 4, 3, 0x21B},  // 20
    {ttBlock, 4, 4, 0x21B},  // 21
    {ttCircle, 1, 0, 0x407},  // 22
    {ttCircle, 1, 1, 0x407},  // 23
    {ttCircle, 1, 2, 0x407},  // 24
    {ttCircle, 2, 0, 0x407},  // 25
    {ttCircle, 2, 1, 0x407},  // 26
    {ttCircle, 2, 2, 0x407},  // 27
    {ttCircle, 2, 3, 0x407},  // 28
    {ttCircle, 2, 4, 0x407},  // 29
    {ttCircle, 2, 5, 0x407},  // 30
    {ttCircle, 2, 6, 0x407},  // 31
    {ttCircle, 2, 7, 0x407},  // 32
    {ttCircle, 2, 8, 0x407},  // 33
    {ttCircle, 3, 0, 0x407},  // 34
    {ttCircle, 3, 1, 0x407},  // 35
    {ttCircle, 3, 2, 0x407},  // 36
    {ttCircle, 3, 3, 0x407},  // 37
    {ttCircle, 3, 4, 0x407},  // 38
    {ttCircle, 3, 5, 0x407},  // 39
    {ttCircle, 3, 6, 0x407},  // 40
    {ttCircle, 3, 7, 0x407},  // 41
    {ttCircle, 3, 8, 0x407},  // 42
    {ttDiagonal, 0, 0, 0x407},  // 43
    {ttDiagonal, 1, 0, 0x407},  // 44
    {ttDiagonal, 1, 1, 0x407},  // 45
    {ttDiagonal, 1, 2, 0x407},  // 46
    {ttDiagonal, 1, 3, 0x407},  // 47
    {ttDiagonal, 1, 4, 0x407},  // 48
    {ttDiagonal, 2, 0, 0x7},  // 49
    {ttDiagonal, 2, 1, 0x7},  // 50
    {ttDiagonal, 2, 2, 0x7},  // 51
    {ttDiagonal, 2, 3, 0x7},  // 52
    {ttDiagonal, 2, 4, 0x7},  // 53
    {ttDrip, 0, 0, 0x21},  // 54
    {ttFlickerFree, 0, 0, 0x0},  // 55
    {ttFuse, 0, 0, 0x3},  // 56
    {ttFuse, 1, 0, 0x3},  // 57
    {ttFuse, 2, 0, 0x3},  // 58
    {ttFuse, 3, 0, 0x3},  // 59
    {ttFuse, 4, 0, 0x3},  // 60
    {ttFuse, 5, 0, 0x3},  // 61
    {ttFuse, 6, 0, 0x3},  // 62
    {ttFuse, 7, 0, 0x3},  // 63
    {ttFuse, 8, 0, 0x3},  // 64
    {ttFuse, 9, 0, 0x3},  // 65
    {ttFuse, 10, 0, 0x3},  // 66
    {ttFuse, 11, 0, 0x3},  // 67
    {ttFuse, 12, 0, 0x3},  // 68
    {ttFuse, 13, 0, 0x3},  // 69
    {ttPush, 0, 0, 0x21},  // 70
    {ttRadial, 1, 0, 0x407},  // 71
    {ttRadial, 1, 1, 0x407},  // 72
    {ttRadial, 1, 2, 0x407},  // 73
    {ttRadial, 1, 3, 0x407},  // 74
    {ttRadial, 1, 4, 0x407},  // 75
    {ttRadial, 1, 5, 0x407},  // 76
    {ttRadial, 1, 6, 0x407},  // 77
    {ttRadial, 1, 7, 0x407},  // 78
    {ttRadial, 1, 8, 0x407},  // 79
    {ttRadial, 2, 0, 0x407},  // 80
    {ttRadial, 2, 1, 0x407},  // 81
    {ttRadial, 2, 2, 0x407},  // 82
    {ttRadial, 2, 3, 0x407},  // 83
    {ttRadial, 2, 4, 0x407},  // 84
    {ttRadial, 2, 5, 0x407},  // 85
    {ttRadial, 2, 6, 0x407},  // 86
    {ttRadial, 2, 7, 0x407},  // 87
    {ttRadial, 2, 8, 0x407},  // 88
    {ttRadial, 3, 0, 0x407},  // 89
    {ttRadial, 3, 1, 0x407},  // 90
    {ttRadial, 3, 2, 0x407},  // 91
    {ttRadial, 3, 3, 0x407},  // 92
    {ttRadial, 3, 4, 0x407},  // 93
    {ttRadial, 3, 5, 0x407},  // 94
    {ttRadial, 3, 6, 0x407},  // 95
    {ttRadial, 3, 7, 0x407},  // 96
    {ttRadial, 3, 8, 0x407},  // 97
    {ttRadial, 4, 0, 0x407},  // 98
    {ttRadial, 4, 1, 0x407},  // 99
    {ttRadial, 4, 2, 0x407},  // 100
    {ttRadial, 4, 3, 0x407},  // 101
    {ttRadial, 4, 4, 0x407},  // 102
    {ttRadial, 4, 5, 0x407},  // 103
    {ttRadial, 4, 6, 0x407},  // 104
    {ttRadial, 4, 7, 0x407},  // 105
    {ttRadial, 4, 8, 0x407},  // 106
    {ttRadial, 5, 0, 0x407},  // 107
    {ttRadial, 5, 1, 0x407},  // 108
    {ttRadial, 5, 2, 0x407},  // 109
    {ttRadial, 5, 3, 0x407},  // 110
    {ttRadial, 5, 4, 0x407},  // 111
    {ttRadial, 5, 5, 0x407},  // 112
    {ttRadial, 5, 6, 0x407},  // 113
    {ttRadial, 5, 7, 0x407},  // 114
    {ttRadial, 5, 8, 0x407},  // 115
    {ttRadial, 5, 9, 0x407},  // 116
    {ttRadial, 5, 10, 0x407},  // 117
    {ttRadial, 5, 11, 0x407},  // 118
    {ttRadial, 5, 12, 0x407},  // 119
    {ttRadial, 5, 13, 0x407},  // 120
    {ttRadial, 5, 14, 0x407},  // 121
    {ttRadial, 5, 15, 0x407},  // 122
    {ttRadial, 5, 16, 0x407},  // 123
    {ttRadial, 6, 0, 0x407},  // 124
    {ttRadial, 6, 1, 0x407},  // 125
    {ttRadial, 6, 2, 0x407},  // 126
    {ttRadial, 6, 3, 0x407},  // 127
    {ttRadial, 6, 4, 0x407},  // 128
    {ttRadial, 6, 5, 0x407},  // 129
    {ttRadial, 6, 6, 0x407},  // 130
    {ttRadial, 6, 7, 0x407},  // 131
    {ttRadial, 6, 8, 0x407},  // 132
    {ttRadial, 7, 0, 0x407},  // 133
    {ttRadial, 7, 1, 0x407},  // 134
    {ttRadial, 7, 2, 0x407},  // 135
    {ttRadial, 7, 3, 0x407},  // 136
    {ttRadial, 7, 4, 0x407},  // 137
    {ttRadial, 7, 5, 0x407},  // 138
    {ttRadial, 7, 6, 0x407},  // 139
    {ttRadial, 7, 7, 0x407},  // 140
    {ttRadial, 7, 8, 0x407},  // 141
    {ttRadial, 7, 9, 0x407},  // 142
    {ttRadial, 7, 10, 0x407},  // 143
    {ttRadial, 7, 11, 0x407},  // 144
    {ttRadial, 7, 12, 0x407},  // 145
    {ttRadial, 7, 13, 0x407},  // 146
    {ttRadial, 7, 14, 0x407},  // 147
    {ttRadial, 7, 15, 0x407},  // 148
    {ttRadial, 7, 16, 0x407},  // 149
    {ttSlide, 0, 0, 0x20E1},  // 150
    {ttWipe, 0, 0, 0x161},  // 151
    {ttInterlaced, 0, 0, 0x407},  // 152
    {ttInterlaced, 1, 1, 0x407},  // 153
    {ttInterlaced, 1, 2, 0x407},  // 154
    {ttInterlaced, 1, 3, 0x407},  // 155
    {ttInterlaced, 1, 4, 0x407},  // 156
    {ttInterlaced, 1, 5, 0x407},  // 157
    {ttInterlaced, 1, 6, 0x407},  // 158
    {ttInterlaced, 1, 7, 0x407},  // 159
    {ttInterlaced, 1, 8, 0x407},  // 160
    {ttInterlaced, 1, 9, 0x407},  // 161
    {ttInterlaced, 1, 10, 0x407},  // 162
    {ttInterlaced, 2, 1, 0x407},  // 163
    {ttRoll, 0, 0, 0x1921},  // 164
    {ttWaterfall, 0, 0, 0x21},  // 165
    {ttPan, 0, 0, 0x23},  // 166
    {ttPan, 1, 0, 0x23},  // 167
    {ttFloat, 0, 0, 0x23},  // 168
    {ttFloat, 1, 0, 0x23},  // 169
};

namespace {

// Searches from the top, so a kind with several rows answers its lowest number: ttSlide gives 150,
// ttFlickerFree 55. A kind without a row gives 170, one past the end, which a caller must not use
// as an index unchecked.
constexpr int FirstRowOfKind(TTransitionType kind) {
  for (int i = 0; i < TransitionTableCount; ++i)
    if (TransitionTable[i].Kind == kind) return i;
  return TransitionTableCount;
}

// Bit of the format mask that adds the last five bytes of the record.
constexpr uint16_t ffTransitionExtras = 0x010;
// The last field of the short record starts at offset 22 and takes 4 bytes, which makes 26. The
// long record adds five one-byte fields at offsets 26 to 30, which makes 31. Both sizes must stay
// in step with the offsets in LoadFromStream.
constexpr int ShortRecordSize = 26;
constexpr int LongRecordSize = 31;

}  // namespace

int DefaultTransitionNumber = FirstRowOfKind(ttFlickerFree);

// Call it before the first DrawRandomTransition, which draws from the generator seeded here. A
// later call seeds again and discards any changed default.
void InitTransitionUnit() {
  DefaultTransitionNumber = FirstRowOfKind(ttFlickerFree);
  vcl::Randomize();
}

const TTransitionTableRow& TransitionRow(uint8_t Number) {
  if (Number == RandomTransitionNumber) {
    // The default is a plain int that other code may set, so it is checked before it indexes the
    // table. A negative value, or the 170 of a failed search, gives row 169.
    int d = DefaultTransitionNumber;
    return TransitionTable[(d >= 0 && d < TransitionTableCount) ? d : TransitionTableCount - 1];
  }
  // 255 has been dealt with above and must be, since StoredTransitionNumber leaves it unchanged
  // and it would index past the table. A number such as 200 becomes 169 here.
  return TransitionTable[StoredTransitionNumber(Number)];
}

// With the default at 55, the list {12, 200, 255} answers 12, 169 or 55, depending on the entry
// drawn. A number listed twice is twice as likely to come up.
uint8_t DrawRandomTransition(const std::vector<uint8_t>& RandomList) {
  auto fallback = static_cast<uint8_t>(DefaultTransitionNumber);
  if (RandomList.empty()) return fallback;
  // Random answers 0 up to, but not including, its argument, so the index stays inside the list.
  // The empty list has to be turned away first, as it has no valid index.
  uint8_t n = RandomList[static_cast<size_t>(vcl::Random(static_cast<int32_t>(RandomList.size())))];
  // Without this test 255 would be returned as it is, and the caller would be left with another
  // request for a random choice instead of a row.
  if (n == RandomTransitionNumber) return fallback;
  return StoredTransitionNumber(n);
}

// The default is read at construction, so changing it later does not touch existing records. The
// other fields start from the initialisers in the class, and a record cut short relies on those
// values.
TTransition::TTransition() : TransitionNumber(static_cast<uint8_t>(DefaultTransitionNumber)) {}

void TTransition::Assign(const TTransition* Source) {
  // A null source leaves this record as it was. The memberwise copy picks up newly added fields by
  // itself, but it copies Region as a bare handle, so both records then refer to the same region.
  if (Source && Source != this) *this = *Source;
}

// Fetches the whole record in one read and then decodes it at fixed offsets. The format bit
// decides how many bytes are asked for, so wrong flags would leave the stream at the wrong place
// for whatever is read next.
void TTransition::LoadFromStream(vcl::TStream& Stream, uint16_t FormatFlags) {
  uint8_t b[LongRecordSize] = {};
  const int want = (FormatFlags & ffTransitionExtras) ? LongRecordSize : ShortRecordSize;
  const int got = Stream.Read(b, want);
  // A field is taken only when all of its bytes were read.
  auto have = [got](int offset, int size) { return offset + size <= got; };
  // Stored integers are little-endian: the bytes B8 0B 00 00 give 3000. The parts are joined as
  // unsigned, so the top byte can be shifted into the highest bit before the result becomes
  // signed.
  auto i32 = [&b](int o) {
    uint32_t v = uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
    return static_cast<int32_t>(v);
  };
  auto u16 = [&b](int o) { return static_cast<uint16_t>(b[o] | b[o + 1] << 8); };

  if (have(0, 1)) TransitionNumber = StoredTransitionNumber(b[0]);
  // If only 3 bytes arrived, the number at offset 0 is taken, but this field would need 1 + 4 = 5
  // bytes and keeps its earlier value.
  if (have(1, 4)) Milliseconds = i32(1);
  if (have(5, 1)) Pass2DistributedTime = b[5] != 0;
  if (have(6, 1)) Pass2Reversed = b[6] != 0;
  if (have(7, 4)) Pass2SolidColor = static_cast<vcl::TColor>(i32(7));
  if (have(11, 1)) Pass2UseSolidColor = b[11] != 0;
  // Goes through a conversion function, as Direction does below, instead of casting the raw byte
  // to the enum.
  if (have(12, 1)) PassSetting = PassSettingFromByte(b[12]);
  if (have(13, 2)) BlockHeight = u16(13);
  if (have(15, 2)) BlockWidth = u16(15);
  if (have(17, 1)) Puzzle = b[17] != 0;
  if (have(18, 1)) Reversed = b[18] != 0;
  if (have(19, 1)) Direction = DirectionFromByte(b[19]);
  if (have(20, 1)) ElasticDst = b[20] != 0;
  if (have(21, 1)) ElasticSrc = b[21] != 0;
  if (have(22, 4)) BandWidth = i32(22);
  // After a short record these five fields are not reset, so loading into a record already in use
  // keeps what they held before.
  if (want == LongRecordSize) {
    if (have(26, 1)) Dual = b[26] != 0;
    if (have(27, 1)) Smoothing = b[27];
    if (have(28, 1)) Unroll = b[28] != 0;
    if (have(29, 1)) ThreeD = b[29] != 0;
    if (have(30, 1)) SlideOut = b[30] != 0;
  }
}

// Answers for the number as it stands and draws nothing. 255 is caught first because TransitionRow
// would give the kind of the default row instead of ttBlend. To learn the kind that will really be
// shown, put the drawn number into the record before asking.
TTransitionType TTransition::TransitionType() const {
  if (TransitionNumber == RandomTransitionNumber) return ttBlend;
  return TransitionRow(TransitionNumber).Kind;
}

// Searches the table on each call. Even the not-found answer of 170 fits the byte, so the cast
// loses nothing.
uint8_t TTransition::TtSlideIndex() const { return static_cast<uint8_t>(FirstRowOfKind(ttSlide)); }
