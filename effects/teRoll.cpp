#include "effects/teRoll.h"

#include <mmintrin.h>

#include <algorithm>
#include <cstring>

#include "effects/teRects.h"
#include "effects/teRender.h"
#include "vcl/System.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TRollTransition, TTimedTransitionEffect)

namespace {

// Lines run across the movement: columns for the horizontal directions,
// rows for the vertical ones; u counts them along the movement.
using TRollAxis = TStraightMotion;

// Lines [From, To) across the whole area; empty when To is not past From.
TRect Lines(const TRollAxis& A, int From, int To, int W, int H) {
  To = std::max(From, To);
  return A.Horizontal ? Rect(From, 0, To, H) : Rect(0, From, W, To);
}
int LowOf(const TRollAxis& A, const TRect& R) { return A.Horizontal ? R.Left : R.Top; }
int HighOf(const TRollAxis& A, const TRect& R) { return A.Horizontal ? R.Right : R.Bottom; }

// Copies lines [From, To) from Source's lines starting at SrcFrom, keeping
// both inside the L lines of the area.
void CopyLines(HDC Dst, const TRollAxis& A, int W, int H, int From, int To, HDC Src, int SrcFrom) {
  const int L = A.Horizontal ? W : H;
  const int shift = SrcFrom - From;
  const int a = std::max({From, 0, -shift}), b = std::min({To, L, L - shift});
  if (a >= b) return;
  if (A.Horizontal)
    BitBlt(Dst, a, 0, b - a, H, Src, a + shift, 0, SRCCOPY);
  else
    BitBlt(Dst, 0, a, W, b - a, Src, 0, a + shift, SRCCOPY);
}

inline uint8_t ShadeByte(uint8_t B, uint8_t Shade) {
  return static_cast<uint8_t>(std::clamp(B + static_cast<int8_t>(Shade), 0, 255));
}

}  // namespace

// ---- Shading ---------------------------------------------------------------

void ShadePixelsScalar(uint8_t* Pixels, int Count, const uint32_t* Shades, int Step) {
  for (int i = 0; i < Count; ++i) {
    const uint32_t shade = Shades[i * Step];
    for (int j = 0; j < 4; ++j) Pixels[4 * i + j] = ShadeByte(Pixels[4 * i + j], static_cast<uint8_t>(shade >> (8 * j)));
  }
}

// b + s held within 0..255 is (b - 128) + s held within -128..127, moved back
// by 128: one signed saturating add per byte.
__attribute__((target("mmx"))) void ShadePixelsMMX(uint8_t* Pixels, int Count, const uint32_t* Shades, int Step) {
  const __m64 bias = _mm_set1_pi8(static_cast<char>(0x80));
  int i = 0;
  for (; i + 2 <= Count; i += 2) {
    const __m64 shade =
        _mm_set_pi32(static_cast<int>(Shades[(i + 1) * Step]), static_cast<int>(Shades[i * Step]));
    __m64 p;
    std::memcpy(&p, Pixels + 4 * i, 8);
    p = _mm_xor_si64(_mm_adds_pi8(_mm_xor_si64(p, bias), shade), bias);
    std::memcpy(Pixels + 4 * i, &p, 8);
  }
  if (i < Count) {
    int32_t word;
    std::memcpy(&word, Pixels + 4 * i, 4);
    __m64 p = _mm_cvtsi32_si64(word);
    p = _mm_xor_si64(_mm_adds_pi8(_mm_xor_si64(p, bias), _mm_cvtsi32_si64(static_cast<int>(Shades[i * Step]))), bias);
    word = _mm_cvtsi64_si32(p);
    std::memcpy(Pixels + 4 * i, &word, 4);
  }
  _mm_empty();
}

void ShadePixels(uint8_t* Pixels, int Count, const uint32_t* Shades, int Step) {
  if (HasMMX)
    ShadePixelsMMX(Pixels, Count, Shades, Step);
  else
    ShadePixelsScalar(Pixels, Count, Shades, Step);
}

// ---- The effect ------------------------------------------------------------

TRollTransition::TRollTransition(TComponent* AOwner) : TTimedTransitionEffect(AOwner) {
  FAllowedDirections = DirectionSet({tedRight, tedLeft, tedDown, tedUp});
  SetDirection(tedDown);
}

TRollTransition::~TRollTransition() { delete MirrorBitmap; }

void TRollTransition::Assign(const TPersistent* Source) {
  TTimedTransitionEffect::Assign(Source);
  if (auto* s = dynamic_cast<const TRollTransition*>(Source)) {
    Use3D = s->Use3D;
    Unroll = s->Unroll;
    Size = s->Size;
  }
}

bool TRollTransition::UsesShading() const {
  const TPixelFormat f = DevicePixelFormat();
  return HasMMX && Use3D && f >= pf15bit && f <= pf32bit;
}

bool TRollTransition::IsUnrolling() const { return Unroll != IsReversed(); }

int TRollTransition::GetBitmapsWidth(int Width) const {
  // Whole runs of 8 pixels per row for the shading.
  return UsesShading() ? ((Width - 1) / 8 + 1) * 8 : Width;
}

TPixelFormat TRollTransition::GetPixelFormat() const {
  return UsesShading() ? pf32bit : DevicePixelFormat();
}

void TRollTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  TTimedTransitionEffect::Initialize(Data, TotalSteps);
  const TRollAxis a = StraightMotionOf(GetDirectionToUse());
  const int W = Data.Width, H = Data.Height, L = a.Horizontal ? W : H;
  // A thinner roll has no room for its shade profile. A roll thicker than
  // the area draws the same frames as one as thick as the area (it never
  // shows more lines than the movement is long), so the table and the
  // rectangles stay the area's size, whatever the stored Size.
  FPassSize = std::clamp(Size, 1, std::max({W, H, 1}));
  const int size = FPassSize;
  TotalSteps = L + 1;
  if (IsUnrolling()) {
    if (a.FromLow) {
      RollRect = FlatRect = Lines(a, -size, 0, W, H);
    } else {
      RollRect = Lines(a, L, L + size, W, H);
      FlatRect = Lines(a, L + size, L + size, W, H);
    }
  } else {
    RollRect = FlatRect = a.FromLow ? Lines(a, 0, 0, W, H) : Lines(a, L, L, W, H);
  }
  if (UsesShading()) {
    ShadeTableSize = 0;
    ShadeTable.assign(static_cast<size_t>(size) + 2, 0);
    if (IsUnrolling()) BuildShadeTable(size);
  }
  // The roll shows the rolling picture mirrored along the movement.
  delete MirrorBitmap;
  MirrorBitmap = new TBitmap;
  SetupBitmap(MirrorBitmap, nullptr, W, H, Data.PixelFormat);
  TBitmap* rolling = IsUnrolling() ? Data.NewPicture : Data.OldPicture;
  if (rolling) {
    HDC dst = MirrorBitmap->Canvas()->Handle(), src = rolling->Canvas()->Handle();
    if (a.Horizontal)
      StretchBlt(dst, 0, 0, W, H, src, W - 1, 0, -W, H, SRCCOPY);
    else
      StretchBlt(dst, 0, 0, W, H, src, 0, H - 1, W, -H, SRCCOPY);
  }
}

void TRollTransition::Finalize(TTETransitionData& Data) {
  ShadeTable.clear();
  ShadeTableSize = 0;
  delete MirrorBitmap;
  MirrorBitmap = nullptr;
  TTimedTransitionEffect::Finalize(Data);
}

void TRollTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  const TRollAxis a = StraightMotionOf(GetDirectionToUse());
  const int W = Data.Width, H = Data.Height, L = a.Horizontal ? W : H, c = CurrentStep, size = FPassSize;
  // Roll line u shows mirror line u + offset.
  int rollFrom, rollTo, flatFrom, flatTo, offset;
  if (IsUnrolling()) {
    // The new picture lies flat up to the roll's trailing edge; the roll
    // thins near the end so that it never shows a line beyond the picture.
    if (a.FromLow) {
      const int s = L - c < size ? L - c : size;
      rollFrom = c - s;
      rollTo = c;
      flatFrom = LowOf(a, RollRect);
      flatTo = rollFrom;
      offset = L - 2 * c;
    } else {
      const int s = TotalSteps - c < size ? TotalSteps - c - 1 : size;
      rollFrom = L - c;
      rollTo = L - c + s;
      flatFrom = rollTo;
      flatTo = HighOf(a, RollRect);
      offset = 2 * c - L - 1;
    }
  } else {
    // The roll grows as the old picture winds onto it.
    const int s = std::min(c, size);
    if (a.FromLow) {
      flatFrom = c - StepDelta;
      flatTo = c;
      rollFrom = c;
      rollTo = c + s;
      offset = L - 1 - 2 * c;
    } else {
      flatFrom = L - c;
      flatTo = L - c + StepDelta;
      rollFrom = L - c - s;
      rollTo = L - c;
      offset = 2 * c - L;
    }
  }
  FlatRect = Lines(a, flatFrom, flatTo, W, H);
  RollRect = Lines(a, rollFrom, rollTo, W, H);
  HDC dc = Data.GetCanvas()->Handle();
  CopyLines(dc, a, W, H, flatFrom, flatTo, Data.NewPicture->Canvas()->Handle(), flatFrom);
  CopyLines(dc, a, W, H, rollFrom, rollTo, MirrorBitmap->Canvas()->Handle(), rollFrom + offset);
  const TRect area = Rect(0, 0, W, H);
  UniteInto(UpdateRect, Intersection(RollRect, area));
  UniteInto(UpdateRect, Intersection(FlatRect, area));
  if (UsesShading()) {
    BuildShadeTable(std::max(rollTo - rollFrom, 0));
    ApplyShading(Data);
  }
}

void TRollTransition::BuildShadeTable(int n) {
  n = std::clamp(n, 0, static_cast<int>(ShadeTable.size()) - 2);
  if (n != ShadeTableSize) {
    auto set = [this](int k, int v) { ShadeTable[static_cast<size_t>(k)] = ShadeWord(v); };
    set(0, 0);
    if (n == 1) {
      set(1, 110);
    } else if (n == 2 || n == 0) {
      set(1, -110);
      set(2, 110);
    } else {
      // Dark at both edges, bright in the middle, linear in between.
      const int m = (n + 1) / 2;
      const bool even = n % 2 == 0;
      const long double step = 220.0L / ((n - 1) / 2);
      set(1, -110);
      set(n, -110);
      set(m, 110);
      if (even) set(m + 1, 110);
      for (int e = 1; e <= (n - 1) / 4; ++e) {
        const int v = static_cast<int>(Round(110 - e * step));
        set(e + 1, -v);
        set(n - e, -v);
        if (n > 6) {
          set(m - e, v);
          set(even ? m + e + 1 : m + e, v);
        }
      }
    }
    ShadeTableSize = n;
  }
  ShadeTable[static_cast<size_t>(n) + 1] = 0;
}

void TRollTransition::ApplyShading(TTETransitionData& Data) {
  const TRollAxis a = StraightMotionOf(GetDirectionToUse());
  const int W = Data.Width, H = Data.Height, L = a.Horizontal ? W : H;
  const int from = LowOf(a, RollRect), to = HighOf(a, RollRect);
  // Lines of the roll outside the area are skipped by starting further into
  // the table; line u of the roll is entry u - from + 1.
  const int first = std::max(from, 0), last = std::min(to, L);
  TBitmap* work = Data.WorkBitmap;
  if (first >= last || !work || ShadeTable.empty()) return;
  const uint32_t* entries = ShadeTable.data() + (first - from + 1);
  if (a.Horizontal) {
    for (int y = 0; y < H; ++y) ShadePixels(work->ScanLine(y) + 4 * first, last - first, entries, 1);
  } else {
    for (int y = first; y < last; ++y) ShadePixels(work->ScanLine(y), W, entries + (y - first), 0);
  }
}
