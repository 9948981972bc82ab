/*
 * Blackens a mask line by line, each row or column advancing by its own random amount, so the edge
 * between the pictures is ragged. Horizontal decides which side of the picture is counted as lines
 * and which as their length. Initialize sets up one progress value per line, PaintMask carries
 * these from step to step and hands the new stretch to BlackenSegment, and Finalize drops them.
 * PaintMask also leaves in UpdateRect the span that the moving lines crossed.
 */
#include "effects/teWFall.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "effects/teRender.h"
#include "vcl/System.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TWaterfallTransition, TMaskedTransition)

namespace {

// Blackens pixels From .. To (inclusive, either order) of row Y, or of
// column X when Column, clipped to the mask: what the mask pen leaves when
// a line runs from From to one pixel past To.
void BlackenSegment(const TBitmapRows& Mask, int W, int H, bool Column, int Line, int From, int To) {
  if (Line < 0 || Line >= (Column ? W : H)) return;
  const int lo = std::max(std::min(From, To), 0);
  if (Column) {
    // This test must come before Mask.Row(lo), since a segment starting past the last row has no
    // row to point at.
    const int hi = std::min(std::max(From, To), H - 1);
    if (lo > hi) return;
    // The leftmost pixel is the high bit of a byte: column 10 is in byte 1 under bit 0x20, so keep
    // is 0xDF.
    const uint8_t keep = static_cast<uint8_t>(~(0x80 >> (Line % 8)));
    uint8_t* p = Mask.Row(lo) + Line / 8;
    for (int y = lo; y <= hi; ++y, p -= Mask.RowBytes()) *p &= keep;
  } else {
    const int hi = std::min(std::max(From, To), W - 1);
    uint8_t* row = Mask.Row(Line);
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

// A line gains 0 to 3 times StepDelta, 1.5 on average, so 80 steps of 1 carry a line of 100 to
// about 120. The division rounds down: a length of 1 gives 0.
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
  std::optional<TBitmapRows> rows;
  if (Draw) rows.emplace(AMask);
  const int maskW = AMask ? AMask->Width() : 0, maskH = AMask ? AMask->Height() : 0;
  int lo = L, hi = 0;
  for (size_t i = 0; i < LineProgress.size(); ++i) {
    const int r = Random(4);
    // A quarter of the draws leave a line where it is for this step.
    if (r == 0) continue;
    const int p = LineProgress[i];
    lo = std::min(lo, p);
    if (p >= L) continue;
    // Progress may pass L, where BlackenSegment clips it, but it has to fit the int16_t it is
    // stored in.
    const int q = std::min(p + r * StepDelta, static_cast<int>(std::numeric_limits<int16_t>::max()));
    LineProgress[i] = static_cast<int16_t>(q);
    hi = std::max(hi, q);
    if (Draw) {
      const int line = static_cast<int>(i);
      if (fromFar)
        BlackenSegment(*rows, maskW, maskH, column, line, L - p, L - q);
      else
        BlackenSegment(*rows, maskW, maskH, column, line, p, q);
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
