// Scale figures: work whose size a show controls, each at two sizes ten
// times apart with their ratio (about 10 is linear, 100 quadratic).
#include <memory>
#include <string>

#include "Bench.h"
#include "player/QVLB_Common.h"
#include "player/SlidePrep.h"
#include "player/SlideShow.h"
#include "tests/support/ShowWriter.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/SysUtils.h"

using namespace showwriter;

namespace {

std::string BenchFolder() {
  std::string dir = GetTempFolder() + "qvlb_scale_bench\\";
  vcl::ForceDirectories(vcl::ExcludeTrailingBackslash(dir));
  return dir;
}

// Slides with a picture name and nothing else; 8.3 stores HIMETRIC
// positions, which the reader converts after the slides are read.
WShow ManySlides(int count) {
  WShow show;
  show.Version = ShowVersion::V8_3;
  show.DesignX = 27093;
  show.DesignY = -20320;
  WSlide s;
  s.PicFolder = "C:\\Show\\";
  s.PicName = "p.jpg";
  s.PicWidth = 10000;
  s.PicHeight = -8000;
  show.Slides.assign(static_cast<size_t>(count), s);
  return show;
}

// The same with a 1 x 1 thumbnail a slide.
WShow ManyThumbnails(int count) {
  WShow show = ManySlides(count);
  for (WSlide& s : show.Slides) s.Thumbnail = MakeBitmapFile(1, 1, [](int, int) { return 0x3080C0u; });
  return show;
}

// A show built in memory, the way the reader leaves it.
void AddSlides(TSlideShow& show, int count, bool activeNow) {
  for (int i = 0; i < count; ++i) {
    auto* s = new TSlide(&show);
    if (!activeNow) s->FSchedule->DayMask = SDayOfWeek();
    s->AddToShow(&show, show.SlideCount());
  }
}

// Loading the show from a file, the way the extraction window does.
double LoadMs(const WShow& description) {
  const std::string file = BenchFolder() + "load.bld";
  SaveBytes(WriteShow(description), file);
  vcl::TImageList thumbs;
  vcl::TStringList slides;
  TSlideShow show(&slides, &thumbs);
  return bench::BestMs(1, [&] { show.LoadFromFile(file); });
}

// Figures at a small and a ten times larger size, and their ratio.
template <class Measure>
void TwoSizes(bench::TReporter& r, const std::string& what, int small, Measure measure) {
  const double a = measure(small);
  const double b = measure(small * 10);
  r.Figure(what + ", " + std::to_string(small), a, "ms");
  r.Figure(what + ", " + std::to_string(small * 10), b, "ms");
  r.Figure(what + ", ratio (<= 12: linear)", a > 0 ? b / a : 0, "x");
}

}  // namespace

QVLB_BENCHMARK("scale/load-slides") {
  TwoSizes(r, "load, slides", 1000, [&](int count) { return LoadMs(ManySlides(count)); });
}

QVLB_BENCHMARK("scale/load-thumbnails") {
  TwoSizes(r, "load, slides with thumbnails", 500, [&](int count) { return LoadMs(ManyThumbnails(count)); });
}

QVLB_BENCHMARK("scale/end-show") {
  TwoSizes(r, "end, slides", 10000, [&](int count) {
    vcl::TStringList slides;
    auto show = std::make_unique<TSlideShow>(&slides, nullptr);
    AddSlides(*show, count, true);
    return bench::BestMs(1, [&] { show.reset(); });
  });
}

// One normal slide, then slides whose schedule refuses every day: the
// search from the first slide asks every one of them.
QVLB_BENCHMARK("scale/schedules") {
  TwoSizes(r, "schedules searched", 2000, [&](int count) {
    TSlideShow show(nullptr, nullptr);
    AddSlides(show, 1, true);
    AddSlides(show, count, false);
    auto* form = new TSlidePrepForm(vcl::Application, 0, vcl::TPoint(1024, 768), &show, false, true, nullptr);
    form->FLoop = true;
    // Microseconds a search: the best of many.
    const double ms = bench::BestMs(50, [&] {
      form->SetNextIndexForTest(0);
      form->FindNextSlide();
    });
    delete form;
    return ms;
  });
}
