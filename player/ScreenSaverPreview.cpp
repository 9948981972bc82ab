/*
 * Shows the thumbnails of a slide show, one after another, inside a window that belongs to another
 * program. Build finds the parent's rectangle, wires the handlers and runs DoCreate; CreateParams
 * takes the rectangle again when the window is made. FormShow draws the first frame and starts the
 * timer. A tick renders one slide into a bitmap, draws it and keeps it in FFrame for repaints.
 * FSlideShow has to be set from outside, as a null one draws nothing.
 */
#include "ScreenSaverPreview.h"

#include <algorithm>
#include <memory>

using namespace vcl;

VCL_IMPLEMENT_CLASS(TScreenSaverPreviewForm, TForm, WM_ERASEBKGND)

namespace {
constexpr int kDesignedWidth = 164, kDesignedHeight = 132;

HWND ParentFromCommandLine() {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(StrToInt(ParamStr(2))));
}
}  // namespace

TScreenSaverPreviewForm::TScreenSaverPreviewForm(TComponent* AOwner)
    : TScreenSaverPreviewForm(AOwner, ParentFromCommandLine()) {}

TScreenSaverPreviewForm::TScreenSaverPreviewForm(TComponent* AOwner, HWND ParentWnd)
    : TForm(AOwner), FParentWnd(ParentWnd) {
  Build();
}

void TScreenSaverPreviewForm::Build() {
  Name = "ScreenSaverPreviewForm";
  BorderStyle = bsNone;
  SetClientWidth(kDesignedWidth);
  SetClientHeight(kDesignedHeight);
  RECT r{};
  // No parent gives the designed size, a live one its own size, and a dead handle only sets the
  // flag that FormShow acts on.
  if (!FParentWnd) {
    FPreviewRect = Rect(0, 0, kDesignedWidth, kDesignedHeight);
  } else if (IsWindow(FParentWnd) && GetWindowRect(FParentWnd, &r)) {
    FPreviewRect = r;
  } else {
    FParentMissing = true;
  }
  Timer1 = new TTimer(this);
  Timer1->SetEnabled(false);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnPaint = [this](TObject*) {
    if (FFrame) Canvas()->Draw(0, 0, FFrame.get());
  };
  // Must stay last: it fires FormCreate, which needs the handler and FPreviewRect.
  DoCreate();
}

void TScreenSaverPreviewForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  if (!FParentWnd || FParentMissing) return;
  RECT r{};
  if (GetWindowRect(FParentWnd, &r)) FPreviewRect = r;
  // X and Y are 0 because a child is placed relative to its parent, while FPreviewRect holds
  // screen coordinates; only its size is used.
  Params.Style = WS_CHILD | WS_VISIBLE;
  Params.X = 0;
  Params.Y = 0;
  Params.Width = FPreviewRect.Width();
  Params.Height = FPreviewRect.Height();
  Params.WndParent = FParentWnd;
}

void TScreenSaverPreviewForm::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_ERASEBKGND && FFrame) {
    // A result of 1 tells Windows the background is done, which avoids a flash before the frame is
    // painted.
    Message.Result = 1;
    return;
  }
  TForm::Dispatch(Message);
}

void TScreenSaverPreviewForm::FormCreate(TObject*) {
  FSlideIndex = 0;
  SetBounds(0, 0, FPreviewRect.Width(), FPreviewRect.Height());
}

void TScreenSaverPreviewForm::FormShow(TObject*) {
  // A parent that is gone before we could appear: destroying our window
  // here ends the modal run at once.
  if (FParentMissing || (FParentWnd && !IsWindow(FParentWnd))) {
    DestroyHandle();
    return;
  }
  Timer1Timer(this);
  Timer1->SetEnabled(true);
}

void TScreenSaverPreviewForm::Timer1Timer(TObject*) {
  // The system destroys our window with its parent; there is nothing left
  // to draw on then.
  if (!HandleAllocated() || !IsWindow(WindowHandle())) {
    Timer1->SetEnabled(false);
    return;
  }
  int count = FSlideShow ? FSlideShow->SlideCount() : 0;
  if (count <= 0) return;
  if (FSlideIndex < 0 || FSlideIndex >= count) FSlideIndex = 0;
  TSlide* slide = FSlideShow->Slides(FSlideIndex);
  int w = FPreviewRect.Width(), h = FPreviewRect.Height();
  if (slide && w > 0 && h > 0) {
    auto frame = std::make_unique<TBitmap>();
    frame->SetSize(w, h);
    TCanvas* c = frame->Canvas();
    c->Brush.Style = bsSolid;
    TColor background = slide->FBackground ? slide->FBackground->Color : clBlack;
    if (slide->FImageIndex < 0) {
      c->Brush.Color = background;
      c->FillRect(Rect(0, 0, w, h));
    } else {
      c->Brush.Color = clWhite;
      c->FillRect(Rect(0, 0, w, h));
      TBitmap thumb;
      GetSlideThumbnail(slide, &thumb);
      // Centres the thumbnail: 152 wide with a 100 wide picture gives x = 26. An oversized one
      // starts at 0.
      c->Draw(std::max(0, (w - thumb.Width()) / 2), std::max(0, (h - thumb.Height()) / 2), &thumb);
      c->Brush.Color = background;
      // Recolours the white area connected to the top left corner, so the white fill above must
      // come first.
      c->FloodFill(0, 0, clWhite, fsSurface);
    }
    Canvas()->Draw(0, 0, frame.get());
    FFrame = std::move(frame);
  }
  FSlideIndex = FSlideIndex + 1 >= count ? 0 : FSlideIndex + 1;
}
