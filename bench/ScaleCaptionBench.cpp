// Scale figures for what a show's size controls in drawing a slide: one
// huge caption (single-line, multi-line, transparent), a repeated date tag,
// many captions on one slide, and a 1 x 1 texture tiled over the screen.
// Each is timed at two sizes ten times apart; a ratio of at most 12 means
// the work grows linearly.
#include <memory>
#include <string>

#include "Bench.h"
#include "player/CaptionDraw.h"
#include "player/ScreenMetrics.h"
#include "player/SlideRender.h"
#include "vcl/SysUtils.h"

namespace {

// Words of three to nine letters with one blank after each, Bytes long.
std::string Words(size_t Bytes) {
  std::string s;
  s.reserve(Bytes);
  unsigned seed = 12345;
  while (s.size() < Bytes) {
    seed = seed * 134775813u + 1;
    size_t n = 3 + (seed >> 16) % 7;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (seed >> (i + 3)) % 26);
    s += ' ';
  }
  s.resize(Bytes);
  return s;
}

std::unique_ptr<TSlideCaption> HugeCaption(const std::string& text, bool single, bool transparent) {
  auto c = std::make_unique<TSlideCaption>();
  c->FLines.Add(text);
  c->FFont.Name = "Arial";
  c->FFont.Height = -24;
  c->FLeft = 100;
  c->FTop = 100;
  c->FWidth = 900;
  c->FSingleLine = single;
  c->FTransparent = transparent;
  // At the top edge, so that a screenful of the text is drawn at any length.
  c->FVertPlacement = 2;
  return c;
}

// Prints both times and their ratio.
void Pair(bench::TReporter& r, const std::string& what, const char* small, const char* large, double a,
          double b) {
  r.Figure(what + ", " + small, a, "ms");
  r.Figure(what + ", " + large, b, "ms");
  r.Figure(what + ", ratio (<= 12: linear)", a > 0 ? b / a : 0, "x");
}

double DrawOnceMs(const TSlideCaption& c, vcl::TBitmap& target) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  double ms = bench::BestMs(1, [&] {
    vcl::TRect out;
    DrawCaption(&c, target.Canvas(), 1920, 1080, vcl::TPoint(1920, 1080), nullptr, 1, true, region, out);
  });
  DeleteObject(region);
  return ms;
}

void CaptionPair(bench::TReporter& r, const std::string& what, bool single, bool transparent) {
  vcl::TBitmap target;
  target.SetSize(1920, 1080);
  auto small = HugeCaption(Words(10000), single, transparent);
  auto large = HugeCaption(Words(100000), single, transparent);
  DrawOnceMs(*small, target);  // fonts and caches warm
  Pair(r, what, "10 KB", "100 KB", DrawOnceMs(*small, target), DrawOnceMs(*large, target));
}

}  // namespace

QVLB_BENCHMARK("scale/caption-single-line") { CaptionPair(r, "DrawCaption single-line", true, false); }

QVLB_BENCHMARK("scale/caption-multi-line") { CaptionPair(r, "DrawCaption multi-line", false, false); }

QVLB_BENCHMARK("scale/caption-transparent") { CaptionPair(r, "DrawCaption transparent", false, true); }

QVLB_BENCHMARK("scale/caption-date-tag") {
  // One tag whose pattern is the long date again and again.
  auto tagged = [](int repeats) {
    std::string pattern;
    for (int i = 0; i < repeats; ++i) pattern += "dddddd ";
    return HugeCaption(CaptionTagOpen + pattern + CaptionTagClose, false, false);
  };
  vcl::TBitmap target;
  target.SetSize(1920, 1080);
  auto small = tagged(1400), large = tagged(14000);
  DrawOnceMs(*small, target);
  Pair(r, "DrawCaption \"dddddd \" tag", "x 1,400", "x 14,000", DrawOnceMs(*small, target),
       DrawOnceMs(*large, target));
}

QVLB_BENCHMARK("scale/captions-per-slide") {
  TSlideShow show(nullptr, nullptr);
  TMetricPoint hm = ScreenMetrics().DeviceToLogical(TMetricPoint{1920, 1080});
  show.FDesignSize = vcl::TPoint(1920, 1080);
  show.FDesignSizeHiMetric = vcl::TPoint(hm.X, hm.Y);
  auto slideWith = [&](int count) {
    auto s = std::make_unique<TSlide>(&show);
    for (int i = 0; i < count; ++i) {
      auto c = HugeCaption(Words(2000), false, false);
      c->FTop = static_cast<int16_t>(i * 4);
      s->FCaptions.push_back(std::move(c));
    }
    return s;
  };
  vcl::TBitmap target;
  target.SetSize(1920, 1080);
  auto renderMs = [&](const TSlide& stored) {
    return bench::BestMs(1, [&] {
      std::unique_ptr<TSlide> work = TSlide::CreateWorkCopy();
      work->Assign(&stored, false, false);
      RenderSlide(work.get(), show.FDesignSize, &target, &show, nullptr, nullptr);
    });
  };
  auto small = slideWith(25), large = slideWith(250);
  renderMs(*small);
  Pair(r, "RenderSlide, captions of 2 KB", "25", "250", renderMs(*small), renderMs(*large));
}

QVLB_BENCHMARK("scale/texture-1x1-tiled") {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string dir = vcl::IncludeTrailingBackslash(temp) + "qvlb_bench_texture\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  vcl::TBitmap dot;
  dot.SetPixelFormat(vcl::pf24bit);
  dot.SetSize(1, 1);
  dot.Canvas()->SetPixel(0, 0, 0x3366CC);
  dot.SaveToFile(dir + "dot.bmp");
  TBackground bg;
  bg.Use_Texture = true;
  bg.Texture = dir + "dot.bmp";
  auto paintMs = [&](int w, int h) {
    vcl::TBitmap target;
    target.SetSize(w, h);
    return bench::BestMs(3, [&] { bg.Paint(target.Canvas(), w, h); });
  };
  paintMs(192, 108);
  Pair(r, "TBackground::Paint 1 x 1 tiles", "1920 x 108", "1920 x 1080", paintMs(1920, 108), paintMs(1920, 1080));
  DeleteFileA((dir + "dot.bmp").c_str());
  RemoveDirectoryA(dir.c_str());
}
