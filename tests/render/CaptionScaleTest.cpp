// Captions whose size a show controls (text length, tags, count). The work
// they ask of the system grows linearly with the size, and what reaches the
// canvas has the pixels of the plain drawing: every width measured on its
// own, the height from one DrawText of the whole text, the whole text drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RenderTestUtil.h"
#include "RenderWork.h"
#include "player/CaptionDraw.h"
#include "player/CaptionWrap.h"
#include "player/ScreenMetrics.h"
#include "player/SlideRender.h"
#include "tests/support/CodedPictures.h"
#include "vcl/DateTimeFormat.h"

using namespace vcl;
using rendertest::MakeBitmap;
using rendertest::TCounting;
using rendertest::TWork;

namespace {

// ---------------------------------------------------------------------------
// Fixtures.

constexpr TColor Paper = 0xC0C0C0;
std::string Tag(const std::string& name) { return CaptionTagOpen + name + CaptionTagClose; }

// Words of two to nine letters, one blank after each, about Bytes long; Kind
// mixes in what the line breaker treats apart: double blanks, hyphens,
// slashes, brackets, quotes and numbers, long words, hard line breaks.
enum TTextKind { tkWords, tkMixed, tkBreaks };
std::string Words(size_t Bytes, TTextKind Kind, unsigned Seed = 7) {
  static const char* const specials[] = {"(see", "it)", "\"so\"", "well-known", "a/b", "3.14", "$5", "x,",
                                         "end.", "--", "'q'", "[x]"};
  std::string s;
  unsigned seed = Seed;
  auto next = [&] { return (seed = seed * 134775813u + 1) >> 16; };
  while (s.size() < Bytes) {
    unsigned r = next() % 100;
    if (Kind == tkMixed && r < 12) {
      s += specials[next() % 12];
    } else if (Kind == tkMixed && r < 14) {
      s += std::string(40 + next() % 30, static_cast<char>('m' + next() % 5));
    } else {
      size_t n = 2 + next() % 8;
      for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + next() % 26);
    }
    if (Kind == tkBreaks && r >= 90) s += CaptionLineBreak;
    if (Kind == tkBreaks && r >= 97) s += CaptionLineBreak;
    s += ' ';
    if (Kind == tkMixed && r >= 92) s += ' ';
  }
  return s;
}

std::unique_ptr<TSlideCaption> MakeCaption(const std::string& text, int width) {
  auto c = std::make_unique<TSlideCaption>();
  c->FLines.Add(text);
  c->FFont.Name = "Arial";
  c->FFont.Height = -16;
  c->FFont.Color = clBlack;
  c->FBackColor = clWhite;
  c->FLeft = 10;
  c->FTop = 20;
  c->FWidth = static_cast<int16_t>(width);
  return c;
}

// The caption as the plain drawing makes it, on Canvas, within the area.
TRect PlainCaption(const TSlideCaption& c, TCanvas* canvas, int areaW, int areaH, HRGN region) {
  std::string text;
  GetCaptionText(&c, text);
  text = ExpandCaptionTags(text, nullptr, 1);
  const bool single = c.FSingleLine;
  canvas->Font.Assign(&c.FFont);
  canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
  int w = MeasureCaptionWidth(&c, text);
  const std::string cut = text + ' ';
  size_t start = 0;
  for (size_t i = 0; i < cut.size(); ++i) {
    if (cut[i] != ' ' && cut[i] != '\r') continue;
    size_t from = single ? 0 : start;
    w = std::max(w, canvas->TextWidth(cut.substr(from, i - from)));
    start = i + 1;
  }
  HDC dc = canvas->Handle();
  RECT calc{0, 0, w, 0};
  TCaptionBlock block;
  block.Width = w;
  const UINT calcFlags = DT_WORDBREAK | DT_EXTERNALLEADING | DT_CALCRECT | DT_NOPREFIX | (single ? DT_SINGLELINE : 0);
  block.Height = DrawTextA(dc, text.data(), static_cast<int>(text.size()), &calc, calcFlags);
  block.Border = c.FBorderWidth > 0 ? c.FBorderWidth / 2 + 2 : 0;
  const TRect t = PlaceCaption(&c, block, areaW, areaH, TPoint(areaW, areaH), true);
  const TRect out = CaptionCover(block, t);
  canvas->Brush.Color = c.FBackColor;
  canvas->Brush.Style = c.FTransparent ? bsClear : bsSolid;
  if (!c.FTransparent) canvas->FillRect(out);
  UINT flags = DT_WORDBREAK | DT_NOPREFIX | (single ? DT_SINGLELINE : 0) |
               (c.FAlignment == 1 ? DT_CENTER : c.FAlignment == 2 ? DT_RIGHT : 0);
  canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid | TCanvas::csBrushValid);
  dc = canvas->Handle();
  if (c.FTransparent && region) {
    RECT r = t;
    BeginPath(dc);
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, flags);
    EndPath(dc);
    if (HRGN g = PathToRegion(dc)) {
      CombineRgn(region, region, g, RGN_OR);
      DeleteObject(g);
    }
  }
  RECT r = t;
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, flags);
  if (c.FBorderWidth > 0) {
    canvas->Pen.Color = c.FBorderColor;
    canvas->Pen.Width = c.FBorderWidth;
    canvas->Brush.Style = bsClear;
    canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csPenValid | TCanvas::csBrushValid);
    const POINT corners[5] = {{out.Left, out.Top}, {out.Right, out.Top}, {out.Right, out.Bottom},
                              {out.Left, out.Bottom}, {out.Left, out.Top}};
    dc = canvas->Handle();
    if (region && c.FTransparent) {
      LOGBRUSH lb{BS_SOLID, ColorToRGB(c.FBorderColor), 0};
      HPEN widen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                static_cast<DWORD>(c.FBorderWidth), &lb, 0, nullptr);
      HGDIOBJ old = SelectObject(dc, widen);
      BeginPath(dc);
      Polyline(dc, corners, 5);
      EndPath(dc);
      int oldFill = SetPolyFillMode(dc, WINDING);
      if (WidenPath(dc))
        if (HRGN g = PathToRegion(dc)) {
          CombineRgn(region, region, g, RGN_OR);
          DeleteObject(g);
        }
      SetPolyFillMode(dc, oldFill);
      SelectObject(dc, old);
      DeleteObject(widen);
    }
    Polyline(dc, corners, 5);
  }
  if (region && !c.FTransparent) {
    HRGN g = CreateRectRgn(out.Left, out.Top, out.Right, out.Bottom);
    CombineRgn(region, region, g, RGN_OR);
    DeleteObject(g);
  }
  return out;
}

// Region's part inside the canvas.
bool SameInside(HRGN a, HRGN b, int w, int h) {
  HRGN box = CreateRectRgn(0, 0, w, h), ia = CreateRectRgn(0, 0, 0, 0), ib = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(ia, a, box, RGN_AND);
  CombineRgn(ib, b, box, RGN_AND);
  bool same = EqualRgn(ia, ib) != 0;
  for (HRGN r : {box, ia, ib}) DeleteObject(r);
  return same;
}

// ---------------------------------------------------------------------------
// What reaches the canvas is the plain drawing.

struct TPixelCase {
  const char* Name;
  size_t Bytes;
  TTextKind Kind;
  int Width;
  uint8_t Alignment, Horz, Vert;
  bool Transparent, Single;
  int Border;
  const char* Font;
  TFontStyles Style;
  int CanvasWidth;  // wider than the 400 x 300 area, as a pan slide's bitmap
};

class LongCaptionPixels : public testing::TestWithParam<TPixelCase> {};

TEST_P(LongCaptionPixels, AsThePlainDrawing) {
  const TPixelCase& k = GetParam();
  auto c = MakeCaption(Words(k.Bytes, k.Kind), k.Width);
  c->FAlignment = k.Alignment;
  c->FHorzPlacement = k.Horz;
  c->FVertPlacement = k.Vert;
  c->FTransparent = k.Transparent;
  c->FSingleLine = k.Single;
  c->FBorderWidth = static_cast<int16_t>(k.Border);
  c->FBorderColor = clBlue;
  c->FFont.Name = k.Font;
  c->FFont.Style = k.Style;
  const int w = k.CanvasWidth, h = 300;
  auto got = MakeBitmap(w, h, Paper), want = MakeBitmap(w, h, Paper);
  rendertest::TRegion gotRegion, wantRegion;
  TRect out;
  DrawCaption(c.get(), got->Canvas(), 400, h, TPoint(400, h), nullptr, 1, true, gotRegion.H, out);
  EXPECT_EQ(out, PlainCaption(*c, want->Canvas(), 400, h, wantRegion.H));
  EXPECT_EQ(testpics::FirstDifference(got.get(), want.get()), "");
  // Some of the text reaches the canvas.
  int ink = 0;
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; ++x) ink += testpics::PixelAt(want.get(), x, y) == clBlack;
  EXPECT_GT(ink, 100);
  // Outlines of lines far outside the canvas are left out of a transparent
  // caption's region.
  if (k.Transparent) {
    EXPECT_TRUE(SameInside(gotRegion.H, wantRegion.H, w, h));
  } else {
    EXPECT_TRUE(EqualRgn(gotRegion.H, wantRegion.H));
  }
}

const TFontStyles Plain{};
const TFontStyles ItalicUnderline = TFontStyles::FromBits(0x06);

INSTANTIATE_TEST_SUITE_P(
    Cases, LongCaptionPixels,
    testing::Values(
        // Taller than the area: moved up, its last lines show.
        TPixelCase{"bottom", 4500, tkWords, 200, 0, 0, 0, false, false, 0, "Arial", Plain, 400},
        TPixelCase{"centred", 9000, tkMixed, 180, 1, 0, 0, false, false, 4, "Arial", Plain, 400},
        TPixelCase{"right", 9000, tkMixed, 220, 2, 0, 0, false, false, 0, "Times New Roman", ItalicUnderline, 400},
        TPixelCase{"topEdge", 9000, tkBreaks, 200, 0, 0, 2, false, false, 3, "Arial", ItalicUnderline, 400},
        TPixelCase{"middle", 12000, tkBreaks, 150, 1, 1, 1, false, false, 0, "Times New Roman", Plain, 400},
        TPixelCase{"bottomEdge", 9000, tkMixed, 250, 2, 3, 3, false, false, 0, "Arial", Plain, 400},
        // Fits the area: every line drawn.
        TPixelCase{"short", 5000, tkMixed, 390, 0, 0, 2, false, false, 0, "Arial", Plain, 400},
        // Paragraphs longer than DrawText's line that fit the width.
        TPixelCase{"longLines", 9000, tkBreaks, 32000, 2, 0, 2, false, false, 0, "Arial", Plain, 400},
        TPixelCase{"transparent", 9000, tkMixed, 200, 1, 0, 0, true, false, 0, "Arial", Plain, 400},
        TPixelCase{"transparentFramed", 7000, tkWords, 260, 2, 0, 0, true, false, 5, "Arial", Plain, 400},
        TPixelCase{"transparentTop", 9000, tkBreaks, 200, 0, 0, 2, true, false, 0, "Times New Roman", Plain, 400},
        TPixelCase{"pan", 9000, tkWords, 200, 0, 0, 2, false, false, 0, "Arial", Plain, 900},
        TPixelCase{"singleLine", 6000, tkMixed, 200, 0, 0, 1, false, true, 4, "Arial", Plain, 400},
        TPixelCase{"singleTransparent", 6000, tkWords, 200, 0, 2, 3, true, true, 0, "Arial", Plain, 400}),
    [](const testing::TestParamInfo<TPixelCase>& i) { return std::string(i.param.Name); });

// The walk finds as many lines as DrawText lays out (the pixels above show
// that they start where DrawText's do).
TEST(WrapLineStarts, TheLinesDrawTextLaysOut) {
  TBitmap scratch;
  scratch.SetSize(1, 1);
  struct {
    TTextKind Kind;
    int Width;
  } cases[] = {{tkWords, 120}, {tkMixed, 90}, {tkMixed, 300}, {tkBreaks, 60}, {tkBreaks, 20000}, {tkMixed, 1}};
  for (auto& k : cases)
    for (unsigned seed : {1u, 2u, 3u}) {
      TSlideCaption c;
      c.FFont.Name = seed == 2 ? "Times New Roman" : "Arial";
      c.FFont.Height = -13;
      scratch.Canvas()->Font.Assign(&c.FFont);
      scratch.Canvas()->RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
      HDC dc = scratch.Canvas()->Handle();
      std::string text;
      c.FLines.Add(Words(3000, k.Kind, seed));
      GetCaptionText(&c, text);
      std::wstring w = TextForDC(dc, text);
      std::vector<int> starts = WrapLineStarts(dc, w, k.Width);
      TEXTMETRICW tm;
      GetTextMetricsW(dc, &tm);
      RECT r{0, 0, k.Width, 0};
      int lines = DrawTextW(dc, w.data(), static_cast<int>(w.size()), &r, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT) /
                  tm.tmHeight;
      EXPECT_EQ(static_cast<int>(starts.size()), lines)
          << "kind " << k.Kind << " width " << k.Width << " seed " << seed;
    }
  // An empty text has no lines; hard breaks alone make empty lines.
  HDC dc = scratch.Canvas()->Handle();
  EXPECT_TRUE(WrapLineStarts(dc, L"", 100).empty());
  EXPECT_EQ(WrapLineStarts(dc, L"\r\n\r\nab\r\n", 100), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(WrapLineStarts(dc, L"a\n\rb\r\rc", 1000), (std::vector<int>{0, 3, 5, 6}));
}

// ---------------------------------------------------------------------------
// The work grows with the size, not with its square.

// Work for a caption of text Bytes long and one ten times as long.
template <typename Make>
std::pair<TWork, TWork> WorkAtTwoSizes(Make make, size_t Bytes) {
  std::pair<TWork, TWork> w;
  for (int i = 0; i < 2; ++i) {
    auto c = make(i ? Bytes * 10 : Bytes);
    auto b = MakeBitmap(400, 300, Paper);
    rendertest::TRegion region;
    TCounting counting;
    TRect out;
    DrawCaption(c.get(), b->Canvas(), 400, 300, TPoint(400, 300), nullptr, 1, true, region.H, out);
    (i ? w.second : w.first) = counting.Work();
  }
  return w;
}

double Ratio(int64_t small, int64_t large) { return small ? static_cast<double>(large) / small : 0; }

TEST(CaptionWork, LinearInTheTextLength) {
  struct {
    const char* Name;
    bool Single, Transparent;
  } cases[] = {{"single-line", true, false}, {"multi-line", false, false}, {"transparent", false, true}};
  for (auto& k : cases) {
    auto [small, large] = WorkAtTwoSizes(
        [&](size_t n) {
          auto c = MakeCaption(Words(n, tkWords), 200);
          c->FSingleLine = k.Single;
          c->FTransparent = k.Transparent;
          return c;
        },
        5000);
    EXPECT_LE(Ratio(small.Measured, large.Measured), 12) << k.Name << " measured";
    EXPECT_LE(Ratio(small.LaidOut, large.LaidOut), 12) << k.Name << " laid out";
    if (k.Transparent) {
      EXPECT_LE(Ratio(small.PathArea, large.PathArea), 12) << k.Name << " path";
    }
  }
}

class DateTags : public testing::Test {
 protected:
  static TDateTime Fixed() {
    ++Reads;
    return EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  }
  void SetUp() override {
    Reads = 0;
    SetClock(Fixed);
  }
  void TearDown() override { SetClock(nullptr); }
  static int Reads;
};
int DateTags::Reads = 0;

TEST_F(DateTags, TheClockIsReadOncePerCaption) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += Tag("dddddd") + " " + Tag("hh:nn") + " ";
  std::string one = FormatDateTime("dddddd", Fixed()) + " " + FormatDateTime("hh:nn", Fixed()) + " ";
  Reads = 0;
  std::string expanded = ExpandCaptionTags(text, nullptr, 1);
  EXPECT_LE(Reads, 1);
  std::string want;
  for (int i = 0; i < 500; ++i) want += one;
  EXPECT_EQ(expanded, want);
  // Without a date tag the clock is not read at all.
  Reads = 0;
  ExpandCaptionTags("Slide " + Tag("s"), nullptr, 1);
  EXPECT_EQ(Reads, 0);
}

TEST_F(DateTags, ARepeatedLongDateDrawsInLinearWork) {
  auto [small, large] = WorkAtTwoSizes(
      [](size_t repeats) {
        std::string pattern;
        for (size_t i = 0; i < repeats; ++i) pattern += "dddddd ";
        return MakeCaption(Tag(pattern), 200);
      },
      300);
  EXPECT_LE(Ratio(small.Measured, large.Measured), 12);
  EXPECT_LE(Ratio(small.LaidOut, large.LaidOut), 12);
}

// ---------------------------------------------------------------------------
// A slide's captions are each drawn once.

// A 400 x 300 show's slide with twenty captions, rendered from a work copy.
struct TwentyCaptions {
  TSlideShow Show{nullptr, nullptr};
  TSlide Slide{&Show};
  std::unique_ptr<TBitmap> Target = MakeBitmap(400, 300, Paper);
  TwentyCaptions() {
    TMetricPoint hm = ScreenMetrics().DeviceToLogical(TMetricPoint{400, 300});
    Show.FDesignSize = TPoint(400, 300);
    Show.FDesignSizeHiMetric = TPoint(hm.X, hm.Y);
    for (int i = 0; i < 20; ++i) {
      auto c = MakeCaption("caption " + std::to_string(i), 200);
      c->FTop = static_cast<int16_t>(i * 12);
      Slide.FCaptions.push_back(std::move(c));
    }
  }
  // How many captions one rendering paints.
  int Paints() {
    std::unique_ptr<TSlide> work = TSlide::CreateWorkCopy();
    work->Assign(&Slide, false, false);
    TCounting counting;
    RenderSlide(work.get(), Show.FDesignSize, Target.get(), &Show, nullptr, nullptr);
    return counting.Work().Paints;
  }
};

TEST(RenderSlideCaptions, EachIsPaintedOnce) {
  TwentyCaptions s;
  EXPECT_EQ(s.Paints(), 20);
}

// Input that ends the show waits: the captions are not drawn on, and the
// stop is counted so that the playback window prepares the slide again if
// the show goes on.
TEST(RenderSlideCaptions, InputThatEndsTheShowBreaksTheirDrawingOff) {
  TwentyCaptions s;
  for (bool waiting : {false, true}) {
    SetDecodeStopQuery([waiting] { return waiting; });
    const unsigned stops = DecodeStops();
    const int paints = s.Paints();
    SetDecodeStopQuery(nullptr);
    EXPECT_EQ(paints, waiting ? 0 : 20) << "input waiting: " << waiting;
    EXPECT_EQ(DecodeStops() - stops, waiting ? 1u : 0u);
  }
}

}  // namespace
