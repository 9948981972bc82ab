#include "effects/teWFall.h"

#include <algorithm>
#include <limits>

#include "vcl/System.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TWaterfallTransition, TMaskedTransition)

namespace {

// Blackens pixels From .. To (inclusive, either order) of row Y, or of
// column X when Column, clipped to the mask: what the mask pen leaves when
// a line runs from From to one pixel past To.
void BlackenSegment(TBitmap* Mask, bool Column, int Line, int From, int To) {
  const int lo = std::max(std::min(From, To), 0);
  if (Column) {
    const int hi = std::min(std::max(From, To), Mask->Height() - 1);
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (Line % 8));
    for (int y = lo; y <= hi; ++y) Mask->ScanLine(y)[Line / 8] &= static_cast<uint8_t>(~bit);
  } else {
    const int hi = std::min(std::max(From, To), Mask->Width() - 1);
    uint8_t* row = Mask->ScanLine(Line);
    for (int x = lo; x <= hi; ++x) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  }
}

}  // namespace

TWaterfallTransition::TWaterfallTransition(TComponent* AOwner) : TMaskedTransition(AOwner) {
  FAllowedDirections = DirectionSet({tedRight, tedLeft, tedDown, tedUp});
  SetDirection(tedDown);
}

bool TWaterfallTransition::Horizontal() const {
  TTEEffectDirection d = GetDirectionToUse();
  return d == tedRight || d == tedLeft;
}

int TWaterfallTransition::LineLength(const TTETransitionData& Data) const {
  return Horizontal() ? Data.Width : Data.Height;
}

int TWaterfallTransition::CalcTotalSteps(TTETransitionData& Data) { return LineLength(Data) * 80 / 100; }

void TWaterfallTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  TMaskedTransition::Initialize(Data, TotalSteps);
  LineProgress.assign(static_cast<size_t>(std::max(Horizontal() ? Data.Height : Data.Width, 0)), 0);
}

void TWaterfallTransition::Finalize(TTETransitionData& Data) {
  LineProgress.clear();
  LineProgress.shrink_to_fit();
  TMaskedTransition::Finalize(Data);
}

void TWaterfallTransition::PaintMask(TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps,
                                     int PreviousStep, TTETransitionData& Data, bool Draw, bool TrackDirty) {
  const TTEEffectDirection dir = GetDirectionToUse();
  const int W = Data.Width, H = Data.Height, L = LineLength(Data);
  const bool column = !Horizontal();
  const bool fromFar = dir == tedLeft || dir == tedUp;
  // The mask's memory is written directly, after what GDI has queued.
  if (Draw) GdiFlush();
  int lo = L, hi = 0;
  for (size_t i = 0; i < LineProgress.size(); ++i) {
    const int r = Random(4);
    if (r == 0) continue;
    const int p = LineProgress[i];
    lo = std::min(lo, p);
    if (p >= L) continue;
    const int q = std::min(p + r * StepDelta, static_cast<int>(std::numeric_limits<int16_t>::max()));
    LineProgress[i] = static_cast<int16_t>(q);
    hi = std::max(hi, q);
    if (Draw) {
      const int line = static_cast<int>(i);
      if (fromFar)
        BlackenSegment(AMask, column, line, L - p, L - q);
      else
        BlackenSegment(AMask, column, line, p, q);
    }
  }
  lo = std::max(lo, 0);
  switch (dir) {
    case tedRight: UpdateRect = Rect(lo, 0, hi, H); break;
    case tedLeft: UpdateRect = Rect(W - hi, 0, W - lo, H); break;
    case tedUp: UpdateRect = Rect(0, H - hi, W, H - lo); break;
    default: UpdateRect = Rect(0, lo, W, hi); break;
  }
}
