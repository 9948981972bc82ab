// Rectangle arithmetic of the effects that reveal or move rectangles.
#pragma once
#include <windows.h>

#include <algorithm>

#include "effects/TransEffTypes.h"
#include "vcl/Graphics.h"

inline vcl::TRect Intersection(const vcl::TRect& A, const vcl::TRect& B) {
  return vcl::Rect(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                   std::min(A.Bottom, B.Bottom));
}

// The part of R inside Bounds; an empty rectangle when they do not overlap.
inline vcl::TRect ClippedRect(const vcl::TRect& R, const vcl::TRect& Bounds) {
  vcl::TRect i = Intersection(R, Bounds);
  return i.IsEmpty() ? vcl::TRect() : i;
}

// The smallest rectangle holding both; an empty rectangle adds nothing to
// the other.
inline vcl::TRect UnionOfRects(const vcl::TRect& A, const vcl::TRect& B) {
  if (A.IsEmpty()) return B;
  if (B.IsEmpty()) return A;
  return vcl::Rect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                   std::max(A.Bottom, B.Bottom));
}
inline void UniteInto(vcl::TRect& Target, const vcl::TRect& R) { Target = UnionOfRects(Target, R); }

// The parts of A outside B, as at most four rectangles (bands above and
// below B across A, then beside it); answers how many.
inline int Subtract(const vcl::TRect& A, const vcl::TRect& B, vcl::TRect (&Pieces)[4]) {
  if (A.IsEmpty()) return 0;
  vcl::TRect i = Intersection(A, B);
  if (i.IsEmpty()) {
    Pieces[0] = A;
    return 1;
  }
  int n = 0;
  auto add = [&](const vcl::TRect& r) {
    if (!r.IsEmpty()) Pieces[n++] = r;
  };
  add(vcl::Rect(A.Left, A.Top, A.Right, i.Top));
  add(vcl::Rect(A.Left, i.Bottom, A.Right, A.Bottom));
  add(vcl::Rect(A.Left, i.Top, i.Left, i.Bottom));
  add(vcl::Rect(i.Right, i.Top, A.Right, i.Bottom));
  return n;
}

// How a straight direction moves across the area: along the x axis or the
// y axis, and whether it starts at the low edge (left or top) of it.
struct TStraightMotion {
  bool Horizontal;
  bool FromLow;
};
inline TStraightMotion StraightMotionOf(TTEEffectDirection D) {
  switch (D) {
    case tedRight: return {true, true};
    case tedLeft: return {true, false};
    case tedUp: return {false, false};
    default: return {false, true};  // tedDown
  }
}

// Size / TotalSteps * Step in extended precision, the quotient first,
// halves to the even neighbour.
int ScaledStep(int Size, int TotalSteps, int Step);
