#include "effects/teWipe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "effects/teRects.h"
#include "effects/teRender.h"
#include "vcl/System.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TWipeTransition, TTimedTransitionEffect)

namespace {

// The band is longer than the area so that a window into it can shift from
// frame to frame.
constexpr int BandSlack = 75;
constexpr uint32_t BandSeed = 1642000;
constexpr DWORD DestinationAndNotSource = 0x00220326;

bool IsStraight(TTEEffectDirection D) { return D == tedRight || D == tedLeft || D == tedDown || D == tedUp; }
// A band that moves sideways: its lines are columns.
bool MovesAcross(TTEEffectDirection D) { return D == tedRight || D == tedLeft; }

// Straight directions: how many lines are wholly new after Step.
int NewLines(int Step, int Band) { return std::max(Band > 0 ? Step - Band + 1 : Step, 0); }

// The rectangle that decides the frame after Step: the part already new,
// except for tedIn, where it is the part still old.
TRect RevealAt(TTEEffectDirection D, int W, int H, int Step, int TotalSteps, int Band) {
  if (IsStraight(D)) {
    int n = NewLines(Step, Band);
    switch (D) {
      case tedRight: return Rect(0, 0, n, H);
      case tedLeft: return Rect(W - n, 0, W, H);
      case tedDown: return Rect(0, 0, W, n);
      default: return Rect(0, H - n, W, H);
    }
  }
  int x = ScaledStep(W, TotalSteps, Step), y = ScaledStep(H, TotalSteps, Step);
  switch (D) {
    case tedDownRight: return Rect(0, 0, x, y);
    case tedDownLeft: return Rect(W - x, 0, W, y);
    case tedUpRight: return Rect(0, H - y, x, H);
    case tedUpLeft: return Rect(W - x, H - y, W, H);
    case tedIn: return Rect(x / 2, y / 2, W - x / 2, H - y / 2);
    default: {
      // Before the first step nothing is new, also when a side is odd.
      if (Step == 0) return Rect(W / 2, H / 2, W / 2, H / 2);
      int l = (W - x) / 2, t = (H - y) / 2;
      return Rect(l, t, W - l, H - t);
    }
  }
}

// Where the band lies after Step; partly outside the area at the start and
// at the end.
TRect BandAt(TTEEffectDirection D, int W, int H, int Step, int Band) {
  int n = Step - Band + 1;
  switch (D) {
    case tedRight: return Rect(n, 0, n + Band, H);
    case tedLeft: return Rect(W - n - Band, 0, W - n, H);
    case tedDown: return Rect(0, n, W, n + Band);
    default: return Rect(0, H - n - Band, W, H - n);
  }
}

}  // namespace

TWipeTransition::TWipeTransition(TComponent* AOwner) : TTimedTransitionEffect(AOwner) {
  FAllowedDirections = DirectionSet(
      {tedRight, tedLeft, tedDown, tedUp, tedDownRight, tedDownLeft, tedUpRight, tedUpLeft, tedIn, tedOut});
  SetDirection(tedRight);
}

TWipeTransition::~TWipeTransition() {
  delete BandBitmap;
  delete BandOldBitmap;
  delete BandNewBitmap;
}

void TWipeTransition::Assign(const TPersistent* Source) {
  TTimedTransitionEffect::Assign(Source);
  if (auto* s = dynamic_cast<const TWipeTransition*>(Source)) FBandWidth = s->GetBandWidth();
}

int TWipeTransition::PassBandWidth(int Width, int Height) const {
  // A band wider than the area has nothing more to mix and would only make
  // the band bitmaps huge; the stored width stays as it was set.
  return std::min(GetBandWidth(), std::max({Width, Height, 0}));
}

int TWipeTransition::GetBandWidth() const {
  // A negative width is no band.
  return IsStraight(GetDirectionToUse()) ? std::max(FBandWidth, 0) : 0;
}

void TWipeTransition::CreateBandBitmap(int Width, int Height) {
  const TTEEffectDirection d = GetDirectionToUse();
  const int band = PassBandWidth(Width, Height);
  const bool across = MovesAcross(d);
  const int bw = across ? band : Width + BandSlack, bh = across ? Height + BandSlack : band;
  RandSeed = BandSeed;
  auto b = std::make_unique<TBitmap>();
  SetupBitmap(b.get(), nullptr, bw, bh, pf1bit);
  const int rowBytes = BytesPerScanline(bw, pf1bit, 32);
  for (int y = 0; y < bh; ++y) std::memset(b->ScanLine(y), 0xFF, static_cast<size_t>(rowBytes));
  // Black shows the new picture; the band is densest next to the new part.
  const bool denseFirst = d == tedRight || d == tedDown;
  const int length = across ? bh : bw;
  for (int j = 0; j < band; ++j) {
    int share = (100 * j) / band;
    int t = denseFirst ? 100 - share : (share == 0 ? 1 : share);
    for (int k = 0; k < length; ++k) {
      if (Random(100) > t) continue;
      int x = across ? j : k, y = across ? k : j;
      b->ScanLine(y)[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
  }
  BandBitmap = b.release();
  BandDirection = d;
}

void TWipeTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  // The base's dirty rectangles are not used: a step paints one band and
  // one strip.
  delete BandOldBitmap;
  delete BandNewBitmap;
  BandOldBitmap = BandNewBitmap = nullptr;
  BandOffsetX = BandOffsetY = 0;
  const TTEEffectDirection d = GetDirectionToUse();
  const int W = Data.Width, H = Data.Height, band = PassBandWidth(W, H);
  FPassBand = band;
  if (band > 0) {
    const bool across = MovesAcross(d);
    const int needW = across ? band : W + BandSlack, needH = across ? H + BandSlack : band;
    if (!BandBitmap || BandBitmap->Width() != needW || BandBitmap->Height() != needH || d != BandDirection) {
      delete BandBitmap;
      BandBitmap = nullptr;
      CreateBandBitmap(W, H);
    }
    const TPixelFormat pf = GetPixelFormat();
    for (TBitmap** slot : {&BandOldBitmap, &BandNewBitmap}) {
      *slot = new TBitmap;
      HPALETTE pal = pf == pf8bit && Data.NewPicture ? CopyPalette(Data.NewPicture->Palette()) : nullptr;
      SetupBitmap(*slot, pal, across ? band : W, across ? H : band, pf);
      // The noise expands to all-zero bits for black and all-one for white.
      HDC dc = (*slot)->Canvas()->Handle();
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, RGB(255, 255, 255));
    }
    BitBlt(Data.WorkBitmap->Canvas()->Handle(), 0, 0, W, H, Data.OldPicture->Canvas()->Handle(), 0, 0, SRCCOPY);
  } else {
    delete BandBitmap;
    BandBitmap = nullptr;
  }
  // In 64 bits: the sum of two sides must not wrap.
  const int64_t w = W, h = H;
  int64_t total;
  switch (d) {
    case tedRight:
    case tedLeft: total = w + band; break;
    case tedDown:
    case tedUp: total = h + band; break;
    case tedDownRight: total = w + h; break;
    case tedIn:
    case tedOut: total = std::max(w, h) / 2; break;
    default: total = std::max(w, h); break;
  }
  TotalSteps = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
  WipeRect = RevealAt(d, W, H, 0, std::max(TotalSteps, 1), band);
  BandRect = TRect();
}

void TWipeTransition::Finalize(TTETransitionData& Data) {
  delete BandOldBitmap;
  delete BandNewBitmap;
  BandOldBitmap = BandNewBitmap = nullptr;
  TTimedTransitionEffect::Finalize(Data);
}

void TWipeTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  const TTEEffectDirection d = GetDirectionToUse();
  const int W = Data.Width, H = Data.Height, band = FPassBand;
  const TRect area = Rect(0, 0, W, H);
  HDC dc = Data.GetCanvas()->Handle();
  HDC fromNew = Data.NewPicture->Canvas()->Handle();
  auto copyNew = [&](const TRect& r) {
    TRect c = Intersection(r, area);
    if (c.IsEmpty()) return;
    BitBlt(dc, c.Left, c.Top, c.Width(), c.Height(), fromNew, c.Left, c.Top, SRCCOPY);
    UniteInto(UpdateRect, c);
  };

  if (band > 0 && BandBitmap && BandOldBitmap && BandNewBitmap) {
    const bool across = MovesAcross(d);
    (across ? BandOffsetY : BandOffsetX) = Random(BandSlack);
    BandRect = BandAt(d, W, H, CurrentStep, band);
    const int bw = BandOldBitmap->Width(), bh = BandOldBitmap->Height();
    HDC bandOld = BandOldBitmap->Canvas()->Handle(), bandNew = BandNewBitmap->Canvas()->Handle();
    HDC noise = BandBitmap->Canvas()->Handle();
    BitBlt(bandOld, 0, 0, bw, bh, Data.OldPicture->Canvas()->Handle(), BandRect.Left, BandRect.Top, SRCCOPY);
    BitBlt(bandOld, 0, 0, bw, bh, noise, BandOffsetX, BandOffsetY, SRCAND);
    BitBlt(bandNew, 0, 0, bw, bh, fromNew, BandRect.Left, BandRect.Top, SRCCOPY);
    BitBlt(bandNew, 0, 0, bw, bh, noise, BandOffsetX, BandOffsetY, DestinationAndNotSource);
    BitBlt(bandNew, 0, 0, bw, bh, bandOld, 0, 0, SRCPAINT);
    BitBlt(dc, BandRect.Left, BandRect.Top, bw, bh, bandNew, 0, 0, SRCCOPY);
    UniteInto(UpdateRect, Intersection(BandRect, area));
    // The lines that left the band since the previous step, from the
    // previous new edge to the new one.
    int n0 = NewLines(PreviousStep, band), n = NewLines(CurrentStep, band);
    int from = std::max(n0 - 1, 0);
    switch (d) {
      case tedRight: WipeRect = Rect(from, 0, n, H); break;
      case tedLeft: WipeRect = Rect(W - n, 0, W - from, H); break;
      case tedDown: WipeRect = Rect(0, from, W, n); break;
      default: WipeRect = Rect(0, H - n, W, H - from); break;
    }
    copyNew(WipeRect);
    return;
  }

  TRect before = RevealAt(d, W, H, PreviousStep, TotalSteps, 0);
  TRect now = RevealAt(d, W, H, CurrentStep, TotalSteps, 0);
  TRect pieces[4];
  int count = d == tedIn ? Subtract(before, now, pieces) : Subtract(now, before, pieces);
  for (int i = 0; i < count; ++i) copyNew(pieces[i]);
  WipeRect = IsStraight(d) && count > 0 ? pieces[0] : now;
}
