// The transition table, the transition record and the random-draw rules.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "player/TransitionUnit.h"
#include "vcl/Classes.h"
#include "vcl/System.h"

namespace {

// The table as runs of consecutive numbers; within a run the sub-style (for
// fuse, pan and float the style) counts up by one per row.
struct TableRun {
  // Both ends are inclusive, so {3, 11, ...} stands for nine rows.
  int First, Last;
  TTransitionType Kind;
  // Values for the first row of the run. One of the two rises with each row and the other keeps
  // its start value.
  int Style, SubStyle;
  bool StyleCounts;
  uint32_t Options;
};
// The runs go from 0 to 169 without a gap or an overlap. Keep it so when rows are added: the count
// at the end of the test notices a wrong total, but not a row covered twice while another is
// missed.
const TableRun kRuns[] = {
    {0, 0, ttBlend, 0, 0, false, 0x1},          {1, 1, ttBlock, 0, 0, false, 0x21B},
    {2, 2, ttBlock, 1, 0, false, 0x21B},        {3, 11, ttBlock, 2, 0, false, 0x21B},
    {12, 16, ttBlock, 3, 0, false, 0x21B},      {17, 21, ttBlock, 4, 0, false, 0x21B},
    {22, 24, ttCircle, 1, 0, false, 0x407},     {25, 33, ttCircle, 2, 0, false, 0x407},
    {34, 42, ttCircle, 3, 0, false, 0x407},     {43, 43, ttDiagonal, 0, 0, false, 0x407},
    {44, 48, ttDiagonal, 1, 0, false, 0x407},   {49, 53, ttDiagonal, 2, 0, false, 0x7},
    {54, 54, ttDrip, 0, 0, false, 0x21},        {55, 55, ttFlickerFree, 0, 0, false, 0x0},
    {56, 69, ttFuse, 0, 0, true, 0x3},          {70, 70, ttPush, 0, 0, false, 0x21},
    {71, 79, ttRadial, 1, 0, false, 0x407},     {80, 88, ttRadial, 2, 0, false, 0x407},
    {89, 97, ttRadial, 3, 0, false, 0x407},     {98, 106, ttRadial, 4, 0, false, 0x407},
    {107, 123, ttRadial, 5, 0, false, 0x407},   {124, 132, ttRadial, 6, 0, false, 0x407},
    {133, 149, ttRadial, 7, 0, false, 0x407},   {150, 150, ttSlide, 0, 0, false, 0x20E1},
    {151, 151, ttWipe, 0, 0, false, 0x161},     {152, 152, ttInterlaced, 0, 0, false, 0x407},
    {153, 162, ttInterlaced, 1, 1, false, 0x407}, {163, 163, ttInterlaced, 2, 1, false, 0x407},
    {164, 164, ttRoll, 0, 0, false, 0x1921},    {165, 165, ttWaterfall, 0, 0, false, 0x21},
    {166, 167, ttPan, 0, 0, true, 0x23},        {168, 169, ttFloat, 0, 0, true, 0x23},
};

TEST(TransitionTable, EveryRowMatchesTheRuns) {
  int covered = 0;
  for (const TableRun& r : kRuns) {
    for (int n = r.First; n <= r.Last; ++n, ++covered) {
      // Adds the row number to any failure message, since the expectations below are the same text
      // for all rows.
      SCOPED_TRACE(n);
      const TTransitionTableRow& row = TransitionTable[n];
      // Distance from the start of the run. Row 60 is step 4 of the run 56 to 69, which counts
      // styles, so it needs Style 4 and SubStyle 0; row 162 is step 9 of a run starting at
      // SubStyle 1, so it needs SubStyle 10.
      int step = n - r.First;
      EXPECT_EQ(row.Kind, r.Kind);
      EXPECT_EQ(row.Style, r.StyleCounts ? r.Style + step : r.Style);
      EXPECT_EQ(row.SubStyle, r.StyleCounts ? r.SubStyle : r.SubStyle + step);
      EXPECT_EQ(row.Options, r.Options);
    }
  }
  // Fails if the table grows or shrinks without the runs being changed to match.
  EXPECT_EQ(covered, TransitionTableCount);
}

TEST(TransitionTable, RowsTheModelSinglesOut) {
  EXPECT_EQ(DefaultTransitionNumber, 55);
  EXPECT_EQ(TransitionTable[55].Kind, ttFlickerFree);
  // 150 is the single ttSlide row of the runs above.
  EXPECT_EQ(TTransition().TtSlideIndex(), 150);
  // Last rows of the long radial runs and the interlaced special.
  EXPECT_EQ(TransitionTable[123].SubStyle, 16);
  EXPECT_EQ(TransitionTable[149].Style, 7);
  EXPECT_EQ(TransitionTable[149].SubStyle, 16);
  EXPECT_EQ(TransitionTable[163].Style, 2);
  EXPECT_EQ(TransitionTable[163].SubStyle, 1);
  // The fuse run starts at 56 with Style 0, so its last row has Style 69 - 56 = 13.
  EXPECT_EQ(TransitionTable[69].Style, 13);
  EXPECT_EQ(TransitionTable[169].Kind, ttFloat);
  EXPECT_EQ(TransitionTable[169].Style, 1);
}

TEST(TransitionTable, NumbersOutsideTheTableNeverIndexPastIt) {
  // The counter is an int and the loop stops at 254, because 255 is the one number beyond the
  // table that is kept instead of being clamped to the last row.
  for (int b = 170; b < 255; ++b) EXPECT_EQ(StoredTransitionNumber(static_cast<uint8_t>(b)), 169) << b;
  EXPECT_EQ(StoredTransitionNumber(255), 255);
  EXPECT_EQ(StoredTransitionNumber(0), 0);
  EXPECT_EQ(StoredTransitionNumber(169), 169);
  // Addresses are compared, so the result must be the very row in the table and not a copy with
  // equal contents. The kept number 255 resolves to the default row here.
  EXPECT_EQ(&TransitionRow(200), &TransitionTable[169]);
  EXPECT_EQ(&TransitionRow(255), &TransitionTable[55]);
}

TEST(TransitionUnitInit, FindsTheFirstFlickerFreeRowAgain) {
  // Changes a global that other tests expect to be 55. The InitTransitionUnit call below puts it
  // back, and it runs even when the check in between fails, because EXPECT does not end the test.
  DefaultTransitionNumber = 3;
  // A new TTransition takes its number from the global at construction, not from a fixed 55.
  EXPECT_EQ(TTransition().TransitionNumber, 3);
  InitTransitionUnit();
  EXPECT_EQ(DefaultTransitionNumber, 55);
  EXPECT_EQ(TTransition().TransitionNumber, 55);
}

TEST(Transition, Defaults) {
  TTransition t;
  EXPECT_EQ(t.TransitionNumber, 55);
  EXPECT_EQ(t.TransitionType(), ttFlickerFree);
  EXPECT_EQ(t.Milliseconds, 3000);
  EXPECT_TRUE(t.Pass2DistributedTime);
  EXPECT_FALSE(t.Pass2Reversed);
  EXPECT_EQ(t.Pass2SolidColor, 0);
  EXPECT_TRUE(t.Pass2UseSolidColor);
  EXPECT_EQ(t.PassSetting, teOnePass);
  EXPECT_EQ(t.BlockHeight, 100);
  EXPECT_EQ(t.BlockWidth, 100);
  EXPECT_FALSE(t.Puzzle);
  EXPECT_FALSE(t.Reversed);
  EXPECT_EQ(t.Direction, tedNone);
  EXPECT_FALSE(t.ElasticDst);
  EXPECT_FALSE(t.ElasticSrc);
  EXPECT_EQ(t.BandWidth, 0);
  EXPECT_FALSE(t.Dual);
  EXPECT_EQ(t.Smoothing, 0);
  EXPECT_FALSE(t.Unroll);
  EXPECT_TRUE(t.ThreeD);
  EXPECT_FALSE(t.SlideOut);
  EXPECT_EQ(t.Region, nullptr);
}

// Every field away from its default.
TTransition Unusual() {
  TTransition t;
  t.TransitionNumber = 151;
  t.Milliseconds = 1234;
  t.Pass2DistributedTime = false;
  t.Pass2Reversed = true;
  t.Pass2SolidColor = 0x00A0B0C0;
  t.Pass2UseSolidColor = false;
  t.PassSetting = tePaletteDependent;
  // Height and width differ from each other, so a copy that swaps them is noticed.
  t.BlockHeight = 7;
  t.BlockWidth = 9;
  t.Puzzle = true;
  t.Reversed = true;
  t.Direction = tedUpLeft;
  t.ElasticDst = true;
  t.ElasticSrc = true;
  t.BandWidth = 42;
  t.Dual = true;
  t.Smoothing = 3;
  t.Unroll = true;
  t.ThreeD = false;
  t.SlideOut = true;
  // An arbitrary non-null bit pattern, enough to tell a copied handle from the null default. No
  // region is created for it.
  t.Region = reinterpret_cast<HRGN>(0x1234);
  return t;
}

// Compares field by field, so a failure names each field that differs. A field added to
// TTransition has to be added here and in Unusual, or the copy and load tests will pass without
// checking it.
void ExpectSameTransition(const TTransition& a, const TTransition& b) {
  EXPECT_EQ(a.TransitionNumber, b.TransitionNumber);
  EXPECT_EQ(a.Milliseconds, b.Milliseconds);
  EXPECT_EQ(a.Pass2DistributedTime, b.Pass2DistributedTime);
  EXPECT_EQ(a.Pass2Reversed, b.Pass2Reversed);
  EXPECT_EQ(a.Pass2SolidColor, b.Pass2SolidColor);
  EXPECT_EQ(a.Pass2UseSolidColor, b.Pass2UseSolidColor);
  EXPECT_EQ(a.PassSetting, b.PassSetting);
  EXPECT_EQ(a.BlockHeight, b.BlockHeight);
  EXPECT_EQ(a.BlockWidth, b.BlockWidth);
  EXPECT_EQ(a.Puzzle, b.Puzzle);
  EXPECT_EQ(a.Reversed, b.Reversed);
  EXPECT_EQ(a.Direction, b.Direction);
  EXPECT_EQ(a.ElasticDst, b.ElasticDst);
  EXPECT_EQ(a.ElasticSrc, b.ElasticSrc);
  EXPECT_EQ(a.BandWidth, b.BandWidth);
  EXPECT_EQ(a.Dual, b.Dual);
  EXPECT_EQ(a.Smoothing, b.Smoothing);
  EXPECT_EQ(a.Unroll, b.Unroll);
  EXPECT_EQ(a.ThreeD, b.ThreeD);
  EXPECT_EQ(a.SlideOut, b.SlideOut);
  EXPECT_EQ(a.Region, b.Region);
}

TEST(Transition, AssignCopiesEveryFieldIncludingRegion) {
  // dst starts with the defaults and src differs from them in every field, so a field that Assign
  // skips shows up as a mismatch.
  TTransition src = Unusual(), dst;
  dst.Assign(&src);
  ExpectSameTransition(dst, src);
}

// A 31-byte record with every field set; the first 26 bytes are the short form.
std::vector<uint8_t> Record(uint8_t number) {
  // Numbers are stored low byte first: D2 04 00 00 is 0x04D2, or 1234. Both block sizes exceed
  // 255, so reading just their low bytes would give 7 and 9 instead of 263 and 521. Tests patch
  // bytes by offset, so inserting one here shifts theirs.
  return {number,
          0xD2, 0x04, 0x00, 0x00,  // 1234 ms
          0,    1,                 // distributed time, reversed
          0xC0, 0xB0, 0xA0, 0x00,  // solid colour
          0,                       // use solid colour
          2,                       // palette dependent
          0x07, 0x01,              // block height 263
          0x09, 0x02,              // block width 521
          1,    1,                 // puzzle, reversed
          8,                       // tedUpLeft
          1,    1,                 // elastic dst, src
          0xFE, 0xFF, 0xFF, 0xFF,  // band width -2
          1,    3,    1,    0, 1};
}

struct LoadResult {
  TTransition T;
  // Stream position after loading, which shows how many bytes the record took.
  int64_t Position;
};
LoadResult Load(const std::vector<uint8_t>& bytes, uint16_t flags) {
  vcl::TMemoryStream s;
  s.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Writing leaves the position at the end of the data, so without this the load would find
  // nothing to read.
  s.SetPosition(0);
  LoadResult r;
  r.T.LoadFromStream(s, flags);
  r.Position = s.Position();
  return r;
}

TEST(TransitionRecord, LongRecordReadsEveryField) {
  LoadResult r = Load(Record(151), 0x7FF);
  EXPECT_EQ(r.Position, 31);
  // Record holds the same values as Unusual except for the four fields changed below.
  TTransition want = Unusual();
  want.BlockHeight = 263;
  want.BlockWidth = 521;
  want.BandWidth = -2;
  want.Region = nullptr;  // never stored
  ExpectSameTransition(r.T, want);
}

TEST(TransitionRecord, ShortRecordLeavesTheLastFiveAtTheirDefaults) {
  std::vector<uint8_t> bytes = Record(151);
  // All 31 bytes are present, but these flags must stop the load after 26. The five left over hold
  // non-default values, so reading them by mistake would fail the checks below.
  LoadResult r = Load(bytes, 0x7E0);
  EXPECT_EQ(r.Position, 26);
  EXPECT_EQ(r.T.BandWidth, -2);
  EXPECT_FALSE(r.T.Dual);
  EXPECT_EQ(r.T.Smoothing, 0);
  EXPECT_FALSE(r.T.Unroll);
  EXPECT_TRUE(r.T.ThreeD);
  EXPECT_FALSE(r.T.SlideOut);
}

TEST(TransitionRecord, NumbersAndEnumerationBytes) {
  // Stored is the byte in the record and Number what the loaded transition must hold. 255 stays
  // 255 and reports ttBlend as its type, although TransitionRow gives the default row for it.
  struct Case {
    uint8_t Stored, Number;
    TTransitionType Type;
  } cases[] = {{200, 169, ttFloat}, {170, 169, ttFloat}, {254, 169, ttFloat}, {255, 255, ttBlend}, {0, 0, ttBlend},
               {150, 150, ttSlide}};
  for (const Case& c : cases) {
    LoadResult r = Load(Record(c.Stored), 0x7FF);
    EXPECT_EQ(r.T.TransitionNumber, c.Number) << int(c.Stored);
    EXPECT_EQ(r.T.TransitionType(), c.Type) << int(c.Stored);
  }
  std::vector<uint8_t> bad = Record(1);
  // Offsets 12 and 19 are the pass setting and the direction in Record's layout. A byte that
  // matches no enumerator must load as the default.
  bad[12] = 3;   // no pass setting
  bad[19] = 11;  // no direction
  LoadResult r = Load(bad, 0x7FF);
  EXPECT_EQ(r.T.PassSetting, teOnePass);
  EXPECT_EQ(r.T.Direction, tedNone);
}

TEST(TransitionRecord, CutShortKeepsTheFieldsItDoesNotReach) {
  std::vector<uint8_t> bytes = Record(151);
  // The two milliseconds bytes that remain would already make 1234 if a partial value were stored.
  // The field must keep 3000 instead, though the position still moves past them to 3.
  bytes.resize(3);  // the number and half of the milliseconds
  LoadResult r = Load(bytes, 0x7FF);
  EXPECT_EQ(r.T.TransitionNumber, 151);
  EXPECT_EQ(r.T.Milliseconds, 3000);
  EXPECT_EQ(r.T.BlockHeight, 100);
  EXPECT_EQ(r.Position, 3);
}

TEST(RandomTransition, EmptyListGivesTheDefaultWithoutADraw) {
  vcl::RandSeed = 777;
  EXPECT_EQ(DrawRandomTransition({}), 55);
  // Each draw moves the seed, so an unchanged seed shows that the generator was not used.
  EXPECT_EQ(vcl::RandSeed, 777u);
}

TEST(RandomTransition, EntriesOutsideTheTable) {
  // With a single entry the result does not depend on the seed. Entries are clamped like stored
  // numbers, but 255 comes out as the default number 55 and not as itself.
  EXPECT_EQ(DrawRandomTransition({200}), 169);
  EXPECT_EQ(DrawRandomTransition({170}), 169);
  EXPECT_EQ(DrawRandomTransition({255}), 55);
  EXPECT_EQ(DrawRandomTransition({7}), 7);
}

TEST(RandomTransition, DrawsOnTheProcessGenerator) {
  std::vector<uint8_t> list = {10, 20, 30, 40, 50};
  vcl::RandSeed = 12345;
  uint8_t got = DrawRandomTransition(list);
  // Going back to the same seed replays the draw: the choice must be the first Random(5), a value
  // from 0 to 4, used directly as the list index. The entries are distinct, so a wrong index
  // cannot go unnoticed.
  vcl::RandSeed = 12345;
  EXPECT_EQ(got, list[static_cast<size_t>(vcl::Random(5))]);
}

TEST(RandomTransition, EveryDefaultRowCanBeDrawn) {
  std::vector<uint8_t> list;
  for (int i = 0; i < 170; ++i) list.push_back(static_cast<uint8_t>(i));
  // A fixed seed makes the run repeatable. 20000 draws over 170 entries give about 118 for each,
  // so an entry that never appears points to a range error rather than bad luck.
  vcl::RandSeed = 1;
  std::set<int> seen;
  for (int i = 0; i < 20000; ++i) seen.insert(DrawRandomTransition(list));
  EXPECT_EQ(seen.size(), 170u);
}

}  // namespace
