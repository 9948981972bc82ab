// The fuse frame by frame: the pattern orders against the painters that
// define them, every style's frames, reversal, skipped steps and the style
// drawn at random for a run.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "effects/teBlndWk.h"
#include "effects/teFuse.h"
#include "effects/teRender.h"
#include "tests/effects/EffectProbe.h"
#include "tests/engine/Stage.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/EffectFrames.h"
#include "vcl/System.h"

using namespace vcl;
using testpics::CodedColor;

namespace {

// Observes a run without changing it: one seed and one resolved style are noted per Initialized
// call, one step number per Stepped call. A run of two passes therefore leaves two entries in the
// first two lists, while Steps runs on across both passes.
class FuseProbe : public EffectProbe<TFuseTransition> {
 public:
  std::vector<int> Steps, StylesUsed;
  std::vector<uint32_t> SeedsAfterInitialize;

 protected:
  void Initialized(TTETransitionData&) override {
    // The seed is noted before GetStyleToUse is called, so the recorded value is the one that
    // initialization left behind.
    SeedsAfterInitialize.push_back(RandSeed);
    StylesUsed.push_back(GetStyleToUse());
  }
  void Stepped(TTETransitionData&, int Step) override { Steps.push_back(Step); }
};

// The cells of style 1 and of style 8 by the sub-step that sets them.
const int StippleSteps[8][8] = {{2, 34, 10, 42, 3, 35, 11, 43},  {54, 30, 62, 22, 55, 31, 63, 23},
                                {14, 46, 6, 38, 15, 47, 7, 39},  {58, 18, 50, 26, 59, 19, 51, 27},
                                {4, 36, 12, 44, 1, 33, 9, 41},   {56, 32, 64, 24, 53, 29, 61, 21},
                                {16, 48, 8, 40, 13, 45, 5, 37},  {60, 20, 52, 28, 57, 17, 49, 25}};
// Indexed [y][x]. The path starts with 1 at x 4, y 3, goes down to 2, left to 3, up to 4, and
// winds outwards until 64 lands on the top left cell.
const int SpiralSteps[8][8] = {{64, 37, 38, 39, 40, 41, 42, 43}, {63, 36, 17, 18, 19, 20, 21, 44},
                               {62, 35, 16, 5, 6, 7, 22, 45},    {61, 34, 15, 4, 1, 8, 23, 46},
                               {60, 33, 14, 3, 2, 9, 24, 47},    {59, 32, 13, 12, 11, 10, 25, 48},
                               {58, 31, 30, 29, 28, 27, 26, 49}, {57, 56, 55, 54, 53, 52, 51, 50}};

// LineTo leaves out its end point, so a line over the whole cell has to aim at 8 to cover 0 to 7.
void Line(TCanvas* c, int x0, int y0, int x1, int y1) {
  c->MoveTo(x0, y0);
  c->LineTo(x1, y1);
}
// Sets just the cells whose number equals k. The pattern of step k appears only when the caller
// has painted 1 to k - 1 on the same canvas before.
void Cells(TCanvas* c, const int (&Steps)[8][8], int k) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (Steps[y][x] == k) c->SetPixel(x, y, clBlack);
}

// The painters as the styles are defined: pixels, and lines drawn with the
// pattern's pen (start point covered, end point not).
void PaintAsDefined(TCanvas* c, int Style, int k) {
  switch (Style) {
    case 1: Cells(c, StippleSteps, k); break;
    case 2: Line(c, 0, k - 1, 8, k - 1); break;
    case 4: Line(c, k - 1, 0, k - 1, 8); break;
    case 6:
      if (k == 1) {
        c->SetPixel(0, 0, clBlack);
      } else {
        // For k = 4 the first line covers (3,0) to (3,2), and the second covers the corner (3,3)
        // and runs left to (0,3). Its target is -1 because the end point stays unpainted.
        c->MoveTo(k - 1, 0);
        c->LineTo(k - 1, k - 1);
        c->LineTo(-1, k - 1);
      }
      break;
    case 8: Cells(c, SpiralSteps, k); break;
    case 10:
      // The two lines are one diagonal wrapped around the cell. For k = 3 the first covers the
      // cells with y - x = 5 and the second those with x - y = 3; for k = 8 the first is the main
      // diagonal and the second lies outside.
      Line(c, k - 8, 0, k, 8);
      Line(c, k, 0, k + 8, 8);
      break;
    case 12:
      // The falling counterpart: for k = 3 the lines cover x + y = 10 and x + y = 2, which is the
      // same diagonal modulo 8.
      Line(c, k + 7, 0, k - 1, 8);
      Line(c, k - 1, 0, k - 9, 8);
      break;
    default: {  // the odd styles: the style before, from the other end
      // Style 7 at step 1 paints what style 6 paints at step 8, its outermost L. The recursion
      // goes one level deep, since an odd style minus one has a case of its own.
      int total = Style == 9 ? 64 : 8;
      PaintAsDefined(c, Style - 1, total - k + 1);
    }
  }
}

// 19 is two cells and 3 pixels, 18 is two cells and 2 pixels, so partial cells occur on both
// edges. The corner at (3, 2) is no multiple of 8, which tells a pattern anchored at the area from
// one anchored at the picture.
const TRect Area = Rect(3, 2, 22, 20);  // 19 x 18: cells cut at the right and bottom
constexpr uint8_t OldTag = 1, NewTag = 2;

// Every pixel of the area: new where the cell's sub-step is reached.
std::string CheckFrame(TBitmap* Frame, int Style, int Step) {
  for (int y = 0; y < Area.Height(); ++y)
    for (int x = 0; x < Area.Width(); ++x) {
      // The cell position counts from the area's corner, while the wanted colour below is taken at
      // the picture position, with the area's offset added.
      bool isNew = FuseCellStep(Style, x % 8, y % 8) <= Step;
      TColor want = CodedColor(Area.Left + x, Area.Top + y, isNew ? NewTag : OldTag);
      if (testpics::PixelAt(Frame, x, y) != want)
        return "style " + std::to_string(Style) + " step " + std::to_string(Step) + " at " + std::to_string(x) +
               "," + std::to_string(y);
    }
  // An empty string means that the frame matched, which lets the callers compare with "" and have
  // the first wrong pixel printed otherwise.
  return {};
}

// Does a whole run in its constructor. The stage and both pictures end with the constructor; the
// captured frames stay in Frames for as long as the FuseRun lives.
struct FuseRun {
  testpics::AreaFrames Frames;
  explicit FuseRun(FuseProbe& E, int Fps = 25) {
    enginetest::Stage stage;
    auto oldFull = testpics::Coded(40, 30, OldTag), newFull = testpics::Coded(40, 30, NewTag);
    Frames = testpics::RunToAreaFrames(E, stage.Image, Area, oldFull.get(), newFull.get(), Fps);
  }
};

}  // namespace

TEST(Fuse, EachOrderFillsTheCellAsItsPainterDoes) {
  for (int style = 1; style <= 13; ++style) {
    TBitmap pattern;
    // The pattern is set up once per style and not cleared between steps, so black cells
    // accumulate. The comparison also needs the fresh bitmap to hold no black cell, or step 1
    // would already fail.
    SetupBitmap(&pattern, nullptr, 8, 8, pf1bit);
    const int steps = FuseStyleSteps(style);
    EXPECT_EQ(steps, style == 1 || style == 8 || style == 9 ? 64 : 8) << style;
    for (int k = 1; k <= steps; ++k) {
      PaintAsDefined(pattern.Canvas(), style, k);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          bool black = pattern.Canvas()->Pixels(x, y) == clBlack;
          ASSERT_EQ(black, FuseCellStep(style, x, y) <= k) << "style " << style << " step " << k << " cell " << x
                                                            << "," << y;
        }
    }
  }
  // SpiralOrder is the inverse table: entry n - 1 holds x and then y of the cell set at step n,
  // hence the swapped indices. For n = 1 it must give (4, 3).
  for (int n = 1; n <= 64; ++n) EXPECT_EQ(SpiralSteps[SpiralOrder[n - 1][1]][SpiralOrder[n - 1][0]], n);
}

TEST(Fuse, EveryStyleShowsTheNewPictureThroughThePattern) {
  for (int style = 1; style <= 13; ++style) {
    FuseProbe e;
    e.SetStyle(static_cast<uint16_t>(style));
    FuseRun r(e);
    ASSERT_TRUE(r.Frames.Prepared);
    EXPECT_EQ(r.Frames.Outside, "");
    ASSERT_EQ(e.Total, FuseStyleSteps(style));
    // The last step is not painted through the pattern: a style of 8 steps gives 7 Stepped calls.
    // The frame list is one longer because it ends with the finished picture.
    ASSERT_EQ(static_cast<int>(e.Steps.size()), e.Total - 1);
    ASSERT_EQ(r.Frames.Areas.size(), e.Steps.size() + 1);
    for (size_t i = 0; i < e.Steps.size(); ++i) ASSERT_EQ(CheckFrame(r.Frames.Areas[i].get(), style, e.Steps[i]), "");
    // No cell has a step above 64, so passing 64 asks for the new picture at every pixel, also for
    // the styles with 8 steps.
    EXPECT_EQ(CheckFrame(r.Frames.Areas.back().get(), style, 64), "");
  }
}

TEST(Fuse, RowsAfterThreeStepsShowTheTopOfEveryBand) {
  FuseProbe e;
  e.SetStyle(2);
  FuseRun r(e);
  ASSERT_GE(r.Frames.Areas.size(), 3u);
  // Index 2 is the frame after step 3. Cell rows 0 to 2 are new by then: y = 10 gives 10 % 8 = 2
  // and is new, y = 11 gives 3 and is still old. Column 5 stands for the whole row.
  TBitmap* third = r.Frames.Areas[2].get();
  for (int y = 0; y < Area.Height(); ++y)
    EXPECT_EQ(testpics::PixelAt(third, 5, y), CodedColor(Area.Left + 5, Area.Top + y, y % 8 < 3 ? NewTag : OldTag))
        << y;
}

TEST(Fuse, ReversedPlaysThePairedStyle) {
  // Indexed by style, with entry 0 unused here. Style 1 is its own partner; from 2 on an even
  // style swaps with the odd one after it.
  const int pairs[14] = {0, 1, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12};
  for (int style = 1; style <= 13; ++style) {
    TFuseTransition e;
    e.SetStyle(static_cast<uint16_t>(style));
    e.Reversed = true;
    EXPECT_EQ(e.GetStyleToUse(), pairs[style]) << style;
    // Reversal is worked out when the style is asked for. Clearing the flag must bring back the
    // number that was set, so the stored style may not be overwritten.
    e.Reversed = false;
    EXPECT_EQ(e.GetStyleToUse(), style);
  }
  // Style 6 reversed: the outer L of every cell first.
  FuseProbe e;
  e.SetStyle(6);
  e.Reversed = true;
  FuseRun r(e);
  EXPECT_EQ(e.StylesUsed, (std::vector<int>{7}));
  ASSERT_FALSE(r.Frames.Areas.empty());
  EXPECT_EQ(CheckFrame(r.Frames.Areas[0].get(), 7, 1), "");
  // Checked without FuseCellStep: the outer L owns column 7, so (7, 3) is new after step 1, while
  // (6, 3) belongs to the next L and waits for step 2.
  EXPECT_EQ(testpics::PixelAt(r.Frames.Areas[0].get(), 7, 3), CodedColor(Area.Left + 7, Area.Top + 3, NewTag));
  EXPECT_EQ(testpics::PixelAt(r.Frames.Areas[0].get(), 6, 3), CodedColor(Area.Left + 6, Area.Top + 3, OldTag));
}

TEST(Fuse, SkippedStepsArePaintedBeforeTheFrame) {
  FuseProbe e;
  e.SetStyle(8);
  e.Milliseconds = 300;  // about 8 frames for 64 steps
  FuseRun r(e, 25);
  ASSERT_EQ(r.Frames.Areas.size(), e.Steps.size() + 1);
  // 300 ms at 25 frames a second is about 7.5 frames, so many of the 64 steps get no frame.
  // CheckFrame still expects the cells of the steps in between, which fails if a jump paints just
  // the step it lands on.
  ASSERT_LT(e.Steps.size(), 20u);
  for (size_t i = 0; i < e.Steps.size(); ++i) ASSERT_EQ(CheckFrame(r.Frames.Areas[i].get(), 8, e.Steps[i]), "");
}

TEST(Fuse, RandomStyleIsDrawnAfterReseedingAndKeptForBothPasses) {
  // The multiplier's inverse modulo 2^32, to recover the seed of a draw.
  uint32_t inv = 134775813u;
  // An odd number times itself is 1 modulo 8, so the start value is right in 3 bits. A round
  // doubles that to 6, 12, 24 and 48, which passes the 32 bits needed.
  for (int i = 0; i < 5; ++i) inv *= 2u - 134775813u * inv;
  for (bool reversedFirst : {false, true}) {
    FuseProbe e;
    e.SetStyle(0);
    e.PassSetting = teTwoPasses;
    e.Pass2Options()->Reversed = reversedFirst;
    // A seed far above the number of milliseconds in a day. Without reseeding, undoing the draw
    // below would give this value back and break the limit of 86400000.
    RandSeed = 0xDEADBEEF;
    FuseRun r(e);
    ASSERT_EQ(e.StylesUsed.size(), 2u);
    ASSERT_EQ(e.SeedsAfterInitialize.size(), 2u);
    // The first pass reseeded from the time of day and drew once.
    uint32_t drawnFrom = e.SeedsAfterInitialize[0];
    // A draw sets the seed to seed * 134775813 + 1. Taking off the 1 and multiplying by the
    // inverse gives the seed before the draw, which must be a time of day in milliseconds.
    EXPECT_LT((drawnFrom - 1u) * inv, 86400000u);
    // The high half of seed * 13 is a number from 0 to 12, and the 1 makes it a style. A seed of
    // 0x80000000 gives 6 and so style 7.
    int drawn = static_cast<int>((static_cast<uint64_t>(drawnFrom) * 13u) >> 32) + 1;
    // The second pass reseeded again but drew nothing.
    EXPECT_LT(e.SeedsAfterInitialize[1], 86400000u);
    const int pairs[14] = {0, 1, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12};
    // The flag set through Pass2Options shows up in the first recorded style, and the second is
    // the drawn style unreversed. Both come from one draw, or they would not be partners.
    EXPECT_EQ(e.StylesUsed[0], reversedFirst ? pairs[drawn] : drawn);
    EXPECT_EQ(e.StylesUsed[1], drawn);
    EXPECT_EQ(e.RandomStyle, 0) << "forgotten after the run";
    EXPECT_EQ(e.Style(), 0);
    // The second pass ends on the new picture.
    EXPECT_EQ(CheckFrame(r.Frames.Areas.back().get(), 1, 64), "");
  }
}

namespace {

// Holds the work bitmap of every step to the whole-area raster operation
// applied on a copy, from pictures of random bytes (fourth bytes included).
class FuseTwinProbe : public FuseProbe {
 public:
  // Keeps the first mismatch and ignores later ones, since one wrong byte would be reported again
  // at the following steps. StepsCompared shows that an empty string came from real comparisons.
  std::string FirstDifference;
  int StepsCompared = 0;

 protected:
  void Initialized(TTETransitionData& Data) override {
    FuseProbe::Initialized(Data);
    uint32_t seed = 12345;
    for (TBitmap* b : {Data.WorkBitmap, Data.NewPicture}) {
      // The last scan line has the lowest address in these bottom-up bitmaps, so one run from
      // there covers all rows including their padding. The fixed seed makes the bytes the same in
      // each run.
      uint8_t* p = b->ScanLine(b->Height() - 1);
      for (size_t i = 0; i < Bytes(b); ++i) p[i] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
    }
    // Copied after the random fill, so that the reference and the work bitmap start from equal
    // bytes.
    Ref = Copy(Data.WorkBitmap);
    NewRef = Copy(Data.NewPicture);
    SetupBitmap(&Pattern, nullptr, 8, 8, pf1bit);
  }
  void Stepped(TTETransitionData& Data, int Step) override {
    FuseProbe::Stepped(Data, Step);
    // Pattern keeps its black cells from earlier steps, and a jump of several steps adds those in
    // between. The reference then copies through the whole pattern again, which leaves cells that
    // are already new unchanged.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (FuseCellStep(GetStyleToUse(), x, y) <= Step) Pattern.Canvas()->SetPixel(x, y, clBlack);
    CopyThroughPattern(Ref->Canvas(), NewRef->Canvas(), &Pattern, Data.Width, Data.Height);
    // GDI may still hold the drawing in its batch. It has to be carried out before the bytes are
    // read through a pointer.
    GdiFlush();
    const uint8_t* got = Data.WorkBitmap->ScanLine(Data.WorkBitmap->Height() - 1);
    const uint8_t* want = Ref->ScanLine(Ref->Height() - 1);
    ++StepsCompared;
    if (FirstDifference.empty() && std::memcmp(got, want, Bytes(Ref.get())) != 0)
      for (size_t i = 0; i < Bytes(Ref.get()); ++i)
        if (got[i] != want[i]) {
          FirstDifference = "style " + std::to_string(GetStyleToUse()) + " step " + std::to_string(Step) +
                            " byte " + std::to_string(i);
          break;
        }
  }

 private:
  static size_t Bytes(TBitmap* B) {
    return static_cast<size_t>(DibRowBytes(B->Width(), B->BitCount())) * B->Height();
  }
  // Takes over size and pixel format, so both bitmaps have equal row lengths and a single memcpy
  // can move the block, padding and fourth bytes included.
  static std::unique_ptr<TBitmap> Copy(TBitmap* B) {
    auto c = std::make_unique<TBitmap>();
    SetupBitmap(c.get(), nullptr, B->Width(), B->Height(), B->PixelFormat());
    GdiFlush();
    std::memcpy(c->ScanLine(c->Height() - 1), B->ScanLine(B->Height() - 1), Bytes(B));
    return c;
  }
  std::unique_ptr<TBitmap> Ref, NewRef;
  TBitmap Pattern;
};

}  // namespace

TEST(Fuse, CopyingOnlyTheNewCellsGivesTheBytesOfTheWholeRasterOperation) {
  // An odd width above 64 pixels, cells cut at the right and the bottom; one
  // step a frame and several, for every style.
  enginetest::Stage stage;
  stage.Form->SetBounds(0, 0, 200, 90);
  stage.Image->SetBounds(0, 0, 160, 60);
  auto oldBig = testpics::Coded(160, 60, OldTag), newBig = testpics::Coded(160, 60, NewTag);
  for (int style = 1; style <= 13; ++style)
    for (int ms : {3000, 300}) {
      FuseTwinProbe e;
      e.SetStyle(static_cast<uint16_t>(style));
      e.Milliseconds = ms;
      testpics::AreaFrames f =
          testpics::RunToAreaFrames(e, stage.Image, Rect(5, 3, 138, 44), oldBig.get(), newBig.get(), 25);
      ASSERT_TRUE(f.Prepared);
      // Guards against a hollow pass: with no step compared, FirstDifference would be empty as
      // well.
      EXPECT_GT(e.StepsCompared, 1) << style;
      EXPECT_EQ(e.FirstDifference, "") << "milliseconds " << ms;
    }
}

TEST(Fuse, CopyingOnlyTheNewCellsKeepsTheBytesIn24Bits) {
  // The pass driven by hand over 24-bit pictures: rows of 133 pixels padded
  // to 400 bytes, every style, steps of 1 and of 3.
  class Driver : public FuseTwinProbe {
   public:
    void Init(TTETransitionData& D, int& T) { Initialize(D, T); }
    // The last argument is the step reached before, so the call covers C - Delta + 1 to C. A
    // caller has to go up by Delta without gaps.
    void Step(TTETransitionData& D, int C, int Delta, int T) { RenderStep(D, C, Delta, T, C - Delta); }
    void Done(TTETransitionData& D) { Finalize(D); }
  };
  const int W = 133, H = 41;
  for (int style = 1; style <= 13; ++style)
    for (int delta : {1, 3}) {
      TBitmap old, pic, target;
      for (TBitmap* b : {&old, &pic, &target}) SetupBitmap(b, nullptr, W, H, pf24bit);
      // The old picture is also handed in as the third bitmap, in keeping with an effect that
      // answers true to WorkOnOldPicture.
      TTETransitionData data(W, H, &old, &pic, &old, target.Canvas(), pf24bit, false, 0, TTEFrameEvent(), nullptr);
      Driver e;
      e.SetStyle(static_cast<uint16_t>(style));
      int total = 0;
      e.Init(data, total);
      // Stops short of total, as a run does. With 8 steps and a delta of 3 the calls are 3 and 6,
      // still enough for the count below.
      for (int c = delta; c < total; c += delta) e.Step(data, c, delta, total);
      e.Done(data);
      EXPECT_GT(e.StepsCompared, 1) << style;
      EXPECT_EQ(e.FirstDifference, "") << "by " << delta;
    }
}

TEST(Fuse, SettingsAndAssign) {
  TFuseTransition e;
  EXPECT_EQ(e.Style(), 1);
  EXPECT_EQ(e.GetDescription(), "Fuse");
  EXPECT_EQ(e.GetEditorClassName(), "TFuseTransitionEditor");
  EXPECT_FALSE(e.RenderOldWhenObscured());
  EXPECT_TRUE(e.NeedWorkBitmap());
  EXPECT_TRUE(e.WorkOnOldPicture());
  // 14 is past the last style and must be ignored, leaving the 1 from before. 0 is accepted below,
  // being the setting for a random style.
  e.SetStyle(14);
  EXPECT_EQ(e.Style(), 1);
  e.SetStyle(13);
  EXPECT_EQ(e.Style(), 13);
  e.SetStyle(0);
  EXPECT_EQ(e.Style(), 0);
  TFuseTransition copy;
  e.SetStyle(9);
  e.Milliseconds = 1500;
  // Assign has to carry the effect's own style as well as the inherited duration.
  copy.Assign(&e);
  EXPECT_EQ(copy.Style(), 9);
  EXPECT_EQ(copy.Milliseconds, 1500);
}
