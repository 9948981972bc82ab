/*
 * Pans the picture across the area, one step per pixel of its width or height. Initialize sets the
 * start positions and every RenderStep moves them on by its delta, so the deltas must add up to
 * the step count. Style 0 grows DestRect from the entry edge and copies the matching part of the
 * picture; Style 1 moves a view along a strip prepared beforehand. Each step asks for the
 * direction again, so it must not change during a pass.
 */
#include "effects/tePan.h"

#include "effects/teRects.h"
#include "effects/teRender.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TPanTransition, TTimedTransitionEffect)

TPanTransition::TPanTransition(TBitmap* PanBitmap, TComponent* AOwner)
    : TTimedTransitionEffect(AOwner), FPanBitmap(PanBitmap) {
  FAllowedDirections = DirectionSet({tedRight, tedLeft, tedDown, tedUp});
  SetDirection(tedLeft);
}

TPanTransition::~TPanTransition() { delete StripBitmap; }

namespace {

bool Horizontal(TTEEffectDirection D) { return D == tedRight || D == tedLeft; }

}  // namespace

void TPanTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  const int W = Data.Width, H = Data.Height;
  // Without a picture there is nothing to pan: no steps, so the pass ends
  // on the new picture at once.
  const int PW = FPanBitmap ? FPanBitmap->Width() : 0, PH = FPanBitmap ? FPanBitmap->Height() : 0;
  const TTEEffectDirection D = GetDirectionToUse();
  switch (D) {
    case tedRight:
      TotalSteps = PW;
      // The picture's right end enters first: the target starts without width at the left edge,
      // and the source corner runs from PW back to 0.
      DestRect = Rect(0, 0, 0, H);
      SourceRect = Rect(PW, 0, PW, 0);
      break;
    case tedDown:
      TotalSteps = PH;
      DestRect = Rect(0, 0, W, 0);
      SourceRect = Rect(0, PH, 0, PH);
      break;
    case tedUp:
      TotalSteps = PH;
      DestRect = Rect(0, H, W, H);
      SourceRect = Rect(0, 0, 0, 0);
      break;
    default:  // tedLeft
      TotalSteps = PW;
      DestRect = Rect(W, 0, W, H);
      SourceRect = Rect(0, 0, 0, 0);
      break;
  }
  // Style 0 works from the rectangles alone. The strip is kept between runs and only set up again
  // for the new sizes.
  if (Style != 1 || !FPanBitmap) return;

  // The strip holds what the screen shows and the pan picture side by side
  // (or stacked) in the order they pass through the view.
  if (!StripBitmap) StripBitmap = new TBitmap;
  const bool h = Horizontal(D);
  SetupBitmap(StripBitmap, nullptr, h ? PW + W : W, h ? H : PH + H, pfDevice);
  HDC strip = StripBitmap->Canvas()->Handle();
  // The screen has to be copied here, before the first step draws over it.
  HDC screen = Data.GetCanvas()->Handle();
  HDC pan = FPanBitmap->Canvas()->Handle();
  switch (D) {
    case tedRight:
      BitBlt(strip, 0, 0, PW, PH, pan, 0, 0, SRCCOPY);
      BitBlt(strip, PW, 0, W, H, screen, 0, 0, SRCCOPY);
      ScrollPos = PW;
      break;
    case tedDown:
      BitBlt(strip, 0, 0, PW, PH, pan, 0, 0, SRCCOPY);
      BitBlt(strip, 0, PH, W, H, screen, 0, 0, SRCCOPY);
      ScrollPos = PH;
      break;
    case tedUp:
      BitBlt(strip, 0, 0, W, H, screen, 0, 0, SRCCOPY);
      BitBlt(strip, 0, H, PW, PH, pan, 0, 0, SRCCOPY);
      ScrollPos = 0;
      break;
    default:  // tedLeft
      BitBlt(strip, 0, 0, W, H, screen, 0, 0, SRCCOPY);
      BitBlt(strip, W, 0, PW, PH, pan, 0, 0, SRCCOPY);
      ScrollPos = 0;
      break;
  }
}

void TPanTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  HDC dc = Data.GetCanvas()->Handle();
  HRGN saved = nullptr;
  bool hadClip = false;
  // The clip region found on the canvas is saved so that the narrowing can be undone; GetClipRgn
  // answers 1 only when there is one.
  if (ClipRect.Right != 0) {
    saved = CreateRectRgn(0, 0, 0, 0);
    hadClip = GetClipRgn(dc, saved) == 1;
    IntersectClipRect(dc, ClipRect.Left, ClipRect.Top, ClipRect.Right, ClipRect.Bottom);
  }
  struct RestoreClip {
    HDC dc;
    HRGN saved;
    bool had;
    // Runs after the step has drawn. Selecting null removes clipping, the former state when there
    // was no region; GDI selects a copy, so the saved region can be deleted.
    ~RestoreClip() {
      if (!saved) return;
      SelectClipRgn(dc, had ? saved : nullptr);
      DeleteObject(saved);
    }
  } restore{dc, saved, hadClip};
  if (Style == 0)
    RevealStep(Data, StepDelta);
  else if (Style == 1)
    ScrollStep(Data, StepDelta);
}

void TPanTransition::RevealStep(TTETransitionData& Data, int StepDelta) {
  const int d = StepDelta;
  switch (GetDirectionToUse()) {
    case tedRight:
      DestRect.Right += d;
      SourceRect.Left -= d;
      break;
    case tedDown:
      DestRect.Bottom += d;
      SourceRect.Top -= d;
      break;
    case tedUp:
      DestRect.Top -= d;
      break;
    default:  // tedLeft
      DestRect.Left -= d;
      break;
  }
  if (!FPanBitmap) return;
  // Only what lies in the area and on the picture is copied: the target may
  // be a bitmap larger than the area, and GDI reads nothing defined beyond
  // the picture's edge.
  const int dx = SourceRect.Left - DestRect.Left, dy = SourceRect.Top - DestRect.Top;
  TRect onPicture = Rect(-dx, -dy, FPanBitmap->Width() - dx, FPanBitmap->Height() - dy);
  TRect dest = Intersection(Intersection(DestRect, Rect(0, 0, Data.Width, Data.Height)), onPicture);
  if (dest.IsEmpty()) return;
  BitBlt(Data.GetCanvas()->Handle(), dest.Left, dest.Top, dest.Width(), dest.Height(),
         FPanBitmap->Canvas()->Handle(), dest.Left + dx, dest.Top + dy, SRCCOPY);
}

void TPanTransition::ScrollStep(TTETransitionData& Data, int StepDelta) {
  const TTEEffectDirection D = GetDirectionToUse();
  // For these two the picture lies ahead of the screen copy in the strip, so the view runs back to
  // 0.
  if (D == tedRight || D == tedDown)
    ScrollPos -= StepDelta;
  else
    ScrollPos += StepDelta;
  if (!StripBitmap) return;
  const bool h = Horizontal(D);
  BitBlt(Data.GetCanvas()->Handle(), 0, 0, Data.Width, Data.Height, StripBitmap->Canvas()->Handle(),
         h ? ScrollPos : 0, h ? 0 : ScrollPos, SRCCOPY);
}
