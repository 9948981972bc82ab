#include "effects/teDrip.h"

#include <algorithm>
#include <cstring>

#include "effects/teMskWk.h"
#include "effects/teRects.h"
#include "effects/teRender.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TDripTransition, TTimedTransitionEffect)

TDripTransition::TDripTransition(TComponent* AOwner) : TTimedTransitionEffect(AOwner) {
  FAllowedDirections = DirectionSet({tedRight, tedLeft, tedDown, tedUp});
  SetDirection(tedLeft);
}

bool TDripTransition::NeedWorkBitmap() const { return !StraightMotionOf(GetDirectionToUse()).Horizontal; }

// The base's Initialize and Finalize are left out: the pass keeps no dirty
// rectangles, only the update rectangle.
void TDripTransition::Initialize(TTETransitionData& Data, int& TotalSteps) {
  OldStretchMode = SetStretchBltMode(Data.GetCanvas()->Handle(), COLORONCOLOR);
  const int W = Data.Width, H = Data.Height;
  switch (GetDirectionToUse()) {
    case tedRight:
      TotalSteps = W;
      BandRect = Rect(W, 0, W, H);
      break;
    case tedLeft:
      TotalSteps = W;
      BandRect = Rect(0, 0, 0, H);
      break;
    case tedUp:
      TotalSteps = H;
      BandRect = Rect(0, 0, W, 0);
      break;
    default:  // tedDown
      TotalSteps = H;
      BandRect = Rect(0, H, W, H);
      break;
  }
  RestRect = Rect(0, 0, W, H);
  WorkRows.clear();
  NewRows.clear();
  if (NeedWorkBitmap() && Data.WorkBitmap && Data.NewPicture) {
    const int rows = std::min({H, Data.WorkBitmap->Height(), Data.NewPicture->Height()});
    WorkRows.reserve(static_cast<size_t>(rows));
    NewRows.reserve(static_cast<size_t>(rows));
    for (int y = 0; y < rows; ++y) {
      WorkRows.push_back(Data.WorkBitmap->ScanLine(y));
      NewRows.push_back(Data.NewPicture->ScanLine(y));
    }
  }
}

void TDripTransition::Finalize(TTETransitionData& Data) {
  SetStretchBltMode(Data.GetCanvas()->Handle(), OldStretchMode);
  SmearBitmap.reset();
  WorkRows = {};
  NewRows = {};
}

void TDripTransition::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
  TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
  const int d = StepDelta;
  TRect& b = BandRect;
  // The band moves on to the strip next to what was uncovered before.
  switch (GetDirectionToUse()) {
    case tedRight:
      b.Right = b.Left;
      b.Left -= d;
      break;
    case tedLeft:
      b.Left = b.Right;
      b.Right += d;
      break;
    case tedUp:
      b.Top = b.Bottom;
      b.Bottom += d;
      break;
    default:  // tedDown
      b.Bottom = b.Top;
      b.Top -= d;
      break;
  }
  const bool horizontal = StraightMotionOf(GetDirectionToUse()).Horizontal;
  RECT rest;
  if (SubtractRect(&rest, AsRECT(RestRect), AsRECT(b))) RestRect = rest;
  else RestRect = TRect();
  HDC dc = Data.GetCanvas()->Handle();
  TCanvas* source = Data.NewPicture->Canvas();
  BitBlt(dc, b.Left, b.Top, b.Width(), b.Height(), source->Handle(), b.Left, b.Top, SRCCOPY);
  UniteInto(UpdateRect, b);
  const TRect& r = RestRect;
  if (!r.IsEmpty()) {
    if (horizontal) {
      SmearColumn(Data, dc, b, r);
    } else if (b.Top >= 0 && b.Top < static_cast<int>(NewRows.size())) {
      // Rows as the DIBs lay them out, padding included, kept within both.
      const size_t bytes = static_cast<size_t>(
          std::min({BytesPerScanline(Data.NewPicture, Data.PixelFormat, 32), RowBytesOf(Data.NewPicture),
                    RowBytesOf(Data.WorkBitmap)}));
      GdiFlush();
      const uint8_t* line = NewRows[static_cast<size_t>(b.Top)];
      const int last = std::min(static_cast<int>(r.Bottom), static_cast<int>(WorkRows.size()));
      for (int y = std::max(static_cast<int>(r.Top), 0); y < last; ++y) std::memcpy(WorkRows[static_cast<size_t>(y)], line, bytes);
    }
  }
  UniteInto(UpdateRect, RestRect);
}

// The band's first column of the new picture stretched over Rest. When Rest
// has the band's rows, COLORONCOLOR repeats the column's pixel along each
// row, which copies that double the smeared width give alike in a fraction
// of the time: copies within one bitmap, or from the new picture into a
// bitmap of its own format, leave the bytes as they are.
void TDripTransition::SmearColumn(TTETransitionData& Data, HDC Dc, const TRect& Band, const TRect& Rest) {
  HDC source = Data.NewPicture->Canvas()->Handle();
  const int w = Rest.Width(), h = Rest.Height();
  auto stretch = [&] {
    StretchBlt(Dc, Rest.Left, Rest.Top, w, h, source, Band.Left, Band.Top, 1, Band.Height(), SRCCOPY);
  };
  if (Band.Top != Rest.Top || Band.Height() != h) {
    stretch();
    return;
  }
  HDC work = Dc;
  if (GetObjectType(Dc) != OBJ_MEMDC) {
    if (Data.NewPicture->BitCount() <= 8 || Data.NewPicture->Width() < Rest.Right ||
        Data.NewPicture->Height() < Rest.Bottom) {
      stretch();
      return;
    }
    if (!SmearBitmap) {
      SmearBitmap = std::make_unique<TBitmap>();
      SetupBitmap(SmearBitmap.get(), nullptr, Data.NewPicture->Width(), Data.NewPicture->Height(),
                  Data.NewPicture->PixelFormat());
    }
    work = SmearBitmap->Canvas()->Handle();
  }
  BitBlt(work, Rest.Left, Rest.Top, 1, h, source, Band.Left, Band.Top, SRCCOPY);
  for (int done = 1; done < w;) {
    const int n = std::min(done, w - done);
    BitBlt(work, Rest.Left + done, Rest.Top, n, h, work, Rest.Left, Rest.Top, SRCCOPY);
    done += n;
  }
  if (work != Dc) BitBlt(Dc, Rest.Left, Rest.Top, w, h, work, Rest.Left, Rest.Top, SRCCOPY);
}
