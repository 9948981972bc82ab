/*
 * Plays an animated change over an area of a control: a window is laid on the area, pictures of it
 * before and after are taken, and an effect draws the frames between them. Prepare places that
 * window and, where it can, takes the old picture, so the control may then change unseen
 * underneath. Execute goes through Run and RunPasses to one or two passes of DoExecute, and ends
 * by releasing the pictures and the window. The passes share FRenderWindow, the pictures and
 * FPassCanvas, and a process-wide flag lets one effect be prepared at a time. The rest keeps the
 * registry of effect classes and the lists that own effects.
 */
#include "effects/TransEff.h"

#include <algorithm>
#include <exception>

#include "effects/teBlend.h"
#include "effects/teBlock.h"
#include "effects/teBmpMsk.h"
#include "effects/teCircle.h"
#include "effects/teDiagon.h"
#include "effects/teDrip.h"
#include "effects/teFuse.h"
#include "effects/teIntrlc.h"
#include "effects/tePush.h"
#include "effects/teRadial.h"
#include "effects/teRender.h"
#include "effects/teRoll.h"
#include "effects/teSlide.h"
#include "effects/teWFall.h"
#include "effects/teWipe.h"
#include "vcl/Forms.h"
#include "vcl/TimeStamps.h"

using namespace vcl;

// True from a successful Prepare until the same effect's UnPrepare. PrepareWindow refuses while it
// is set, so a second effect cannot lay its window over a running one.
bool TransitionInProgress = false;
// The shared plain cut. It has no owner, so DoneTransitionEngine has to delete it.
TFlickerFreeTransition* FlickerFreeInstance = nullptr;

VCL_IMPLEMENT_CLASS(TTERenderWindow, TCustomControl, WM_ERASEBKGND, WM_PAINT)
VCL_IMPLEMENT_CLASS(TTransitionEffect, TComponent)
VCL_IMPLEMENT_CLASS(TFlickerFreeTransition, TTransitionEffect)
VCL_IMPLEMENT_CLASS(TTransitionList, TComponent)

namespace {

// Reads from the source's (0, 0). Width and Height are the area's, so the extra columns of a
// bitmap widened by GetBitmapsWidth stay out of the copy.
void CopyPicture(TCanvas* Dest, int X, int Y, TBitmap* Source, int Width, int Height) {
  BitBlt(Dest->Handle(), X, Y, Width, Height, Source->Canvas()->Handle(), 0, 0, SRCCOPY);
}

TRect OffsetBy(const TRect& r, int dx, int dy) { return Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy); }

// Runs each step in order, also the steps after one that raised; the last
// exception raised goes on once every step has run.
template <class... Steps>
void RunEach(Steps&&... S) {
  std::exception_ptr failure;
  auto run = [&failure](auto& Step) {
    try {
      Step();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  (run(S), ...);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

// ---- Render window -----------------------------------------------------------

TTERenderWindow::TTERenderWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FVisible = false;
  SetCaption("teRenderWindow");
  SetColor(clPurple);
}

void TTERenderWindow::ShowNoActivate() {
  FVisible = true;
  HWND h = Handle();
  ShowWindow(h, SW_SHOWNA);
  // Showing a window marks its client area for painting. Validating it drops that request, so the
  // pixels already on screen stay.
  ValidateRect(h, nullptr);
}

void TTERenderWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_PAINT:
      // A nonzero WParam carries a device context to paint into and leaves no update region to
      // validate. Otherwise the empty BeginPaint/EndPaint pair validates the window; without it
      // Windows would send WM_PAINT again and again.
      if (Message.WParam == 0) {
        PAINTSTRUCT ps;
        BeginPaint(WindowHandle(), &ps);
        EndPaint(WindowHandle(), &ps);
      }
      Message.Result = 0;
      return;
    default: TCustomControl::WndProc(Message);
  }
}

// ---- Pass record and dirty rectangles ---------------------------------------

TTETransitionData::TTETransitionData(int AWidth, int AHeight, TBitmap* AOldPicture, TBitmap* ANewPicture,
                                     TBitmap* AWorkBitmap, TCanvas* ACanvas, TPixelFormat APixelFormat, bool ARealTime,
                                     int AFramesPerSecond, TTEFrameEvent AOnFrame, TBitmap* AFrameBackground)
    : WorkBitmap(AWorkBitmap),
      OldPicture(AOldPicture),
      NewPicture(ANewPicture),
      Canvas(ACanvas),
      Width(AWidth),
      Height(AHeight),
      PixelFormat(APixelFormat),
      HighColor(IsHighColorDevice()),
      RealTime(ARealTime),
      FramesPerSecond(AFramesPerSecond),
      OnFrame(std::move(AOnFrame)),
      FrameBackground(AFrameBackground) {}

// With ClipToBounds the rectangle is cut to Bounds, and dropped when they do not overlap. With
// Bounds (0, 0, 100, 50), the rectangle (80, 40, 120, 60) is stored as (80, 40, 100, 50).
void TFCDirtyRects::AddRect(const TRect& R) {
  if (!ClipToBounds) {
    FList.push_back(R);
    return;
  }
  RECT a = R, b = Bounds, out;
  if (IntersectRect(&out, &a, &b)) FList.push_back(out);
}

// ---- Effect base -------------------------------------------------------------

TTransitionEffect::TTransitionEffect(TComponent* AOwner)
    : TComponent(AOwner),
      AbortChrono(std::make_unique<TTEChrono>()),
      FPass2Options(std::make_unique<TTEPass2OptionsType>()) {}

TTransitionEffect::~TTransitionEffect() {
  // The list deletes what it still holds in its own destructor, so an effect freed earlier has to
  // leave it first.
  if (FTransitionList) FTransitionList->RemoveTransition(this);
  AbortChrono.reset();
  UnPrepare();
}

// Copies settings, not state: events, list membership, pictures and AbortCheckInterval stay those
// of this effect.
void TTransitionEffect::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TTransitionEffect*>(Source);
  if (!src) {
    TComponent::Assign(Source);
    return;
  }
  Milliseconds = src->Milliseconds;
  FPass2Options->Assign(src->FPass2Options.get());
  PassSetting = src->PassSetting;
  // Goes through the setter, so assigning from a disabled effect also releases a transition
  // prepared here.
  SetEnabled(src->FEnabled);
  FlickerFreeWhenDisabled = src->FlickerFreeWhenDisabled;
  // The two effects may be of different classes. A direction this one does not allow is passed
  // over and the present direction stays.
  if ((FAllowedDirections >> src->FDirection) & 1) SetDirection(src->FDirection);
  Reversed = src->Reversed;
  AbortOnClick = src->AbortOnClick;
  AbortOnEscape = src->AbortOnEscape;
}

void TTransitionEffect::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (!Value) UnPrepare();
}

// A direction outside the allowed set is ignored without an error. The set has 16 bits, hence the
// limit of 15; the unsigned cast turns a negative value into a large one, which fails the same
// test.
void TTransitionEffect::SetDirection(TTEEffectDirection Value) {
  if (static_cast<unsigned>(Value) <= 15 && ((FAllowedDirections >> Value) & 1)) FDirection = Value;
}

void TTransitionEffect::SetPass2Options(TTEPass2OptionsType* Value) {
  // Resetting to the pointer already held would free the options still in use. Null is refused
  // because other methods use FPass2Options without a test.
  if (Value == FPass2Options.get() || !Value) return;
  FPass2Options.reset(Value);
}

std::string TTransitionEffect::Version() const { return GetTEVersion(); }

// Leaves the old list before joining the new one, so the effect never has two owners that would
// each delete it. Null just takes it out.
void TTransitionEffect::SetTransitionList(TTransitionList* L) {
  if (L == FTransitionList) return;
  if (FTransitionList) FTransitionList->RemoveTransition(this);
  if (L) L->AddTransition(this);
}

TTEEffectDirection TTransitionEffect::GetReversedDirection() const {
  switch (FDirection) {
    case tedRight: return tedLeft;
    case tedLeft: return tedRight;
    case tedDown: return tedUp;
    case tedUp: return tedDown;
    case tedDownRight: return tedUpLeft;
    case tedUpLeft: return tedDownRight;
    case tedDownLeft: return tedUpRight;
    case tedUpRight: return tedDownLeft;
    case tedIn: return tedOut;
    case tedOut: return tedIn;
    default: return FDirection;
  }
}

TPixelFormat TTransitionEffect::GetPixelFormat() const { return DevicePixelFormat(); }

int TTransitionEffect::GetPasses() const {
  switch (PassSetting) {
    case teTwoPasses: return 2;
    case tePaletteDependent: return IsPaletteDevice() ? 2 : 1;
    default: return 1;
  }
}

TTEEffectDirection TTransitionEffect::GetDirectionToUse() const {
  return IsReversed() ? GetReversedDirection() : FDirection;
}

// Pass2Options' Reversed flips the first of two passes only. With Reversed false and the option
// true, the first pass runs reversed and the second, once FSecondPass is set, runs forward.
bool TTransitionEffect::IsReversed() const {
  bool firstOfTwo = FPass2Options->Reversed && GetPasses() == 2 && SupportsTwoPasses() && !FSecondPass;
  return firstOfTwo ? !Reversed : Reversed;
}

bool TTransitionEffect::IsObscured() const {
  if (!FControl) return false;
  return IsWindowAreaObscured(FControl->Handle(), FRenderWindow ? FRenderWindow->WindowHandle() : nullptr, FScreenRect);
}

// Moves the right edge only, so the area stays at the left of the bitmap. If an effect's
// GetBitmapsWidth turns 101 into 104, (10, 0, 111, 50) becomes (10, 0, 114, 50).
TRect TTransitionEffect::Widened(const TRect& R) const {
  return Rect(R.Left, R.Top, R.Left + GetBitmapsWidth(R.Width()), R.Bottom);
}

// -- Prepare / UnPrepare

bool TTransitionEffect::PrepareWindow(TControl* AControl, TRect R) {
  if (FWindowPrepared) UnprepareWindow();
  if (!CanExecute() || TransitionInProgress || !AControl) return false;
  TCursor cursor = AControl->Cursor();
  // Kept in the caller's coordinates; R itself is shifted below as the search climbs to a parent.
  FTargetRect = R;
  TControl* c = AControl;
  // One step up: R moves into the parent's coordinates. For a control at (20, 30), (0, 0, 100, 50)
  // becomes (20, 30, 120, 80). Without a parent nothing changes.
  auto walkUp = [&] {
    if (!c->Parent()) return;
    R = OffsetBy(R, c->Left(), c->Top());
    c = c->Parent();
  };
  // For an MDI child it is the main form's window that is tested, not the child's own.
  auto windowVisible = [&] {
    TControl* w = c;
    auto* f = dynamic_cast<TCustomForm*>(c);
    if (f && f->FormStyle == fsMDIChild && Application && Application->MainForm()) w = Application->MainForm();
    auto* wc = dynamic_cast<TWinControl*>(w);
    return wc && wc->HandleAllocated() && IsWindowVisible(wc->WindowHandle());
  };
  // A control without a window of its own cannot be the parent of the render window, so the search
  // starts at its parent.
  if (!dynamic_cast<TWinControl*>(c)) walkUp();
  bool visible;
  // Climbs to the nearest control whose window is visible, or gives up at the top. A direct child
  // of a page control is passed over before the test, so the page control itself becomes the host.
  for (;;) {
    if (c->Parent() && ClassInheritsFromName(c->Parent()->ClassInfo(), "TPageControl")) walkUp();
    visible = windowVisible();
    if (visible || !c->Parent()) break;
    walkUp();
  }
  auto* wc = dynamic_cast<TWinControl*>(c);
  if (!visible || !wc) return false;
  TPoint tl = wc->ClientToScreen(R.TopLeft()), br = wc->ClientToScreen(R.BottomRight());
  FScreenRect = Rect(tl.X, tl.Y, br.X, br.Y);
  // Pending painting is done now, before the render window covers the area, so a capture of the
  // screen finds the control up to date.
  wc->Update();
  FControl = wc;
  TPoint ctl = wc->ScreenToClient(FScreenRect.TopLeft()), cbr = wc->ScreenToClient(FScreenRect.BottomRight());
  FControlRect = Rect(ctl.X, ctl.Y, cbr.X, cbr.Y);
  try {
    FRenderWindow = std::make_unique<TTERenderWindow>(wc);
    FRenderWindow->SetCursor(cursor);
    FRenderWindow->SetParent(wc);
    HWND ph = wc->Handle();
    // Without WS_CLIPCHILDREN the parent's own painting would go over the render window. The style
    // is saved only when it had to be changed; 0 means there is nothing to put back.
    uint32_t style = static_cast<uint32_t>(GetWindowLongA(ph, GWL_STYLE));
    if (style & WS_CLIPCHILDREN) {
      FSavedParentStyle = 0;
    } else {
      FSavedParentStyle = style;
      SetWindowLongA(ph, GWL_STYLE, static_cast<LONG>(style | WS_CLIPCHILDREN));
    }
    FRenderWindow->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    FRenderWindow->ShowNoActivate();
  } catch (...) {
    // FWindowPrepared is not set yet, but UnprepareWindow goes by FRenderWindow and the saved
    // style, so a half-made window is released too.
    UnprepareWindow();
    throw;
  }
  FWindowPrepared = true;
  return true;
}

// May be called at any time and more than once: without a render window it just clears the fields.
void TTransitionEffect::UnprepareWindow() {
  if (FRenderWindow) {
    TWinControl* p = FRenderWindow->Parent();
    // Freeing a child asks the parent to realign. The request is held back here and cancelled
    // before alignment is enabled again.
    if (p) p->DisableAlign();
    if (FSavedParentStyle != 0 && p && p->HandleAllocated()) {
      SetWindowLongA(p->WindowHandle(), GWL_STYLE, static_cast<LONG>(FSavedParentStyle));
      FSavedParentStyle = 0;
    }
    FRenderWindow.reset();
    if (p) {
      // Taking the window away must not realign the parent's children.
      p->ControlState &= ~csAlignmentNeeded;
      p->EnableAlign();
    }
  }
  FSavedParentStyle = 0;
  FWindowPrepared = false;
  FControl = nullptr;
}

// Preparing again drops the earlier preparation first. False means that nothing is held: no
// window, no picture, and TransitionInProgress as it was.
bool TTransitionEffect::Prepare(TControl* AControl, const TRect& R) {
  if (FPrepared) UnPrepare();
  if (!PrepareWindow(AControl, R)) return false;
  FPrepared = true;
  TransitionInProgress = true;
  FOldPictureDue = false;
  // A disabled effect that may still run gets its window but no old picture, since its run is a
  // single copy of the new one.
  if (FEnabled && NeedOldPicture()) {
    try {
      if (FramesFollow) {
        // The same conditions under which a picture would be taken below, noted for later instead
        // of acted on.
        FOldPictureDue = !(GetPixelFormat() == pf8bit && GetPasses() == 1) || (RenderOldWhenObscured() && IsObscured());
      } else if (RenderOldWhenObscured() && IsObscured()) {
        auto* f = dynamic_cast<TCustomForm*>(FControl);
        TCustomForm* main = Application ? Application->MainForm() : nullptr;
        HWND client = (f && f->FormStyle == fsMDIChild && main)
                          ? FindWindowExA(main->Handle(), nullptr, "MDICLIENT", nullptr)
                          : nullptr;
        if (client) {
          RECT r = Widened(FScreenRect);
          MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
          FOldPicture = RenderWindowToBitmap(client, FControl->Handle(), nullptr, r, true, false, GetPixelFormat());
        } else {
          FOldPicture = RenderControlToBitmap(FControl, Widened(FControlRect), true, false, GetPixelFormat());
        }
      } else if (!(GetPixelFormat() == pf8bit && GetPasses() == 1)) {
        FOldPicture = CaptureScreenRect(Widened(FScreenRect), GetPixelFormat());
      }
    } catch (...) {
      UnPrepare();
      throw;
    }
  }
  return FPrepared;
}

void TTransitionEffect::UnPrepare() {
  // The flag is cleared only by the effect that set it: UnPrepare on an idle effect, as its
  // destructor does, must not release another's transition.
  if (FPrepared) {
    FOldPicture.reset();
    FPass2Picture.reset();
    FNewPicture.reset();
    FPrepared = false;
    FOldPictureDue = false;
    TransitionInProgress = false;
  }
  UnprepareWindow();
}

// -- Execute

void TTransitionEffect::Execute() { Run(nullptr); }

std::unique_ptr<TBitmap> TTransitionEffect::TakeOldPicture(FramesRun* Frames) {
  // The screen still serves as the source at this point, because the render window leaves the old
  // pixels in place until something is drawn on it.
  if (!Frames || !Frames->OldFull) return CaptureScreenRect(Widened(FScreenRect), GetPixelFormat());
  return AreaOf(Frames->OldFull);
}

std::unique_ptr<TBitmap> TTransitionEffect::TakeNewPicture(FramesRun* Frames) {
  // Drawn from the control, not captured, because the render window covers the area on screen.
  if (!Frames) return RenderControlToBitmap(FControl, Widened(FControlRect), true, false, GetPixelFormat());
  return AreaOf(Frames->NewFull);
}

void TTransitionEffect::SelectPalette(TBitmap* Picture) {
  HPALETTE pal = Picture ? Picture->Palette() : nullptr;
  if (!pal || !FRenderWindow) return;
  HDC dc = FRenderWindow->Canvas()->Handle();
  HPALETTE old = ::SelectPalette(dc, pal, TRUE);
  FRenderWindow->Palette = pal;
  RealizePalette(dc);
  // Only the first selection records what was there before. After selecting one palette and then
  // another, RestorePalette still brings back the original.
  if (!FPaletteSelected) FReplacedPalette = old;
  FPaletteSelected = true;
}

void TTransitionEffect::RestorePalette() {
  if (!FPaletteSelected || !FRenderWindow) return;
  ::SelectPalette(FRenderWindow->Canvas()->Handle(), FReplacedPalette, TRUE);
  FPaletteSelected = false;
  FReplacedPalette = nullptr;
}

void TTransitionEffect::SelectRenderPalette() {
  if (FRenderWindow && FRenderWindow->Palette && FPassCanvas)
    ::SelectPalette(FPassCanvas->Handle(), FRenderWindow->Palette, TRUE);
}

void TTransitionEffect::Run(FramesRun* Frames) {
  // Fires before CanExecute and FPrepared are tested, so a handler can still change the outcome,
  // for instance by disabling the effect.
  Fire(OnBeforeTransition);
  FFrames = Frames;
  bool started = false;
  HWND caret = nullptr;
  // Split into steps so that the clean-up and OnAfterTransition also happen when an effect or a
  // handler raises in the first step.
  RunEach(
      [&] {
        if (!CanExecute()) return;
        if (!FPrepared) {
          UnprepareWindow();
          return;
        }
        FAborted = false;
        FSecondPass = false;
        // Empty rectangles make the first frame cover the whole area; values left by an earlier
        // run would limit it.
        UnUpdateRect = UpdateRect = TRect();
        if (Screen) {
          TWinControl* active = Screen->ActiveControl();
          if (active && active->HandleAllocated()) {
            caret = active->WindowHandle();
            // A blinking caret would draw into the frames. Windows counts these calls, so the
            // handle is kept for exactly one ShowCaret.
            HideCaret(caret);
          }
        }
        started = true;
        // The window may have become invisible since Prepare, for instance with its parent hidden.
        // The passes are then left out, but the clean-up still runs.
        if (FRenderWindow && IsWindowVisible(FRenderWindow->Handle())) RunPasses(Frames);
      },
      [&] {
        if (!started) return;
        FSecondPass = false;
        FPassCanvas = nullptr;
        // Has to come before UnPrepare, which frees the window whose canvas holds the palette.
        RestorePalette();
        UnPrepare();
        if (caret) ShowCaret(caret);
      },
      [&] {
        FFrames = nullptr;
        Fire(OnAfterTransition);
      });
}

void TTransitionEffect::RunPasses(FramesRun* Frames) {
  // Reached with FlickerFreeWhenDisabled: the new picture goes up in one copy, with no pass and no
  // OnStartTransition or OnEndTransition.
  if (IsDisabled()) {
    RealizeControlPalettes(FControl, false);
    FNewPicture = TakeNewPicture(Frames);
    SelectPalette(FNewPicture.get());
    TCanvas* target = Frames ? Frames->Target->Canvas() : FRenderWindow->Canvas();
    CopyPicture(target, 0, 0, FNewPicture.get(), FRenderWindow->Width(), FRenderWindow->Height());
    if (!Frames) FrameOnScreen();
    RestorePalette();
  } else {
    if (GetPasses() == 2 && !FPass2Picture) PreparePass2Picture();
    if (!FPass2Picture)
      RunOnePass(Frames);
    else
      RunTwoPasses(Frames);
  }
  // Paint what waits, but never loop on a window that does not validate
  // itself.
  bool renderWindowPainted = false;
  MSG msg;
  // The null window handle takes paint messages for all windows of this thread; 256 is the limit
  // for one that keeps asking.
  for (int i = 0; i < 256 && PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
    if (msg.hwnd == FRenderWindow->WindowHandle()) renderWindowPainted = true;
    DispatchMessageA(&msg);
  }
  // The render window's WM_PAINT draws nothing, so a part that was uncovered meanwhile has lost
  // its pixels. The new picture is copied again to fill it.
  if (renderWindowPainted && FNewPicture) {
    CopyPicture(FRenderWindow->Canvas(), 0, 0, FNewPicture.get(), FRenderWindow->Width(), FRenderWindow->Height());
    FrameOnScreen();
  }
  // Hidden without a repaint: the last frame stays on screen.
  SetWindowPos(FRenderWindow->Handle(), nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  RefreshAfterTransition(FControl->Handle());
}

// Makes the picture between the two passes: the first goes from the old picture to it, the second
// from it to the new one.
void TTransitionEffect::PreparePass2Picture() {
  if (!FEnabled || !FPrepared || !FControl || GetPasses() != 2) return;
  if (FPass2Options->UseSolidColor) {
    HPALETTE pal = FOldPicture ? vcl::CopyPalette(FOldPicture->Palette()) : nullptr;
    FPass2Picture = CreateSolidBitmap(FControl, GetBitmapsWidth(FControlRect.Width()), FControlRect.Height(),
                                      FPass2Options->SolidColor, pal, GetPixelFormat());
  } else {
    FPass2Picture = RenderControlToBitmap(FControl, Widened(FControlRect), true, false, GetPixelFormat());
  }
}

// Has three outcomes: no bitmap, so the effect draws straight on the target; the old picture,
// borrowed and drawn over; or a bitmap of the effect's own, as wide as the pictures.
TTransitionEffect::TWorkBitmap TTransitionEffect::SetupWorkBitmap(FramesRun* Frames) {
  if (!FOldPicture && NeedOldPicture()) FOldPicture = TakeOldPicture(Frames);
  TWorkBitmap work;
  if (!NeedWorkBitmap()) return work;
  if (NeedOldPicture() && WorkOnOldPicture()) {
    work.Bitmap = FOldPicture.get();
    return work;
  }
  work.Own = std::make_unique<TBitmap>();
  work.Bitmap = work.Own.get();
  SetupBitmap(work.Bitmap, nullptr, GetBitmapsWidth(FControlRect.Width()), FRenderWindow->Height(), GetPixelFormat());
  return work;
}

// The record borrows its bitmaps and canvas, so they have to outlive it. Its size is the window's,
// not the widened width of the pictures.
std::unique_ptr<TTETransitionData> TTransitionEffect::MakeRecord(TBitmap* Old, TBitmap* New, TBitmap* Work,
                                                                 FramesRun* Frames) {
  TCanvas* canvas = Frames ? Frames->Target->Canvas() : FRenderWindow->Canvas();
  return std::make_unique<TTETransitionData>(FRenderWindow->Width(), FRenderWindow->Height(), Old, New, Work, canvas,
                                             GetPixelFormat(), Frames == nullptr, Frames ? Frames->FramesPerSecond : 0,
                                             Frames ? Frames->OnFrame : TTEFrameEvent(),
                                             Frames ? Frames->OldFull : nullptr);
}

void TTransitionEffect::RunPass(TTETransitionData& Data, FramesRun* Frames) {
  FPassCanvas = Data.Canvas;
  AbortChrono->Start();
  // The chronometer is reset and the frames are counted even when DoExecute raises.
  RunEach([&] { DoExecute(Data); },
          [&] {
            AbortChrono->Reset();
            if (Frames) Frames->Frames += Data.Frames;
          });
}

void TTransitionEffect::RunOnePass(FramesRun* Frames) {
  RealizeControlPalettes(FControl, false);
  if (NeedNewPicture()) FNewPicture = TakeNewPicture(Frames);
  // Selected before the old picture may be captured in the next step. An effect that needs no new
  // picture falls back on the old one's palette.
  SelectPalette(FNewPicture ? FNewPicture.get() : FOldPicture.get());
  TWorkBitmap work = SetupWorkBitmap(Frames);
  if (work.Own && IsPaletteDevice() && FNewPicture) work.Own->SetPalette(vcl::CopyPalette(FNewPicture->Palette()));
  auto rec = MakeRecord(FOldPicture.get(), FNewPicture.get(), work.Bitmap, Frames);
  Fire(OnStartTransition);
  RunPass(*rec, Frames);
  // Not reached when the pass raises, unlike OnAfterTransition, which Run fires in any case.
  Fire(OnEndTransition);
  rec.reset();
  RestorePalette();
}

void TTransitionEffect::RunTwoPasses(FramesRun* Frames) {
  int remembered = Milliseconds;
  bool distributed = FPass2Options->DistributedTime;
  // Each pass reads Milliseconds, so 1001 gives two passes of 500. Without DistributedTime both
  // passes take the full time.
  if (distributed) Milliseconds = Milliseconds / 2;
  // The halved time is this run's only; it comes back also when a pass raises.
  struct Restore {
    TTransitionEffect* e;
    bool on;
    int ms;
    ~Restore() {
      if (on) e->Milliseconds = ms;
    }
  } restore{this, distributed, remembered};

  TWorkBitmap work = SetupWorkBitmap(Frames);
  auto first = MakeRecord(FOldPicture.get(), FPass2Picture.get(), work.Bitmap, Frames);
  SelectPalette(FPass2Picture.get());
  if (SupportsTwoPasses()) {
    Fire(OnStartTransition);
    RunPass(*first, Frames);
  } else {
    // RunPass is not called for this half, so the target is set by hand. An effect that cannot
    // animate two passes shows the middle picture with the plain copy below and animates only the
    // second half.
    FPassCanvas = first->Canvas;
    if (FRenderWindow->Palette) ::SelectPalette(FRenderWindow->Canvas()->Handle(), FRenderWindow->Palette, TRUE);
  }
  // Puts the exact middle picture on the canvas the effect draws on, which is the work bitmap if
  // there is one, so the second pass starts from it even after an aborted first pass.
  CopyPicture(first->GetCanvas(), 0, 0, FPass2Picture.get(), first->Width, first->Height);
  if (!Frames && first->GetCanvas() == FRenderWindow->Canvas()) FrameOnScreen();
  RestorePalette();
  first.reset();

  FOldPicture.reset();
  // From here on IsReversed no longer applies the option that flips the first pass.
  FSecondPass = true;

  RealizeControlPalettes(FControl, false);
  if (NeedNewPicture()) FNewPicture = TakeNewPicture(Frames);
  if (work.Own && IsPaletteDevice()) {
    work.Own->SetPixelFormat(pf8bit);
    // An effect without a new picture gives the work bitmap the middle picture's colours.
    work.Own->SetPalette(vcl::CopyPalette((FNewPicture ? FNewPicture : FPass2Picture)->Palette()));
  } else if (!work.Own && NeedWorkBitmap()) {
    work.Bitmap = FPass2Picture.get();
  }
  auto second = MakeRecord(FPass2Picture.get(), FNewPicture.get(), work.Bitmap, Frames);
  if (FNewPicture && FNewPicture->Palette() && IsPaletteDevice())
    FPass2Picture->SetPalette(vcl::CopyPalette(FNewPicture->Palette()));
  SelectPalette(FPass2Picture.get());
  // Fires once in a run: an effect that supports two passes had it before the first one.
  if (OnStartTransition && !SupportsTwoPasses()) Fire(OnStartTransition);
  RunPass(*second, Frames);
  Fire(OnEndTransition);
  RestorePalette();
  second.reset();
}

// -- Painting and polling

void TTransitionEffect::PaintFrame() {
  // Only the copying depends on this test. The rectangles below are moved on and cleared in either
  // case.
  if (BufferedPaint && FrameBitmap && FPassCanvas && !TargetUnread) {
    TRect area = UpdateRect;
    // Four zeros mean that no rectangle was set, so the whole bitmap is copied. Another empty
    // rectangle, such as (5, 5, 5, 5), is taken as it is and copies nothing.
    if (area.Left == 0 && area.Top == 0 && area.Right == 0 && area.Bottom == 0)
      area = Rect(0, 0, FrameBitmap->Width(), FrameBitmap->Height());
    HDC dc = FPassCanvas->Handle();
    bool excluded = !UnUpdateRect.IsEmpty();
    // Pixels inside UnUpdateRect keep what the target shows; the clip is removed again after the
    // copy.
    if (excluded) ExcludeClipRect(dc, UnUpdateRect.Left, UnUpdateRect.Top, UnUpdateRect.Right, UnUpdateRect.Bottom);
    if (FRenderWindow && FRenderWindow->Palette) ::SelectPalette(dc, FRenderWindow->Palette, TRUE);
    HDC src = FrameBitmap->Canvas()->Handle();
    // Two or more rectangles replace the single area. With one or none, UpdateRect alone decides
    // what is copied.
    if (DirtyRects && DirtyRects->Count() >= 2) {
      for (int i = 0; i < DirtyRects->Count(); ++i) {
        TRect r = DirtyRects->GetRect(i);
        BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), src, r.Left, r.Top, SRCCOPY);
      }
    } else {
      BitBlt(dc, area.Left, area.Top, area.Width(), area.Height(), src, area.Left, area.Top, SRCCOPY);
    }
    if (excluded) SelectClipRgn(dc, nullptr);
  }
  // Effects can still see the last frame's rectangles, while the current ones start empty for the
  // next frame.
  PrevUnUpdateRect = UnUpdateRect;
  PrevUpdateRect = UpdateRect;
  UnUpdateRect = UpdateRect = TRect();
  if (DirtyRects && DirtyRects->AutoClear) DirtyRects->Clear();
}

// This Wine copies a window's drawing to the X server only when the drawing
// thread looks at its input queue, or some 50 ms after it began to draw:
// without a look after each frame, most frames of a fast effect never reach
// the screen. GetInputState looks and delivers nothing; a PeekMessage would
// also run messages sent from other threads (a sound's end) mid-effect.
void TTransitionEffect::FrameOnScreen() {
  GetInputState();
  TimeStamp("frame");
}

void TTransitionEffect::CheckAbort(bool RespectInterval) {
  // Once set, FAborted stays set for the rest of the run, the second pass included.
  if (FAborted || !(AbortOnClick || AbortOnEscape || OnAbortQuery)) return;
  // At the default interval of 300, a call at 300 ms returns and one at 301 ms looks at the queue.
  // Passing false looks at once.
  if (RespectInterval && AbortChrono->Milliseconds() <= AbortCheckInterval) return;
  MSG msg;
  if (AbortOnClick && FRenderWindow)
    FAborted = PeekMessageA(&msg, FRenderWindow->WindowHandle(), WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE) != 0;
  if (!FAborted && AbortOnEscape) {
    // Takes key presses for the whole thread, as the keyboard focus is not on the render window.
    // Those before Escape are removed as well; those after it stay queued.
    while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
      if (msg.wParam == VK_ESCAPE) {
        FAborted = true;
        break;
      }
    }
  }
  if (!FAborted && OnAbortQuery) OnAbortQuery(this, this, FAborted);
  // The next interval counts from the end of this check, so time spent in the handler is not part
  // of it.
  AbortChrono->Reset();
  AbortChrono->Start();
}

// ---- Plain cut -------------------------------------------------------------

void TFlickerFreeTransition::DoExecute(TTETransitionData& Data) {
  CopyPicture(Data.GetCanvas(), 0, 0, Data.NewPicture, Data.Width, Data.Height);
  if (Data.RealTime) FrameOnScreen();
  // Set only when frames are composed. The cut then hands over one frame, read from the new
  // picture itself.
  if (Data.OnFrame) {
    auto frame = NewFrameBitmap(Data);
    ComposeFrame(Data, frame.get(), Data.NewPicture->Canvas());
  }
  ++Data.Frames;
}

// ---- Registration and lists -------------------------------------------------

namespace {
std::vector<TTransitionEffectClass>& Classes() {
  // Made on first use, so a class can also be registered during static initialization.
  static std::vector<TTransitionEffectClass> list;
  return list;
}
}  // namespace

// The type record identifies a class. A repeated registration is ignored and the first Create
// stays.
void RegisterTransitionEffect(const TClassInfo* Info, TTransitionEffect* (*Create)(TComponent*)) {
  auto& list = Classes();
  for (const auto& c : list)
    if (c.Info == Info) return;
  list.push_back({Info, Create});
}

const std::vector<TTransitionEffectClass>& TransitionEffectClasses() { return Classes(); }

// The pointer leads into the registry's vector, so a later registration may invalidate it.
const TTransitionEffectClass* FindTransitionEffectClass(const std::string& Name) {
  for (const auto& c : Classes())
    if (SameText(c.Info->Name, Name)) return &c;
  return nullptr;
}

TTransitionList::TTransitionList(TComponent* AOwner) : TComponent(AOwner) {}

TTransitionList::~TTransitionList() {
  std::vector<TTransitionEffect*> all;
  // The list owns its effects. It is emptied and each back pointer cleared before the deletes, so
  // an effect's destructor does not call back into a list that is being taken down.
  all.swap(FTransitions);
  for (TTransitionEffect* e : all) {
    e->FTransitionList = nullptr;
    delete e;
  }
}

// Hands the effect to this list, which will delete it. It does not take it out of another list;
// SetTransitionList does that first.
void TTransitionList::AddTransition(TTransitionEffect* E) {
  FTransitions.push_back(E);
  E->FTransitionList = this;
}

// Gives up ownership without deleting. An effect that is not in this list is left untouched, its
// own list pointer included.
void TTransitionList::RemoveTransition(TTransitionEffect* E) {
  auto it = std::find(FTransitions.begin(), FTransitions.end(), E);
  if (it == FTransitions.end()) return;
  FTransitions.erase(it);
  E->FTransitionList = nullptr;
}

void TTransitionList::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) const {
  for (TTransitionEffect* e : FTransitions)
    if (e->Owner() == Root) Proc(e);
}

std::string TTransitionList::Version() const { return GetTEVersion(); }

void TTransitionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove)
    if (auto* e = dynamic_cast<TTransitionEffect*>(AComponent)) RemoveTransition(e);
}

// ---- Engine start-up -------------------------------------------------------

void InitTransitionEngine() {
  InitTERender();
  TransitionInProgress = false;
  // The order here is the order in which TransitionEffectClasses lists the classes.
  RegisterTransitionEffect<TFlickerFreeTransition>();
  RegisterTransitionEffect<TBlendTransition>();
  RegisterTransitionEffect<TFuseTransition>();
  RegisterTransitionEffect<TPushTransition>();
  RegisterTransitionEffect<TSlideTransition>();
  RegisterTransitionEffect<TWipeTransition>();
  RegisterTransitionEffect<TBlockTransition>();
  RegisterTransitionEffect<TRollTransition>();
  RegisterTransitionEffect<TDripTransition>();
  RegisterTransitionEffect<TDiagonalTransition>();
  RegisterTransitionEffect<TRadialTransition>();
  RegisterTransitionEffect<TWaterfallTransition>();
  RegisterTransitionEffect<TCircleTransition>();
  RegisterTransitionEffect<TInterlacedTransition>();
  RegisterTransitionEffect<TBmpMaskTransition>();
  // A repeated start-up keeps the existing instance. The flag set on it lets the cut run even when
  // it is disabled.
  if (!FlickerFreeInstance) {
    FlickerFreeInstance = new TFlickerFreeTransition(nullptr);
    FlickerFreeInstance->FlickerFreeWhenDisabled = true;
  }
}

void DoneTransitionEngine() {
  // Deleted before the rendering support is shut down, since its destructor may still release a
  // window and pictures. The cleared pointer lets a later start-up make a new one.
  delete FlickerFreeInstance;
  FlickerFreeInstance = nullptr;
  DoneTERender();
}
