// What the player's factory makes of a transition record, kind by kind: the
// effect class, which of the record's settings it hands on, and how a
// direction the effect cannot take comes out. One row a case.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "effects/teBlend.h"
#include "effects/teBlock.h"
#include "effects/teCircle.h"
#include "effects/teDiagon.h"
#include "effects/teDrip.h"
#include "effects/teFloat.h"
#include "effects/teFuse.h"
#include "effects/teIntrlc.h"
#include "effects/tePan.h"
#include "effects/tePush.h"
#include "effects/teRadial.h"
#include "effects/teRoll.h"
#include "effects/teSlide.h"
#include "effects/teWFall.h"
#include "effects/teWipe.h"
#include "player/TransitionUnit.h"
#include "tests/support/MaskedRun.h"
#include "vcl/Graphics.h"

using namespace vcl;

namespace {

// A record whose every setting differs from its default, so that a setting
// handed on and one dropped look different.
TTransition RecordFor(uint8_t Number, TTEEffectDirection Direction, HRGN Region) {
  // The numbers are all distinct as well, so a value that lands in the wrong setting shows up: 9
  // can only be the block height and 11 the block width.
  TTransition t;
  t.TransitionNumber = Number;
  t.Direction = Direction;
  t.Reversed = true;
  // Effects checked through MaskedFrom must report this 5; the waterfall row expects 0, as that
  // kind is not handed the level.
  t.Smoothing = 5;
  t.Milliseconds = 777;
  t.BlockHeight = 9;
  t.BlockWidth = 11;
  t.Puzzle = true;
  t.Dual = true;
  // One field with two destinations: the wipe gets it as BandWidth and the roll as Size.
  t.BandWidth = 20;
  t.ThreeD = false;
  t.Unroll = true;
  t.ElasticSrc = true;
  t.ElasticDst = false;
  t.SlideOut = true;
  // Only the handle is stored; the test that made the region deletes it after the last effect is
  // gone.
  t.Region = Region;
  return t;
}

template <class T>
T& As(TTransitionEffect* E) {
  // Throws instead of using an ASSERT, which needs a function returning void. The test framework
  // reports the exception as a failure, and no null reference is ever formed.
  auto* t = dynamic_cast<T*>(E);
  if (!t) throw std::runtime_error("not the expected class");
  return *t;
}

// The style and sub-style a masked effect takes from its table row, with
// the smoothing level of the record.
template <class T>
std::function<void(TTransitionEffect*)> MaskedFrom(int Style, int Sub) {
  // Captures by value, since Style and Sub are gone by the time the table loop calls the function.
  return [=](TTransitionEffect* e) {
    T& m = As<T>(e);
    EXPECT_EQ(m.Style(), Style);
    EXPECT_EQ(m.SubStyle(), Sub);
    EXPECT_EQ(m.SmoothingLevel(), 5);
  };
}

// One expected outcome of the factory. Style and Sub serve first to find the record's number;
// whether the effect must show them again is up to Settings.
struct FactoryRow {
  TTransitionType Kind;
  int Style, Sub;  // the table row the record's number names
  const char* Class;
  // False for pan and float, which the registry must not find by name.
  bool Registered;
  // Stored goes into the record and Made is what the effect must report. They differ where the
  // effect lacks the direction, and the substitute depends on the kind: tedIn becomes tedDown for
  // a push but tedLeft for a drip.
  TTEEffectDirection Stored, Made;
  // Every record is made with Reversed set, so this is also the exact value expected on the
  // effect.
  bool TakesReversed;
  // Left null when the common checks in the loop say enough.
  std::function<void(TTransitionEffect*)> Settings;  // what else the kind takes
};

}  // namespace

TEST(TransitionFactory, EveryKindGetsItsClassAndTheSettingsItTakes) {
  HRGN region = CreateEllipticRgn(0, 0, 20, 10);
  // Offered to the factory for every row, though only a pan row checks for it. Declared outside
  // the loop, it outlives each effect that may point to it.
  TBitmap panPicture;
  panPicture.SetSize(60, 30);
  // Comes before any look at the transition table, here as in the fuse test.
  InitTransitionUnit();

  const FactoryRow rows[] = {
      {ttFlickerFree, 0, 0, "TFlickerFreeTransition", true, tedNone, tedNone, false, nullptr},
      {ttBlend, 0, 0, "TBlendTransition", true, tedDown, tedNone, false, nullptr},
      {ttFuse, 6, 0, "TFuseTransition", true, tedNone, tedNone, true,
       [](TTransitionEffect* e) { EXPECT_EQ(As<TFuseTransition>(e).Style(), 6); }},
      {ttPush, 0, 0, "TPushTransition", true, tedLeft, tedLeft, true, nullptr},
      {ttPush, 0, 0, "TPushTransition", true, tedIn, tedDown, true, nullptr},
      {ttDrip, 0, 0, "TDripTransition", true, tedDown, tedDown, true, nullptr},
      {ttDrip, 0, 0, "TDripTransition", true, tedIn, tedLeft, true, nullptr},
      {ttSlide, 0, 0, "TSlideTransition", true, tedUpLeft, tedUpLeft, true,
       [](TTransitionEffect* e) {
         auto& s = As<TSlideTransition>(e);
         EXPECT_TRUE(s.ElasticSrc);
         EXPECT_FALSE(s.ElasticDst);
         EXPECT_TRUE(s.SlideOut);
       }},
      {ttWipe, 0, 0, "TWipeTransition", true, tedDown, tedDown, true,
       [](TTransitionEffect* e) { EXPECT_EQ(As<TWipeTransition>(e).BandWidth(), 20); }},
      {ttBlock, 3, 2, "TBlockTransition", true, tedNone, tedNone, true,
       [](TTransitionEffect* e) {
         auto& b = As<TBlockTransition>(e);
         EXPECT_EQ(b.BlockHeight(), 9);
         EXPECT_EQ(b.BlockWidth(), 11);
         EXPECT_TRUE(b.Puzzle);
         EXPECT_TRUE(b.Dual);
         EXPECT_EQ(b.Style(), 3);
         EXPECT_EQ(b.SubStyle(), 2);
       }},
      {ttRoll, 0, 0, "TRollTransition", true, tedUp, tedUp, false,
       [](TTransitionEffect* e) {
         // The record's names change on the way: BandWidth arrives as Size and ThreeD as Use3D.
         auto& r = As<TRollTransition>(e);
         EXPECT_EQ(r.Size, 20);
         EXPECT_FALSE(r.Use3D);
         EXPECT_TRUE(r.Unroll);
       }},
      {ttRoll, 0, 0, "TRollTransition", true, tedOut, tedDown, false, nullptr},
      {ttDiagonal, 2, 3, "TDiagonalTransition", true, tedNone, tedNone, true, MaskedFrom<TDiagonalTransition>(2, 3)},
      {ttCircle, 3, 6, "TCircleTransition", true, tedNone, tedNone, true, MaskedFrom<TCircleTransition>(3, 6)},
      {ttCircle, 2, 8, "TCircleTransition", true, tedNone, tedNone, true, MaskedFrom<TCircleTransition>(2, 8)},
      {ttCircle, 1, 0, "TCircleTransition", true, tedNone, tedNone, true, MaskedFrom<TCircleTransition>(1, 0)},
      {ttInterlaced, 0, 0, "TInterlacedTransition", true, tedNone, tedNone, false,
       MaskedFrom<TInterlacedTransition>(0, 0)},
      {ttInterlaced, 1, 7, "TInterlacedTransition", true, tedNone, tedNone, false,
       MaskedFrom<TInterlacedTransition>(1, 7)},
      {ttInterlaced, 1, 10, "TInterlacedTransition", true, tedNone, tedNone, false,
       MaskedFrom<TInterlacedTransition>(1, 10)},
      {ttInterlaced, 2, 1, "TInterlacedTransition", true, tedNone, tedNone, false,
       MaskedFrom<TInterlacedTransition>(2, 1)},
      {ttRadial, 3, 0, "TRadialTransition", true, tedNone, tedNone, true, MaskedFrom<TRadialTransition>(3, 0)},
      {ttRadial, 5, 12, "TRadialTransition", true, tedNone, tedNone, true, MaskedFrom<TRadialTransition>(5, 12)},
      {ttRadial, 7, 16, "TRadialTransition", true, tedNone, tedNone, true, MaskedFrom<TRadialTransition>(7, 16)},
      {ttWaterfall, 0, 0, "TWaterfallTransition", true, tedLeft, tedLeft, false,
       [](TTransitionEffect* e) { EXPECT_EQ(As<TWaterfallTransition>(e).SmoothingLevel(), 0); }},
      {ttWaterfall, 0, 0, "TWaterfallTransition", true, tedUp, tedUp, false, nullptr},
      {ttPan, 0, 0, "TPanTransition", false, tedUp, tedUp, false,
       [&](TTransitionEffect* e) {
         auto& p = As<TPanTransition>(e);
         // The same bitmap by address, not a copy, so the picture must live as long as the effect
         // uses it.
         EXPECT_EQ(p.PanBitmap(), &panPicture);
         EXPECT_EQ(p.Style, 0);
       }},
      {ttPan, 1, 0, "TPanTransition", false, tedRight, tedRight, false,
       [](TTransitionEffect* e) { EXPECT_EQ(As<TPanTransition>(e).Style, 1); }},
      {ttPan, 0, 0, "TPanTransition", false, tedDownLeft, tedLeft, false, nullptr},
      {ttFloat, 0, 0, "TFloatTransition", false, tedUp, tedUp, false,
       [&](TTransitionEffect* e) {
         auto& f = As<TFloatTransition>(e);
         // The very handle from the record, so the region may not be deleted while the effect
         // exists.
         EXPECT_EQ(f.FloatRegion, region);
         EXPECT_EQ(f.Style, 0);
       }},
      {ttFloat, 1, 0, "TFloatTransition", false, tedRight, tedRight, false,
       [](TTransitionEffect* e) { EXPECT_EQ(As<TFloatTransition>(e).Style, 1); }},
      {ttFloat, 0, 0, "TFloatTransition", false, tedIn, tedLeft, false, nullptr},
  };

  for (const FactoryRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Class << " " << row.Style << "." << row.Sub << " stored direction "
                                    << int(row.Stored));
    int number = maskedtest::TransitionNumberOf(row.Kind, row.Style, row.Sub);
    // Must stop before the cast below: a negative number would wrap, -1 becoming 255, and name
    // some other row or none.
    ASSERT_GE(number, 0);
    TTransition t = RecordFor(static_cast<uint8_t>(number), row.Stored, region);
    std::unique_ptr<TTransitionEffect> e(TTransition::CreateEffect(t, &panPicture));
    ASSERT_NE(e, nullptr);
    // Fatal on purpose of order: the Settings function further down casts to this class and would
    // throw on another one.
    ASSERT_STREQ(e->ClassName(), row.Class);
    EXPECT_EQ(e->Direction(), row.Made);
    EXPECT_EQ(e->Reversed, row.TakesReversed);
    EXPECT_EQ(e->Milliseconds, 777);
    // No owner means the unique_ptr is the only one to delete the effect.
    EXPECT_EQ(e->Owner(), nullptr);
    // Calling an empty std::function throws, so rows without extra settings are skipped.
    if (row.Settings) row.Settings(e.get());

    // The engine's registry makes the same class by name, except for the
    // kinds only the player makes.
    const TTransitionEffectClass* c = FindTransitionEffectClass(row.Class);
    // Unregistered kinds end here, before c is used to create anything.
    if (!row.Registered) {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    ASSERT_NE(c, nullptr);
    std::unique_ptr<TTransitionEffect> made(c->Create(nullptr));
    EXPECT_STREQ(made->ClassName(), row.Class);
  }
  // After the loop, when every effect that held the handle has been destroyed.
  DeleteObject(region);
}

// Every fuse row takes the style its row names, whichever Reversed says.
TEST(TransitionFactory, FuseRowsTakeTheirRowsStyle) {
  InitTransitionUnit();
  int fuses = 0;
  // The counter is an int and is cast at each use; a uint8_t would wrap to 0 after 255 and could
  // never reach a count of 256.
  for (int number = 0; number < TransitionTableCount; ++number) {
    if (TransitionRow(static_cast<uint8_t>(number)).Kind != ttFuse) continue;
    ++fuses;
    TTransition t;
    t.TransitionNumber = static_cast<uint8_t>(number);
    // Even numbers run reversed and odd ones forward, so neighbouring fuse rows cover both
    // settings.
    t.Reversed = number % 2 == 0;
    std::unique_ptr<TTransitionEffect> e(TTransition::CreateEffect(t, nullptr));
    auto& fuse = As<TFuseTransition>(e.get());
    // The expected style is read from the table itself, so this checks that the factory passes it
    // on, not which style a row should have.
    EXPECT_EQ(fuse.Style(), TransitionRow(t.TransitionNumber).Style) << number;
    EXPECT_EQ(fuse.Reversed, t.Reversed) << number;
  }
  // Without this count the test would pass with no fuse row found at all; it has to change when
  // such rows are added or removed.
  EXPECT_EQ(fuses, 14);
}
