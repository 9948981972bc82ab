// Rendering one slide: a 4000 x 3000 JPEG shown at 1440 x 1080 on a
// 1920 x 1080 canvas with two captions, against its decode and its resample
// alone.
#include <algorithm>
#include <memory>

#include "Bench.h"
#include "graphics/GraphicEx.h"
#include "player/CaptionDraw.h"
#include "player/LoadPictureUnit.h"
#include "player/ScreenMetrics.h"
#include "player/SlideRender.h"

namespace {

const char* const PhotoFile = "tests/pictures_fixtures/photo_4000x3000.jpg";

std::unique_ptr<TSlideCaption> BenchCaption(const char* text, int top, bool transparent) {
  auto c = std::make_unique<TSlideCaption>();
  c->FLines.Add(text);
  c->FFont.Name = "Arial";
  c->FFont.Height = -32;
  c->FFont.Color = vcl::clYellow;
  c->FLeft = 100;
  c->FTop = static_cast<int16_t>(top);
  c->FWidth = 900;
  c->FTransparent = transparent;
  c->FBorderWidth = transparent ? 0 : 4;
  c->FBackColor = vcl::clNavy;
  return c;
}

}  // namespace

QVLB_BENCHMARK("render/slide-4000x3000-jpeg-on-1920x1080") {
  vcl::TMemoryStream jpeg;
  jpeg.LoadFromFile(bench::BuildFile(PhotoFile));
  const std::string name = "c:\\show\\photo.jpg";

  TSlideShow show(nullptr, nullptr);
  TMetricPoint hm = ScreenMetrics().DeviceToLogical(TMetricPoint{1920, 1080});
  show.FDesignSize = vcl::TPoint(1920, 1080);
  show.FDesignSizeHiMetric = vcl::TPoint(hm.X, hm.Y);
  TSlide stored(&show);
  stored.FFileName = name;
  // A 4:3 photograph fitted to the canvas height: 1080 * 4000 / 3000 = 1440 pixels wide.
  // resampleOnce stretches to the same size, so the figures can be compared.
  stored.FPicWidth = 1440;
  stored.FPicHeight = 1080;
  stored.FSlideNumber = 4;
  stored.FCaptions.push_back(BenchCaption("A caption with a frame over the photograph, wrapped in its block", 800, false));
  // The literal is split after \xAB because a hex escape takes every hex digit that follows it,
  // and the two d's would become part of the character code.
  stored.FCaptions.push_back(BenchCaption("Slide \xABs\xBB, \xAB" "dd.mm.yyyy\xBB", 960, true));

  auto decodeOnce = [&] {
    vcl::TPicture pic;
    std::string error;
    // The one stream serves every run, so it goes back to the start before each decode.
    jpeg.SetPosition(0);
    LoadPictureFromStream(jpeg, name, &pic, error, vcl::TRect());
  };

  // Decoded and copied to 24 bits once, ahead of the timed loop, so that resampleOnce times the
  // stretch and nothing of the decode.
  vcl::TPicture pic;
  std::string error;
  jpeg.SetPosition(0);
  LoadPictureFromStream(jpeg, name, &pic, error, vcl::TRect());
  vcl::TBitmap source;
  source.SetPixelFormat(vcl::pf24bit);
  source.SetSize(pic.Width(), pic.Height());
  source.Canvas()->Draw(0, 0, pic.Graphic());
  auto resampleOnce = [&] {
    vcl::TBitmap out;
    gfx::Stretch(1440, 1080, gfx::sfHermite, 1.0, &source, &out);
  };

  vcl::TBitmap target;
  target.SetSize(1920, 1080);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  auto renderOnce = [&] {
    // A new work copy and an emptied region for each run keep one render from starting with what
    // the last one left. Making and filling the copy therefore counts in the whole.
    std::unique_ptr<TSlide> work = TSlide::CreateWorkCopy();
    work->Assign(&stored, false, false);
    jpeg.SetPosition(0);
    SetRectRgn(region, 0, 0, 0, 0);
    RenderSlide(work.get(), show.FDesignSize, &target, &show, &jpeg, region);
  };
  // Interleaved, so that a busy machine slows all three alike.
  double decode = 1e300, resample = 1e300, whole = 1e300;
  for (int i = 0; i < 7; ++i) {
    decode = std::min(decode, bench::BestMs(1, decodeOnce));
    resample = std::min(resample, bench::BestMs(1, resampleOnce));
    whole = std::min(whole, bench::BestMs(1, renderOnce));
  }
  DeleteObject(region);

  r.Figure("decode (LoadPictureFromStream)", decode, "ms");
  r.Figure("resample 4000x3000 -> 1440x1080 (Hermite)", resample, "ms");
  r.Figure("RenderSlide, whole", whole, "ms");
  // The three minima may come from different rounds, so this is an estimate. With 40 ms to decode,
  // 20 to resample and 75 in all, the rest is 15 ms and the ratio below is 75 / 60 = 1.25.
  r.Figure("the rest (whole - decode - resample)", whole - decode - resample, "ms");
  r.Figure("whole / (decode + resample) (goal <= 1.3)", whole / (decode + resample), "x");
}
