/*
 * Exercises the runtime routines the program leans on: rounding and truncation, the random
 * sequence, string, file name and date helpers, exceptions, component ownership and string lists.
 * Most tests feed fixed inputs and compare exact results. A few touch state that outlives them:
 * the floating point control word, RandSeed and the clock. The tests that change the control word
 * save it first and put it back, and the clock test ends by removing its fixed clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player/AsmTrunc.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"

using namespace vcl;

TEST(Round, HalvesGoToTheEvenNeighbour) {
  // 1e12 + 0.5 is a tie like 0.5 and 2.5: its lower neighbour is even, so it goes down. 2.4999 and
  // 2.5001 sit on either side of a tie and show that only an exact half follows the even rule.
  struct {
    long double in;
    int64_t out;
  } cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {-2.5L, -2},
               {2.4999L, 2}, {2.5001L, 3}, {-2.5001L, -3}, {7.0L, 7}, {1e12L + 0.5L, 1000000000000LL}};
  for (auto& c : cases) EXPECT_EQ(Round(c.in), c.out) << static_cast<double>(c.in);
}

TEST(Trunc, GoesTowardZero) {
  EXPECT_EQ(Trunc(2.9L), 2);
  EXPECT_EQ(Trunc(-2.9L), -2);
  EXPECT_EQ(-7 / 2, -3);  // the C++ '/' on ints already is the truncating div
}

TEST(TruncExtended, TruncatesAndGivesMinForOutOfRange) {
  // One value answers for too large, too small, infinity and NaN alike, so a caller can't tell
  // from the result which of them came in.
  const int64_t kMin = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(TruncExtended(2.9L), 2);
  EXPECT_EQ(TruncExtended(-2.9L), -2);
  EXPECT_EQ(TruncExtended(1e30L), kMin);
  EXPECT_EQ(TruncExtended(-1e30L), kMin);
  EXPECT_EQ(TruncExtended(std::numeric_limits<long double>::quiet_NaN()), kMin);
  EXPECT_EQ(TruncExtended(std::numeric_limits<long double>::infinity()), kMin);
  // This is 2^53 + 1, the first whole number a double can't hold. A detour through double would
  // give 9007199254740992.
  EXPECT_EQ(TruncExtended(9007199254740993.0L), 9007199254740993LL);  // needs 64-bit precision
}

TEST(TruncExtended, LeavesTheCallersControlWord) {
  uint16_t before = Get8087CW();
  // This word also leaves the invalid operation exception unmasked, and 1e30 doesn't fit in 64
  // bits. The call must neither fault nor leave another word behind.
  Set8087CW(0x1372);  // round to nearest, a different mask
  TruncExtended(1e30L);
  EXPECT_EQ(Get8087CW(), 0x1372);
  Set8087CW(before);
}

// Sizes scaled from a show's values: toward zero under any control word,
// NaN to 0 and anything past the type's range to its nearer end.
TEST(TruncTo, GoesTowardZeroInsideTheTypesRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct {
    double in;
    // Both 2147483647.9 and -2147483648.9 lie outside the int range until the fraction is dropped,
    // and then land exactly on its ends.
    int out;
  } ints[] = {{2.9, 2},          {-2.9, -2},         {-0.0, 0},          {0.999, 0},
              {nan, 0},          {inf, INT32_MAX},   {-inf, INT32_MIN},  {1e10, INT32_MAX},
              {-1e10, INT32_MIN}, {2147483647.9, INT32_MAX}, {-2147483648.9, INT32_MIN},
              {-2147483647.5, -2147483647}};
  for (auto& c : ints) EXPECT_EQ(TruncTo<int>(c.in), c.out) << c.in;
  struct {
    double in;
    // 40000 has to stop at 32767; plain wrapping to 16 bits would give -25536.
    int16_t out;
  } shorts[] = {{123.99, 123}, {-123.99, -123}, {40000.0, 32767}, {-40000.0, -32768}, {nan, 0}};
  for (auto& c : shorts) EXPECT_EQ(TruncTo<int16_t>(c.in), c.out) << c.in;
  struct {
    double in;
    uint16_t out;
  } words[] = {{-5.0, 0}, {70000.0, 65535}, {65534.9, 65534}, {nan, 0}};
  for (auto& c : words) EXPECT_EQ(TruncTo<uint16_t>(c.in), c.out) << c.in;

  const uint16_t before = Get8087CW();
  Set8087CW(0x1372);  // round to nearest
  EXPECT_EQ(TruncTo<int>(2.5), 2);
  // Rounding to nearest would give -3 here. The 2.5 above can't show the difference, as its even
  // neighbour is 2 as well.
  EXPECT_EQ(TruncTo<int>(-2.7), -2);
  EXPECT_EQ(Get8087CW(), 0x1372);
  Set8087CW(before);
}

TEST(ControlWord, MaskedDivisionByZeroGivesInfinity) {
  ASSERT_EQ(Get8087CW() & 0x3F, 0x3F);  // the test main sets $133F like the program
  // volatile keeps the compiler from working out the division itself, so it happens at run time
  // under the current control word.
  volatile double zero = 0.0;
  EXPECT_TRUE(std::isinf(1.0 / zero));
}

TEST(Random, FollowsTheLinearCongruentialSequence) {
  RandSeed = 0;
  // seed 0 -> 1 -> 134775814 -> ...
  EXPECT_EQ(Random(1000), 0);  // seed 1: (1 * 1000) >> 32
  EXPECT_EQ(RandSeed, 1u);
  // The seed is now 134775814; times 1000 and shifted right by 32 bits that gives 31.
  int32_t r = Random(1000);
  EXPECT_EQ(RandSeed, 134775814u);
  EXPECT_EQ(r, static_cast<int32_t>((134775814ull * 1000ull) >> 32));
  // The largest seed makes the product overflow 32 bits: the new seed is the low half, 4160191484.
  RandSeed = 0xFFFFFFFFu;
  Random(10);
  EXPECT_EQ(RandSeed, static_cast<uint32_t>(0xFFFFFFFFull * 134775813ull + 1ull));
  for (int i = 0; i < 1000; ++i) {
    int32_t v = Random(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
  }
}

TEST(Random, RandomizeUsesTheTimeOfDayInMilliseconds) {
  Randomize();
  EXPECT_LT(RandSeed, 86400000u);
}

TEST(Strings, CaseTrimAndConversions) {
  EXPECT_EQ(LowerCase("AbC.JPG\xC4"), "abc.jpg\xC4");  // ANSI letters only
  EXPECT_EQ(UpperCase("abc"), "ABC");
  EXPECT_EQ(Trim("  \t x y \r\n"), "x y");
  EXPECT_EQ(IntToStr(-42), "-42");
  // Hex may fill all 32 bits, so $FFFFFFFF is -1, while decimal 2147483648 is refused. A leading
  // blank is accepted, a trailing one is not.
  struct {
    const char* s;
    bool ok;
    int32_t v;
  } cases[] = {{"12", true, 12},     {" -7", true, -7},     {"$1F", true, 31},   {"0x10", true, 16},
               {"+3", true, 3},      {"abc", false, 0},     {"", false, 0},      {"1 ", false, 0},
               {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
               {"$FFFFFFFF", true, -1}, {"12a", false, 0}};
  for (auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.s, v), c.ok) << c.s;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.s;
    }
  }
  EXPECT_THROW(StrToInt("abc"), EConvertError);
  EXPECT_EQ(StrToIntDef("abc", 9), 9);
}

TEST(Strings, FileNameParts) {
  EXPECT_EQ(ExtractFilePath("C:\\a\\b.txt"), "C:\\a\\");
  EXPECT_EQ(ExtractFileName("C:\\a\\b.txt"), "b.txt");
  EXPECT_EQ(ExtractFileName("C:b.txt"), "b.txt");
  EXPECT_EQ(ExtractFileExt("C:\\a.d\\b"), "");
  EXPECT_EQ(ExtractFileExt("b.tar.gz"), ".gz");
  EXPECT_EQ(ExtractFileDir("C:\\a\\b.txt"), "C:\\a");
  // At the root the backslash stays, because "C:" alone would mean the current folder of that
  // drive.
  EXPECT_EQ(ExtractFileDir("C:\\b.txt"), "C:\\");
  EXPECT_EQ(ChangeFileExt("x\\show.scr", ".bld"), "x\\show.bld");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\t"), "C:\\t\\");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\t\\"), "C:\\t\\");
}

TEST(Dates, EncodeDecodeAndWeekday) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2000, 3, 1), 36586.0);
  EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
  int y, m, d;
  // Day 60 is 28 February 1900, which was no leap year; 36585 is 29 February 2000, which was one.
  // Negative days lie before the 1899 base date.
  for (int day : {-600000, -1, 0, 59, 60, 36585, 36586, 46000, 2958465}) {
    DecodeDate(day, y, m, d);
    EXPECT_EQ(EncodeDate(y, m, d), day) << day;
  }
  DecodeDate(EncodeDate(2024, 2, 29) + 0.75, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 21)), 2);  // a Monday
  int h, mi, s, ms;
  DecodeTime(EncodeTime(23, 59, 58, 999), h, mi, s, ms);
  EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 235958999);
}

TEST(Dates, TheClockCanBeFixed) {
  // 45000.25 is 06:00 on day 45000. A quarter is exact in binary, so the parts can be compared
  // without a tolerance.
  SetClock([] { return 45000.25; });
  EXPECT_EQ(Now(), 45000.25);
  EXPECT_EQ(Date(), 45000.0);
  EXPECT_EQ(Time(), 0.25);
  SetClock(nullptr);
  EXPECT_GT(Now(), 45000.0);
}

TEST(Exceptions, CarryTheirMessage) {
  try {
    throw EReadError("Stream read error");
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_THROW(Abort(), EAbort);
}

namespace {
struct TCounted : TComponent {
  static int Alive;
  explicit TCounted(TComponent* o) : TComponent(o) { ++Alive; }
  ~TCounted() override { --Alive; }
};
int TCounted::Alive = 0;
}  // namespace

TEST(Components, OwnerFreesItsComponentsOnce) {
  auto* root = new TComponent(nullptr);
  auto* a = new TCounted(root);
  new TCounted(a);
  auto* b = new TCounted(root);
  EXPECT_EQ(TCounted::Alive, 3);
  // Two remain alive, a and its child, but root counts only a, its direct component. Freeing b
  // again along with root would take Alive below zero.
  delete b;  // leaves its owner's list
  EXPECT_EQ(root->ComponentCount(), 1);
  delete root;
  EXPECT_EQ(TCounted::Alive, 0);
}

TEST(Components, ClassInformation) {
  TStringList l;
  EXPECT_STREQ(l.ClassName(), "TStringList");
  EXPECT_TRUE(l.ClassInfo()->InheritsFromName("tpersistent"));
  EXPECT_FALSE(l.ClassInfo()->InheritsFromName("TComponent"));
  TComponent c;
  EXPECT_THROW(l.Assign(&c), EConvertError);
}

TEST(StringList, TextObjectsAndIndex) {
  TStringList l;
  l.SetText("a\r\nb\nc\rd");
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l.Strings(3), "d");
  EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
  TStringList o;
  // Only the address is kept: o lives on the stack, so neither list may free it. Assign copies
  // that address along with the text.
  l.SetObject(1, &o);
  TStringList copy;
  copy.Assign(&l);
  EXPECT_EQ(copy.Objects(1), &o);
  EXPECT_EQ(copy.IndexOf("B"), 1);
  EXPECT_THROW(copy.Delete(4), EListError);
}
