#include "effects/teSlide.h"

#include <algorithm>
#include <array>

#include "effects/teRects.h"
#include "effects/teRender.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TSlideTransition, TTimedTransitionEffect)

namespace {

// Every mode is one picture travelling across the area (or held in a
// centred rectangle) over the other one; what differs is which picture
// travels, where to, and which of the two is stretched instead of shown 1:1.
enum TSlideShape : uint8_t { ssEdge, ssCentreGrow, ssCentreShrink };

struct TSlideModeRow {
  int8_t DX, DY;       // the direction the travelling picture moves
  bool MovesNew;       // the new picture comes in; else the old one goes out
  bool StretchMoving;  // the travelling picture is stretched into its part
  bool StretchStill;   // the other picture is stretched into the rest
  TSlideShape Shape;
};

constexpr bool In = true, Out = false, Shift = false, Stretch = true, Still = false;

// Indexed by mode number.
constexpr std::array<TSlideModeRow, 47> SlideModes{{
    {},
    {0, 1, In, Shift, Still, ssEdge},      // 1
    {0, 1, In, Shift, Stretch, ssEdge},    // 2
    {0, 1, In, Stretch, Still, ssEdge},    // 3
    {0, 1, In, Stretch, Stretch, ssEdge},  // 4
    {0, -1, In, Shift, Still, ssEdge},     // 5
    {0, -1, In, Shift, Stretch, ssEdge},
    {0, -1, In, Stretch, Still, ssEdge},
    {0, -1, In, Stretch, Stretch, ssEdge},
    {-1, 0, In, Shift, Still, ssEdge},  // 9
    {-1, 0, In, Shift, Stretch, ssEdge},
    {-1, 0, In, Stretch, Still, ssEdge},
    {-1, 0, In, Stretch, Stretch, ssEdge},
    {1, 0, In, Shift, Still, ssEdge},  // 13
    {1, 0, In, Shift, Stretch, ssEdge},
    {1, 0, In, Stretch, Still, ssEdge},
    {1, 0, In, Stretch, Stretch, ssEdge},
    {-1, 1, In, Shift, Still, ssEdge},     // 17
    {-1, 1, In, Stretch, Still, ssEdge},   // 18
    {1, 1, In, Shift, Still, ssEdge},      // 19
    {1, 1, In, Stretch, Still, ssEdge},    // 20
    {-1, -1, In, Shift, Still, ssEdge},    // 21
    {-1, -1, In, Stretch, Still, ssEdge},  // 22
    {1, -1, In, Shift, Still, ssEdge},     // 23
    {1, -1, In, Stretch, Still, ssEdge},   // 24
    {0, 0, In, Stretch, Still, ssCentreGrow},  // 25
    {0, 1, Out, Shift, Still, ssEdge},         // 26
    {0, 1, Out, Stretch, Still, ssEdge},
    {0, 1, Out, Shift, Stretch, ssEdge},
    {0, -1, Out, Shift, Still, ssEdge},  // 29
    {0, -1, Out, Stretch, Still, ssEdge},
    {0, -1, Out, Shift, Stretch, ssEdge},
    {-1, 0, Out, Shift, Still, ssEdge},  // 32
    {-1, 0, Out, Stretch, Still, ssEdge},
    {-1, 0, Out, Shift, Stretch, ssEdge},
    {1, 0, Out, Shift, Still, ssEdge},  // 35
    {1, 0, Out, Stretch, Still, ssEdge},
    {1, 0, Out, Shift, Stretch, ssEdge},
    {-1, 1, Out, Shift, Still, ssEdge},  // 38
    {-1, 1, Out, Stretch, Still, ssEdge},
    {1, 1, Out, Shift, Still, ssEdge},  // 40
    {1, 1, Out, Stretch, Still, ssEdge},
    {-1, -1, Out, Shift, Still, ssEdge},  // 42
    {-1, -1, Out, Stretch, Still, ssEdge},
    {1, -1, Out, Shift, Still, ssEdge},  // 44
    {1, -1, Out, Stretch, Still, ssEdge},
    {0, 0, Out, Stretch, Still, ssCentreShrink},  // 46
}};

// The mode by direction and by (out, src, dst): in, in+src, in+dst,
// in+both, out, out+src, out+dst, out+both.
constexpr uint8_t ModeChoice[11][8] = {
    {1, 2, 3, 4, 26, 27, 28, 4},          // tedNone cannot be stored; as tedDown
    {13, 14, 15, 16, 35, 36, 37, 16},     // tedRight
    {9, 10, 11, 12, 32, 33, 34, 12},      // tedLeft
    {1, 2, 3, 4, 26, 27, 28, 4},          // tedDown
    {5, 6, 7, 8, 29, 30, 31, 8},          // tedUp
    {19, 41, 20, 20, 40, 41, 20, 20},     // tedDownRight
    {17, 39, 18, 18, 38, 39, 18, 18},     // tedDownLeft
    {23, 45, 24, 24, 44, 45, 24, 24},     // tedUpRight
    {21, 43, 22, 22, 42, 43, 22, 22},     // tedUpLeft
    {46, 46, 46, 46, 46, 46, 46, 46},     // tedIn
    {25, 25, 25, 25, 25, 25, 25, 25},     // tedOut
};

struct TSlidePlace {
  TRect Moving;  // the part of the area the travelling picture holds
  int X, Y;      // where the travelling picture's (0, 0) lies
};

TSlidePlace PlaceAt(const TSlideModeRow& M, int W, int H, int Step, int TotalSteps) {
  int w = ScaledStep(W, TotalSteps, Step), h = ScaledStep(H, TotalSteps, Step);
  TSlidePlace p{};
  switch (M.Shape) {
    case ssCentreGrow: {
      int l = (W - w) / 2, t = (H - h) / 2;
      p.Moving = Rect(l, t, W - l, H - t);
      break;
    }
    case ssCentreShrink: {
      int l = w / 2, t = h / 2;
      p.Moving = Rect(l, t, W - l, H - t);
      break;
    }
    case ssEdge:
      // Coming in, the picture starts one whole size behind its edge.
      p.X = M.DX * (M.MovesNew ? w - W : w);
      p.Y = M.DY * (M.MovesNew ? h - H : h);
      p.Moving = Intersection(Bounds(p.X, p.Y, W, H), Rect(0, 0, W, H));
      break;
  }
  return p;
}

}  // namespace

TSlideTransition::TSlideTransition(TComponent* AOwner) : TTimedTransitionEffect(AOwner) {
  FAllowedDirections = DirectionSet(
      {tedRight, tedLeft, tedDown, tedUp, tedDownRight, tedDownLeft, tedUpRight, tedUpLeft, tedIn, tedOut});
  SetDirection(tedDown);
}

void TSlideTransition::Assign(const TPersistent* Source) {
  TTimedTransitionEffect::Assign(Source);
  if (auto* s = dynamic_cast<const TSlideTransition*>(Source)) {
    ElasticSrc = s->ElasticSrc;
    ElasticDst = s->ElasticDst;
    SlideOut = s->SlideOut;
  }
}

TPixelFormat TSlideTransition::GetPixelFormat() const { return DevicePixelFormat(false); }

int TSlideTransition::GetSlideMode() const {
  unsigned d = GetDirectionToUse();
  if (d > tedOut) d = tedDown;
  int column = (GetSlideOutToUse() ? 4 : 0) + (GetElasticSrcToUse() ? 1 : 0) + (GetElasticDstToUse() ? 2 : 0);
  return ModeChoice[d][column];
}

void TSlideTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  TTimedTransitionEffect::Initialize(Data, TotalSteps);
  SlideMode = GetSlideMode();
  AreaRect = Rect(0, 0, Data.Width, Data.Height);
  Obscured = IsObscured();
  OldStretchMode = SetStretchBltMode(Data.GetCanvas()->Handle(), COLORONCOLOR);
  const TSlideModeRow& m = SlideModes[static_cast<size_t>(SlideMode)];
  int W = Data.Width, H = Data.Height;
  if (m.Shape != ssEdge)
    TotalSteps = std::max(W, H) / 2;
  else if (m.DX == 0)
    TotalSteps = H;
  else if (m.DY == 0)
    TotalSteps = W;
  else
    TotalSteps = std::max(W, H);
  TSlidePlace start = PlaceAt(m, W, H, 0, std::max(TotalSteps, 1));
  MovingRect = start.Moving;
  SourceX = start.X;
  SourceY = start.Y;
}

void TSlideTransition::Finalize(TTETransitionData& Data) {
  SetStretchBltMode(Data.GetCanvas()->Handle(), OldStretchMode);
  TTimedTransitionEffect::Finalize(Data);
}

void TSlideTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                  int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  const TSlideModeRow& m = SlideModes[static_cast<size_t>(SlideMode)];
  const int W = Data.Width, H = Data.Height;
  TSlidePlace p = PlaceAt(m, W, H, CurrentStep, TotalSteps);
  HDC dc = Data.GetCanvas()->Handle();
  TBitmap* moving = m.MovesNew ? Data.NewPicture : Data.OldPicture;
  TBitmap* still = m.MovesNew ? Data.OldPicture : Data.NewPicture;
  auto mark = [this](const TRect& r) { UniteInto(UpdateRect, r); };
  auto copy = [&](const TRect& r, TBitmap* from, int x, int y) {
    if (r.IsEmpty()) return;
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), from->Canvas()->Handle(), x, y, SRCCOPY);
    mark(r);
  };
  auto stretch = [&](const TRect& r, TBitmap* from) {
    if (r.IsEmpty()) return;
    StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), from->Canvas()->Handle(), 0, 0, W, H, SRCCOPY);
    mark(r);
  };
  TRect pieces[4];

  if (m.StretchMoving) {
    stretch(p.Moving, moving);
  } else if (Obscured) {
    copy(p.Moving, moving, p.Moving.Left - p.X, p.Moving.Top - p.Y);
  } else {
    // What is on screen already moves along; only what it uncovers is copied.
    int dx = p.X - SourceX, dy = p.Y - SourceY;
    TRect scrolled = Intersection(Rect(MovingRect.Left + dx, MovingRect.Top + dy, MovingRect.Right + dx,
                                       MovingRect.Bottom + dy),
                                  AreaRect);
    if (!MovingRect.IsEmpty() && (dx != 0 || dy != 0)) {
      ScrollDC(dc, dx, dy, AsRECT(MovingRect), AsRECT(AreaRect), nullptr, nullptr);
      mark(scrolled);
    }
    int n = Subtract(p.Moving, scrolled, pieces);
    for (int i = 0; i < n; ++i) copy(pieces[i], moving, pieces[i].Left - p.X, pieces[i].Top - p.Y);
  }

  if (m.StretchStill) {
    // Only straight modes stretch the other picture, whose part is then one
    // rectangle.
    if (Subtract(AreaRect, p.Moving, pieces) > 0) stretch(pieces[0], still);
  } else {
    int n = Subtract(MovingRect, p.Moving, pieces);
    for (int i = 0; i < n; ++i) copy(pieces[i], still, pieces[i].Left, pieces[i].Top);
  }

  MovingRect = p.Moving;
  SourceX = p.X;
  SourceY = p.Y;
}
