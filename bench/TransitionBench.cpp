// Every animated kind of transition at 1920 x 1080 on a 32-bit display, run
// through TTransition::Run as the player runs it:
//   step    every step drawn (no time given) through the frames path: the
//           mean time from one composed frame to the next;
//   frame   a 2000 ms run at 25 frames a second through the frames path: the
//           whole Run over its frame count, the best of a few runs;
//   screen  every step drawn onto the 1920 x 1080 window: the mean time from
//           one step to the next;
// and the copy floors (memcpy, BitBlt) of the same run. The frames path needs
// nothing but Wine; the screen line wants a 1920x1080x24 display.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Bench.h"
#include "effects/TransEff.h"
#include "effects/teRender.h"
#include "player/TransitionUnit.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

using namespace vcl;

namespace {

const int W = 1920, H = 1080;

void Pump() {
  MSG m;
  for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// A picture that differs from the other one in every pixel, so that no kind
// finds equal words to skip.
std::unique_ptr<TBitmap> Picture(int Width, int Height, uint32_t Seed) {
  auto b = std::make_unique<TBitmap>();
  SetupBitmap(b.get(), nullptr, Width, Height, pf32bit);
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b->ScanLine(y));
    for (int x = 0; x < Width; ++x) {
      Seed = Seed * 134775813u + 1;
      uint32_t noise = (Seed >> 24) & 0x3F;
      row[x] = ((static_cast<uint32_t>(x * 255 / Width) ^ Seed >> 28) << 16) |
               (static_cast<uint32_t>(y * 255 / Height) << 8) | (noise + (Seed & 1 ? 0x80 : 0x10));
    }
  }
  return b;
}

struct Row {
  const char* Name;
  uint8_t Number;
  uint8_t Smoothing;
  TTEPassSettingType Passes;
};

// One representative row per animated kind, one smooth masked row and one
// two-pass row.
const Row Rows[] = {
    {"blend (0)", 0, 0, teOnePass},
    {"block (1)", 1, 0, teOnePass},
    {"circle (23)", 23, 0, teOnePass},
    {"circle smooth 3 (23)", 23, 3, teOnePass},
    {"diagonal (43)", 43, 0, teOnePass},
    {"drip (54)", 54, 0, teOnePass},
    {"fuse (57)", 57, 0, teOnePass},
    {"push (70)", 70, 0, teOnePass},
    {"radial (71)", 71, 0, teOnePass},
    {"slide (150)", 150, 0, teOnePass},
    {"wipe (151)", 151, 0, teOnePass},
    {"wipe two passes (151)", 151, 0, teTwoPasses},
    {"interlaced (152)", 152, 0, teOnePass},
    {"roll (164)", 164, 0, teOnePass},
    {"waterfall (165)", 165, 0, teOnePass},
    {"pan (166)", 166, 0, teOnePass},
    {"float (168)", 168, 0, teOnePass},
};

// A form covering the display with a 1920 x 1080 image on it, the player's
// usual target.
struct Screen {
  std::unique_ptr<TForm> Form;
  TImage* Image;
  Screen() : Form(std::make_unique<TForm>(nullptr)) {
    Form->BorderStyle = bsNone;
    Form->SetBounds(0, 0, W, H);
    Image = new TImage(Form.get());
    Image->SetParent(Form.get());
    Image->SetBounds(0, 0, W, H);
    Form->Show();
    Pump();
  }
};

class TransitionBench {
 public:
  explicit TransitionBench(bench::TReporter& R) : r(R) {
    oldPic = Picture(W, H, 1);
    newPic = Picture(W, H, 2);
    panPic = Picture(W * 3 / 2, H, 3);
  }

  void Floors() {
    std::vector<uint8_t> a(static_cast<size_t>(W) * H * 4, 1), b(a.size());
    r.Figure("floor: memcpy of a frame", bench::BestMs(20, [&] { std::memcpy(b.data(), a.data(), a.size()); }),
             "ms");
    TBitmap copy;
    SetupBitmap(&copy, nullptr, W, H, pf32bit);
    r.Figure("floor: BitBlt bitmap to bitmap", bench::BestMs(20, [&] {
               BitBlt(copy.Canvas()->Handle(), 0, 0, W, H, oldPic->Canvas()->Handle(), 0, 0, SRCCOPY);
               GdiFlush();
             }),
             "ms");
    HDC dc = GetDC(screen.Form->Handle());
    r.Figure("floor: BitBlt bitmap to the window", bench::BestMs(20, [&] {
               BitBlt(dc, 0, 0, W, H, oldPic->Canvas()->Handle(), 0, 0, SRCCOPY);
               GdiFlush();
             }),
             "ms");
    ReleaseDC(screen.Form->Handle(), dc);
  }

  void Kind(const Row& K) {
    double step = StepMs(K, true), screenStep = StepMs(K, false);
    int frames = 0;
    double frame = 1e300, before = 0;
    for (int i = 0; i < 3; ++i) {
      ResetImage();
      double first = 0, t = bench::NowMs();
      frames = Transition(K, 2000).Run(PictureFor(K), screen.Image, nullptr, nullptr, {}, 25,
                                       [&](TBitmap*) {
                                         if (!first) first = bench::NowMs();
                                       },
                                       oldPic.get());
      double end = bench::NowMs();
      if (frames > 0 && (end - t) / frames < frame) {
        frame = (end - t) / frames;
        before = first - t;
      }
    }
    char line[160];
    std::snprintf(line, sizeof line, "%-22s step %6.2f  frame %6.2f (%2d, first after %5.1f)  screen", K.Name,
                  step, frame, frames, before);
    r.Figure(line, screenStep, "ms");
  }

  // What every Run costs besides its frames: the plain cut's one frame.
  void Cut() {
    const Row cut{"cut (55)", 55, 0, teOnePass};
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
      ResetImage();
      best = std::min(best, bench::BestMs(1, [&] {
        Transition(cut, 2000).Run(newPic.get(), screen.Image, nullptr, nullptr, {}, 25, [](TBitmap*) {},
                                  oldPic.get());
      }));
    }
    r.Figure("a whole Run of the plain cut (55), one frame", best, "ms");
  }

 private:
  TTransition Transition(const Row& K, int Milliseconds) const {
    TTransition t;
    t.TransitionNumber = K.Number;
    t.Milliseconds = Milliseconds;
    t.Smoothing = K.Smoothing;
    t.PassSetting = K.Passes;
    t.Pass2DistributedTime = true;
    return t;
  }
  TBitmap* PictureFor(const Row& K) const {
    return TransitionRow(K.Number).Kind == ttPan ? panPic.get() : newPic.get();
  }
  void ResetImage() {
    screen.Image->Picture()->SetGraphic(oldPic.get());
    Pump();
  }

  // Every step drawn: the mean time from one step to the next, up to a time
  // budget; the best of three runs.
  double StepMs(const Row& K, bool Frames) {
    double best = 0;
    for (int i = 0; i < 3; ++i) {
      double ms = OneStepRun(K, Frames);
      if (ms > 0 && (best == 0 || ms < best)) best = ms;
    }
    return best;
  }
  double OneStepRun(const Row& K, bool Frames) {
    std::vector<double> stamps;
    const double budget = 800;
    double start = 0;
    auto mark = [&] { stamps.push_back(bench::NowMs()); };
    // Polls on every step (no interval given to Run), so that the query marks
    // each one and ends a long run once the budget is spent.
    TTransition::EffectFactory = [](const TTransition& s, TBitmap* pic) {
      TTransitionEffect* e = TTransition::CreateEffect(s, pic);
      e->AbortCheckInterval = -1;
      return e;
    };
    TTEAbortQueryEvent query = [&](TObject*, TTransitionEffect*, bool& Abort) {
      if (!Frames) mark();
      Abort = bench::NowMs() - start > budget;
    };
    ResetImage();
    start = bench::NowMs();
    if (Frames)
      Transition(K, 0).Run(PictureFor(K), screen.Image, nullptr, query, {}, 0, [&](TBitmap*) { mark(); },
                           oldPic.get());
    else
      Transition(K, 0).Run(PictureFor(K), screen.Image, nullptr, query, {}, 0);
    TTransition::EffectFactory = &TTransition::CreateEffect;
    // On screen the first two polls come before the first step.
    size_t first = Frames ? 0 : 2;
    if (stamps.size() < first + 3) return 0;
    // The last mark may be the final frame, not a step.
    size_t last = stamps.size() - 2;
    return (stamps[last] - stamps[first]) / static_cast<double>(last - first);
  }

  bench::TReporter& r;
  Screen screen;
  std::unique_ptr<TBitmap> oldPic, newPic, panPic;
};

}  // namespace

// QVLB_BENCH_KIND=float (any part of a row's name) runs the matching rows only.
QVLB_BENCHMARK("transitions/1920x1080") {
  static bool started = false;
  if (!started) {
    InitTransitionUnit();
    InitTransitionEngine();
    started = true;
  }
  HDC desktop = GetDC(nullptr);
  int bits = GetDeviceCaps(desktop, BITSPIXEL);
  ReleaseDC(nullptr, desktop);
  if (bits != 32 || GetSystemMetrics(SM_CXSCREEN) < W || GetSystemMetrics(SM_CYSCREEN) < H)
    std::printf("  (the display is not 1920x1080 at 32 bits: the screen line is off the display)\n");
  std::printf("  ms, best of 3 runs each; step and screen: mean time between steps, every step drawn\n"
              "  (up to 0.8 s of steps); frame: a 2000 ms run at 25 fps, whole Run over its frames\n"
              "  (frame count, and the time from Run's start to the first frame)\n");
  TransitionBench b(r);
  b.Floors();
  b.Cut();
  const char* only = std::getenv("QVLB_BENCH_KIND");
  for (const Row& k : Rows)
    if (!only || std::strstr(k.Name, only)) b.Kind(k);
}
