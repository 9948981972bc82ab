/*
 * Gives controls their windows, messages and painting. A windowed control creates its window on
 * demand; ControlWndProc ties the two together by a window property and passes messages to
 * WndProc, where per-object handlers come before Dispatch, which in turn falls back on the native
 * class's procedure. Windowless children depend on their parent, which forwards mouse messages to
 * them by position or capture and paints them after its own content with the DC's origin moved.
 * Controls share the pending creation, the mouse capture, the table of native procedures and the
 * list of canvases that hold a DC.
 */
#include "Controls.h"

#include <windowsx.h>

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TControl, TComponent, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                    WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_MOUSEMOVE)
VCL_IMPLEMENT_CLASS(TWinControl, TControl, WM_PAINT, WM_ERASEBKGND, WM_NCPAINT, WM_COMMAND, WM_DRAWITEM,
                    WM_MEASUREITEM, WM_CTLCOLORBTN, WM_CTLCOLORLISTBOX, WM_CTLCOLORSTATIC, WM_SETCURSOR, WM_KEYDOWN,
                    WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP, WM_CHAR, WM_SETFOCUS, WM_KILLFOCUS, WM_WINDOWPOSCHANGED,
                    WM_NCDESTROY)
VCL_IMPLEMENT_CLASS(TCustomControl, TWinControl, WM_PAINT)
VCL_IMPLEMENT_CLASS(TGraphicControl, TControl)

TCursor ScreenCursor = crDefault;

HCURSOR CursorHandle(TCursor Cursor) {
  static const struct {
    TCursor C;
    LPCSTR Id;
  } table[] = {
      {crDefault, IDC_ARROW}, {crArrow, IDC_ARROW},        {crCross, IDC_CROSS},     {crIBeam, IDC_IBEAM},
      {crSizeNESW, IDC_SIZENESW}, {crSizeNS, IDC_SIZENS},  {crSizeNWSE, IDC_SIZENWSE}, {crSizeWE, IDC_SIZEWE},
      {crUpArrow, IDC_UPARROW}, {crHourGlass, IDC_WAIT},   {crNo, IDC_NO},           {crAppStart, IDC_APPSTARTING},
      {crHelp, IDC_HELP},       {crHandPoint, IDC_HAND},   {crSizeAll, IDC_SIZEALL},
  };
  for (const auto& e : table)
    if (e.C == Cursor) return LoadCursorA(nullptr, e.Id);
  return nullptr;
}

TShiftState KeysToShiftState(uintptr_t Keys) {
  TShiftState s = 0;
  if (Keys & MK_SHIFT) s |= ssShift;
  if (Keys & MK_CONTROL) s |= ssCtrl;
  if (Keys & MK_LBUTTON) s |= ssLeft;
  if (Keys & MK_RBUTTON) s |= ssRight;
  if (Keys & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TShiftState KeyboardShiftState() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

static RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

// TControlCanvas -----------------------------------------------------------

static std::vector<TControlCanvas*>& CanvasesWithDC() {
  static std::vector<TControlCanvas*> list;
  return list;
}

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::CreateHandle() {
  HWND wnd = FControl->Handle();
  // DCX_CACHE takes a DC from the system's cache, which has to be given back. Without
  // DCX_CLIPCHILDREN, drawing also covers child windows.
  FOwnDC = GetDCEx(wnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  // Remembered because ReleaseDC needs the window the DC came from, and the control may have lost
  // or replaced its handle by then.
  FOwnWnd = wnd;
  SetHandle(FOwnDC);
  CanvasesWithDC().push_back(this);
}

void TControlCanvas::FreeHandle() {
  if (!FOwnDC) return;
  if (RawHandle() == FOwnDC) SetHandle(nullptr);
  ReleaseDC(FOwnWnd, FOwnDC);
  FOwnDC = nullptr;
  FOwnWnd = nullptr;
  auto& list = CanvasesWithDC();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Paint calls nest. The outermost one gives up the window DC, then each call stacks the DC in use:
// painting on B inside a paint on A stacks A, and EndPaintDC puts it back. Each call needs its own
// EndPaintDC, as back() on an empty vector is undefined.
void TControlCanvas::BeginPaintDC(HDC DC) {
  if (FSaved.empty()) FreeHandle();
  FSaved.push_back(RawHandle());
  SetHandle(DC);
}

void TControlCanvas::EndPaintDC() {
  HDC prev = FSaved.back();
  FSaved.pop_back();
  SetHandle(prev);
}

void TControlCanvas::PaintWith(HDC DC, const std::function<void()>& Paint) {
  Lock();
  BeginPaintDC(DC);
  try {
    Paint();
  } catch (...) {
    EndPaintDC();
    Unlock();
    throw;
  }
  EndPaintDC();
  Unlock();
}

void TControlCanvas::FreeDeviceContexts() {
  // A copy, because FreeHandle erases from the shared list and would invalidate the iterators.
  // Canvases in the middle of a paint are left alone.
  auto list = CanvasesWithDC();
  for (TControlCanvas* c : list)
    if (c->FSaved.empty()) c->FreeHandle();
}

// TControl ----------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  // For a windowed control the TWinControl part is already destroyed here, so the dynamic_cast in
  // RemoveControl fails and the object is treated as windowless; its window has gone earlier, in
  // ~TWinControl.
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TRect old = BoundsRect();
  bool sized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FVisible) {
    InvalidateParentArea(old);
    InvalidateParentArea(BoundsRect());
  }
  if (sized) Resize();
}

TRect TControl::ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

void TControl::SetClientWidth(int v) { SetWidth(v); }
void TControl::SetClientHeight(int v) { SetHeight(v); }

TPoint TControl::ClientOrigin() const {
  if (!FParent) return Point(FLeft, FTop);
  TPoint p = FParent->ClientOrigin();
  return Point(p.X + FLeft, p.Y + FTop);
}

TPoint TControl::ScreenToClient(const TPoint& p) const {
  TPoint o = ClientOrigin();
  return Point(p.X - o.X, p.Y - o.Y);
}

TPoint TControl::ClientToScreen(const TPoint& p) const {
  TPoint o = ClientOrigin();
  return Point(p.X + o.X, p.Y + o.Y);
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  // Calls InvalidateParentArea rather than Invalidate, which does nothing when FVisible is false
  // and would leave a control just hidden on the screen.
  InvalidateParentArea(BoundsRect());
}

void TControl::SetEnabled(bool v) {
  FEnabled = v;
  Invalidate();
}

void TControl::SetColor(TColor v) {
  FColor = v;
  Invalidate();
}

void TControl::SetCaption(const std::string& v) {
  FCaption = v;
  Invalidate();
}

void TControl::FontChanged() { Invalidate(); }

void TControl::InvalidateParentArea(const TRect& r) {
  if (FParent && FParent->HandleAllocated()) {
    RECT rr = ToRECT(r);
    InvalidateRect(FParent->WindowHandle(), &rr, !(ControlStyle & csOpaque));
  }
}

void TControl::Invalidate() {
  if (FVisible) InvalidateParentArea(BoundsRect());
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

intptr_t TControl::Perform(unsigned Msg, uintptr_t WParam, intptr_t LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

// WM_MOUSEMOVE up to WM_MBUTTONDBLCLK: moves and the three buttons.
static bool IsMouseMessage(unsigned msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK; }

void TControl::WndProc(TMessage& Message) {
  if (IsMouseMessage(Message.Msg)) MouseMessage(Message);
}

void TControl::MouseMessage(TMessage& m) {
  int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  TShiftState shift = KeysToShiftState(m.WParam);
  switch (m.Msg) {
    case WM_MOUSEMOVE:
      MouseMove(shift, x, y);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The click is only armed here and fires on release. A double click arms it too, so down,
      // up, double, up calls Click twice and DblClick once, with DblClick before its MouseDown.
      if (ControlStyle & csClickEvents) ControlState |= csClicked;
      ControlState |= csLButtonDown;
      if (m.Msg == WM_LBUTTONDBLCLK) {
        DblClick();
        shift |= ssDouble;
      }
      MouseDown(mbLeft, shift, x, y);
      return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      MouseDown(mbRight, shift | (m.Msg == WM_RBUTTONDBLCLK ? ssDouble : 0u), x, y);
      return;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      MouseDown(mbMiddle, shift | (m.Msg == WM_MBUTTONDBLCLK ? ssDouble : 0u), x, y);
      return;
    case WM_LBUTTONUP: {
      // Only a release inside the control counts: at a width of 50, x = 49 clicks and x = 50 does
      // not. The flags are cleared before Click, so a handler that runs its own message loop finds
      // no stale press.
      bool clicked = (ControlState & csClicked) && x >= 0 && y >= 0 && x < FWidth && y < FHeight;
      ControlState &= ~(csClicked | csLButtonDown);
      if (clicked) Click();
      MouseUp(mbLeft, shift, x, y);
      return;
    }
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift, x, y);
      return;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift, x, y);
      return;
  }
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// TWinControl: window creation ---------------------------------------------

namespace {

const char kControlProp[] = "VclControl";
TWinControl* gCreationControl = nullptr;
// The original window procedure of each native class we build on.
std::map<std::string, WNDPROC>& NativeProcs() {
  static std::map<std::string, WNDPROC> m;
  return m;
}
// The graphic control that holds the mouse since a button went down on it.
TControl* gCaptureControl = nullptr;

}  // namespace

// The window procedure of the classes CreateWnd registers. A new window's first message arrives
// while CreateWindowExA is still running, before its caller has a handle, so the object is taken
// from gCreationControl and bound to the window by the property. gCreationControl is cleared at
// once, so that a window created by a handler in the meantime is not bound to the same object.
LRESULT CALLBACK ControlWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* c = static_cast<TWinControl*>(GetPropA(wnd, kControlProp));
  if (!c) {
    if (!gCreationControl) return DefWindowProcA(wnd, msg, wp, lp);
    c = gCreationControl;
    gCreationControl = nullptr;
    c->FHandle = wnd;
    SetPropA(wnd, kControlProp, c);
  }
  TMessage m{msg, wp, lp, 0};
  // Exceptions must not unwind through the system's frames: they are
  // reported here, as the message loop would.
  try {
    c->WndProc(m);
  } catch (...) {
    if (ApplicationHandleException) ApplicationHandleException(c);
  }
  // The last message a window gets. FHandle is cleared only after WndProc has run, since
  // DefaultHandler does nothing without a handle. This also covers child windows the system
  // destroys along with their parent, so that their controls can create a new window later.
  if (msg == WM_NCDESTROY) {
    RemovePropA(wnd, kControlProp);
    if (c->FHandle == wnd) {
      c->FHandle = nullptr;
      if (gCaptureControl && gCaptureControl->Parent() == c) gCaptureControl = nullptr;
    }
  }
  return m.Result;
}

TWinControl* TWinControl::FindControl(HWND Wnd) {
  return Wnd ? static_cast<TWinControl*>(GetPropA(Wnd, kControlProp)) : nullptr;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  ControlStyle |= csAcceptsControls;
  FBrush.Color = FColor;
}

TWinControl::~TWinControl() {
  // The virtual DestroyWnd resolves to this class's empty version here, so a class with its own
  // must call DestroyHandle in its own destructor. Each child deleted below takes itself out of
  // FControls in ~TControl, which is what ends the loop.
  DestroyHandle();
  while (!FControls.empty()) delete FControls.back();
  if (gCaptureControl && gCaptureControl->Parent() == this) gCaptureControl = nullptr;
  if (FBrushHandle) DeleteObject(FBrushHandle);
  if (FFontHandle) DeleteObject(FFontHandle);
}

HBRUSH TWinControl::BrushHandle() {
  // The colour is compared on each call, so a change made through Brush() is picked up without
  // notice. The old brush is deleted then, so callers should ask again rather than keep the
  // handle.
  if (!FBrushHandle || FBrushHandleColor != FBrush.Color) {
    if (FBrushHandle) DeleteObject(FBrushHandle);
    FBrushHandle = CreateSolidBrush(ColorToRGB(FBrush.Color));
    FBrushHandleColor = FBrush.Color;
  }
  return FBrushHandle;
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams{};
  Params.Caption = FCaption;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (ControlStyle & csAcceptsControls) {
    Params.Style |= WS_CLIPCHILDREN;
    Params.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (FVisible) Params.Style |= WS_VISIBLE;
  if (!FEnabled) Params.Style |= WS_DISABLED;
  if (TabStop) Params.Style |= WS_TABSTOP;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  if (FParent) Params.WndParent = FParent->Handle();
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  Params.WindowClass.lpfnWndProc = DefWindowProcA;
  Params.WindowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  Params.WindowClass.hInstance = GetModuleHandleA(nullptr);
  Params.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& Params, const char* ControlClassName) {
  WNDCLASSA wc{};
  // Copies the native class with its extra window bytes, which its procedure relies on, and with
  // that procedure in lpfnWndProc, which CreateWnd records. If the class is not found, Params
  // stays a plain window.
  if (GetClassInfoA(nullptr, ControlClassName, &wc)) {
    HINSTANCE inst = Params.WindowClass.hInstance;
    Params.WindowClass = wc;
    Params.WindowClass.hInstance = inst;
    Params.WindowClass.style &= ~CS_GLOBALCLASS;
  }
}

// A window class is registered once per class name. The procedure that CreateParams supplied is
// stored and ControlWndProc takes its place; later windows of that name look the stored one up.
// The first control of a name therefore decides the native procedure for those that follow.
void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  HINSTANCE inst = p.WindowClass.hInstance;
  WNDCLASSA existing{};
  if (!GetClassInfoA(inst, p.WinClassName.c_str(), &existing)) {
    WNDCLASSA wc = p.WindowClass;
    NativeProcs()[p.WinClassName] = wc.lpfnWndProc;
    wc.lpfnWndProc = ControlWndProc;
    wc.lpszClassName = p.WinClassName.c_str();
    wc.hInstance = inst;
    if (!RegisterClassA(&wc)) throw EOutOfResources("Cannot register window class " + p.WinClassName);
  }
  // Has to be known before the window is created, as messages already reach DefaultHandler during
  // CreateWindowExA.
  auto it = NativeProcs().find(p.WinClassName);
  FDefWndProc = it != NativeProcs().end() ? it->second : DefWindowProcA;
  if ((p.Style & WS_CHILD) && !p.WndParent) throw EInvalidOperation(std::string("Control '") + Name + "' has no parent window");
  ControlState |= csCreating;
  gCreationControl = this;
  HWND wnd = CreateWindowExA(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width,
                             p.Height, p.WndParent, nullptr, inst, p.Param);
  gCreationControl = nullptr;
  ControlState &= ~csCreating;
  if (!wnd) throw EOutOfResources("Error creating window " + p.WinClassName);
  FHandle = wnd;
  SetPropA(wnd, kControlProp, this);
  if (FFontHandle) DeleteObject(FFontHandle);
  FFontHandle = CreateFontHandle(FFont);
  SendMessageA(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(FFontHandle), 0);
  WindowPosChanged();
  // Comes after FHandle is set, since a child's CreateParams asks this control for its handle.
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
  CreateWndDone();
}

HWND TWinControl::Handle() {
  if (!FHandle) CreateWnd();
  return FHandle;
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // Runs first because overrides may still need the living window, as when a canvas gives back its
  // DC.
  DestroyWnd();
  ControlState |= csDestroyingHandle;
  HWND wnd = FHandle;
  DestroyWindow(wnd);
  ControlState &= ~csDestroyingHandle;
  FHandle = nullptr;
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  // Destroying the window takes its child windows with it and resets their controls' handles;
  // CreateWnd then creates them again. State held only in a native window is lost unless
  // CreateWndDone sets it again.
  DestroyHandle();
  HandleNeeded();
}

// SetParent calls this after taking the control out of its old parent; a control already in the
// list is not checked for. FParent is set before HandleNeeded because CreateParams reads it.
void TWinControl::InsertControl(TControl* c) {
  c->FParent = this;
  FControls.push_back(c);
  if (c->ParentFont) c->Font()->Assign(&FFont);
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    if (FHandle) w->HandleNeeded();
  } else if (c->Visible()) {
    c->Invalidate();
  }
}

void TWinControl::RemoveControl(TControl* c) {
  auto it = std::find(FControls.begin(), FControls.end(), c);
  if (it == FControls.end()) return;
  // The capture is dropped so that no later mouse message goes to the leaving control. FParent is
  // cleared last, as a windowless control needs it to invalidate its area in the parent.
  if (gCaptureControl == c) gCaptureControl = nullptr;
  if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  else c->Invalidate();
  FControls.erase(it);
  c->FParent = nullptr;
}

// Searches from the end because later children are painted over earlier ones. The right and bottom
// edges are outside: a control at Left 10 with Width 20 takes x from 10 to 29. Disabled controls
// are passed over, so one beneath them can get the mouse.
TControl* TWinControl::ControlAtPos(const TPoint& p) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (dynamic_cast<TWinControl*>(c) || !c->Visible() || !c->Enabled()) continue;
    if (p.X >= c->Left() && p.Y >= c->Top() && p.X < c->Left() + c->Width() && p.Y < c->Top() + c->Height()) return c;
  }
  return nullptr;
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() { ::SetFocus(Handle()); }

void TWinControl::SetColor(TColor v) {
  FBrush.Color = v;
  TControl::SetColor(v);
}

void TWinControl::EnableAlign() {
  // Only the call that brings the counter from 1 to 0 can realign; an extra call at 0 is ignored,
  // so the counter does not go negative.
  if (FAlignLevel > 0 && --FAlignLevel == 0 && (ControlState & csAlignmentNeeded)) Realign();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (FHandle) {
    // The window reports the new place back through WM_WINDOWPOSCHANGED.
    SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  bool sized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (sized) Resize();
}

void TWinControl::WindowPosChanged() {
  // GetWindowRect gives screen coordinates. For a child window they are mapped to the parent's
  // client area, so that FLeft and FTop match what SetBounds takes: with the parent's client area
  // at (100, 50), a window at (130, 70) is stored as (30, 20).
  RECT r;
  GetWindowRect(FHandle, &r);
  HWND parent = (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD) ? GetParent(FHandle) : nullptr;
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  bool sized = r.right - r.left != FWidth || r.bottom - r.top != FHeight;
  FLeft = r.left;
  FTop = r.top;
  FWidth = r.right - r.left;
  FHeight = r.bottom - r.top;
  if (sized && !(ControlState & csCreating)) Resize();
}

void TWinControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  if (FHandle) ShowWindow(FHandle, v ? SW_SHOWNOACTIVATE : SW_HIDE);
  else if (v && FParent && FParent->HandleAllocated()) HandleNeeded();
}

void TWinControl::SetEnabled(bool v) {
  FEnabled = v;
  if (FHandle) EnableWindow(FHandle, v);
}

void TWinControl::SetCaption(const std::string& v) {
  FCaption = v;
  if (FHandle) SetWindowTextA(FHandle, v.c_str());
}

void TWinControl::FontChanged() {
  if (FHandle) {
    // The window uses the old font until WM_SETFONT hands it the new one, so the old one is
    // deleted only after that. Without a window nothing is made here; CreateWnd creates the font
    // from FFont.
    HFONT old = FFontHandle;
    FFontHandle = CreateFontHandle(FFont);
    SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFontHandle), TRUE);
    if (old) DeleteObject(old);
  }
  for (TControl* c : FControls)
    if (c->ParentFont) {
      c->Font()->Assign(&FFont);
      c->FontChanged();
    }
  Invalidate();
}

TRect TWinControl::ClientRect() const {
  if (!FHandle) return Rect(0, 0, FWidth, FHeight);
  RECT r;
  GetClientRect(FHandle, &r);
  return Rect(r.left, r.top, r.right, r.bottom);
}

TPoint TWinControl::ClientOrigin() const {
  if (!FHandle) return TControl::ClientOrigin();
  POINT p{0, 0};
  ::ClientToScreen(FHandle, &p);
  return Point(p.x, p.y);
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, !(ControlStyle & csOpaque));
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

TWinControl* TWinControl::TopLevelControl() {
  TWinControl* c = this;
  while (c->FParent) c = c->FParent;
  return c;
}

void TWinControl::PaintTo(HDC DC, int X, int Y) {
  int save = SaveDC(DC);
  POINT org;
  GetWindowOrgEx(DC, &org);
  // Subtracting from the window origin moves the drawing: from an origin of 0, X = 10 puts logical
  // 0 ten units to the right. The shift adds to the one already in DC, so the recursive call can
  // pass a child's Left and Top as they are.
  SetWindowOrgEx(DC, org.x - X, org.y - Y, nullptr);
  IntersectClipRect(DC, 0, 0, FWidth, FHeight);
  ControlState |= csPaintCopy;
  try {
    // Both messages carry the DC, so WMPaint draws into it without BeginPaint, and per-object
    // handlers take part as they do on screen.
    Perform(WM_ERASEBKGND, reinterpret_cast<uintptr_t>(DC), 0);
    Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
  } catch (...) {
    ControlState &= ~csPaintCopy;
    RestoreDC(DC, save);
    throw;
  }
  ControlState &= ~csPaintCopy;
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible()) w->PaintTo(DC, w->Left(), w->Top());
  RestoreDC(DC, save);
}

// TWinControl: messages --------------------------------------------------

void TWinControl::SetMessageHandler(unsigned Msg, TWndMethod Handler) {
  if (Handler) FHandlers[Msg] = std::move(Handler);
  else FHandlers.erase(Msg);
}

void TWinControl::WndProc(TMessage& Message) {
  auto it = FHandlers.find(Message.Msg);
  if (it != FHandlers.end()) {
    TWndMethod h = it->second;  // the handler may replace itself
    h(Message);
    return;
  }
  Dispatch(Message);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (!FHandle) return;
  Message.Result = CallWindowProcA(FDefWndProc ? FDefWndProc : DefWindowProcA, FHandle, Message.Msg, Message.WParam,
                                   Message.LParam);
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      WMPaint(m);
      return;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(FHandle, &r);
      FillRect(reinterpret_cast<HDC>(m.WParam), &r, BrushHandle());
      m.Result = 1;
      return;
    }
    case WM_NCPAINT:
      // The platform draws borders and scroll bars; bevels are not drawn.
      DefaultHandler(m);
      return;
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      ReflectToChild(m);
      return;
    case WM_SETCURSOR:
      SetCursorMessage(m);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
      if (!KeyMessage(m)) DefaultHandler(m);
      return;
    case WM_SETFOCUS:
      DefaultHandler(m);
      if (OnEnter) OnEnter(this);
      return;
    case WM_KILLFOCUS:
      DefaultHandler(m);
      if (OnExit) OnExit(this);
      return;
    case WM_WINDOWPOSCHANGED:
      DefaultHandler(m);
      WindowPosChanged();
      return;
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      SetTextColor(dc, ColorToRGB(FFont.Color));
      SetBkColor(dc, ColorToRGB(FColor));
      m.Result = reinterpret_cast<intptr_t>(BrushHandle());
      return;
    }
    default:
      if (m.Msg >= CN_BASE && m.Msg < CN_BASE + 0x400) return;  // not reflected to this class
      // A windowless child under the mouse takes the message whole: neither this control's mouse
      // events nor the native procedure see it. Otherwise the control's own events run first and
      // the native procedure after them.
      if (IsMouseMessage(m.Msg) && ForwardMouse(m)) return;
      TControl::WndProc(m);
      DefaultHandler(m);
      return;
  }
}

// Adds CN_BASE to the message number, so WM_COMMAND, 0x111, reaches the child as 0xBD11. The
// child's result becomes the parent's answer, which for the colour messages is the background
// brush. A WM_COMMAND from a menu has no window in LParam, so no control is found and
// DefaultHandler gets it.
void TWinControl::ReflectToChild(TMessage& m) {
  HWND child = nullptr;
  switch (m.Msg) {
    case WM_COMMAND:
      child = reinterpret_cast<HWND>(m.LParam);
      break;
    case WM_DRAWITEM:
      child = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->hwndItem;
      break;
    case WM_MEASUREITEM: {
      // The item's window is not passed; the control id is its handle's low bits.
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c);
            w && w->FHandle && static_cast<UINT>(GetDlgCtrlID(w->FHandle)) == mi->CtlID) {
          child = w->FHandle;
          break;
        }
      break;
    }
    default:
      child = reinterpret_cast<HWND>(m.LParam);
      break;
  }
  TWinControl* c = FindControl(child);
  if (c && c != this) {
    m.Result = c->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
    return;
  }
  DefaultHandler(m);
}

void TWinControl::SetCursorMessage(TMessage& m) {
  // The default procedure offers WM_SETCURSOR to the parent first, with the child window in
  // WParam. The handle test keeps a parent from forcing its cursor on its child windows, and the
  // hit test leaves borders to the system. Inside, ScreenCursor wins, then the windowless child
  // under the mouse, then this control's own cursor.
  if (LOWORD(m.LParam) == HTCLIENT && reinterpret_cast<HWND>(m.WParam) == FHandle) {
    TCursor cur = ScreenCursor;
    if (cur == crDefault) {
      POINT p;
      GetCursorPos(&p);
      ::ScreenToClient(FHandle, &p);
      TControl* c = ControlAtPos(Point(p.x, p.y));
      cur = c && c->Cursor() != crDefault ? c->Cursor() : FCursor;
    }
    if (cur != crDefault) {
      ::SetCursor(CursorHandle(cur));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

bool TWinControl::ForwardMouse(TMessage& m) {
  TControl* target = gCaptureControl && gCaptureControl->Parent() == this ? gCaptureControl : nullptr;
  if (!target) target = ControlAtPos(Point(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
  if (!target) return false;
  bool down = m.Msg == WM_LBUTTONDOWN || m.Msg == WM_RBUTTONDOWN || m.Msg == WM_MBUTTONDOWN ||
              m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
  bool up = m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP || m.Msg == WM_MBUTTONUP;
  if (down && (target->ControlStyle & csCaptureMouse)) {
    gCaptureControl = target;
    SetCapture(FHandle);
  }
  int x = GET_X_LPARAM(m.LParam) - target->Left(), y = GET_Y_LPARAM(m.LParam) - target->Top();
  // Coordinates become relative to the child, and may be negative during capture: with the child
  // at Left 40, a mouse at x = 30 gives -10, which MAKELPARAM stores as 0xFFF6 and GET_X_LPARAM
  // reads back as -10.
  TMessage fm{m.Msg, m.WParam, static_cast<intptr_t>(MAKELPARAM(x, y)), 0};
  target->WndProc(fm);
  // A button-up message lists the buttons still held, so with left and right down, releasing one
  // keeps the capture. The target is only compared here, since its handler may have deleted it;
  // RemoveControl has then cleared gCaptureControl.
  if (up && gCaptureControl == target && !(m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
    gCaptureControl = nullptr;
    if (GetCapture() == FHandle) ReleaseCapture();
  }
  return true;
}

// True means the key is used up and the native control does not see it. Handlers get the key by
// reference and use it up by setting it to 0, while a changed key is written back to WParam for
// the native control. The top-level control looks first, unless it is this control itself.
// DialogKey comes last and on key-down only, so a control can keep a key for itself in KeyDown.
bool TWinControl::KeyMessage(TMessage& m) {
  TWinControl* top = TopLevelControl();
  if (m.Msg == WM_CHAR) {
    char ch = static_cast<char>(m.WParam);
    // Converted through uint8_t so that a character above 127 is not sign-extended: 0xE9 stays
    // 0x00E9 rather than becoming 0xFFE9.
    uint16_t k = static_cast<uint8_t>(ch);
    if (top != this && top->PreviewKey(WM_CHAR, k, 0)) return true;
    ch = static_cast<char>(k);
    if (!ch) return true;
    KeyPress(ch);
    if (!ch) return true;
    m.WParam = static_cast<uint8_t>(ch);
    return false;
  }
  uint16_t key = static_cast<uint16_t>(m.WParam);
  TShiftState shift = KeyboardShiftState();
  bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
  if (top != this && top->PreviewKey(m.Msg, key, shift)) return true;
  if (!key) return true;
  if (down) KeyDown(key, shift);
  else KeyUp(key, shift);
  if (!key) return true;
  if (down && top->DialogKey(key, shift, this)) return true;
  m.WParam = key;
  return false;
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// TWinControl: painting ----------------------------------------------------

void TWinControl::WMPaint(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (dc) {
    PaintHandler(dc);
    return;
  }
  bool hasGraphic = std::any_of(FControls.begin(), FControls.end(),
                                [](TControl* c) { return !dynamic_cast<TWinControl*>(c); });
  // A native control without windowless children paints itself, with its own BeginPaint. This is
  // decided before the BeginPaint below, which would empty the update region and leave it nothing
  // to paint.
  if (!(ControlState & csCustomPaint) && !hasGraphic) {
    DefaultHandler(m);
    return;
  }
  PAINTSTRUCT ps;
  HDC pdc = BeginPaint(FHandle, &ps);
  if (DoubleBuffered) {
    RECT r;
    GetClientRect(FHandle, &r);
    HDC mem = CreateCompatibleDC(pdc);
    HBITMAP bmp = CreateCompatibleBitmap(pdc, r.right, r.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    try {
      // The erase that BeginPaint may have caused went to the window, not to this new bitmap, so
      // the background is drawn again here.
      Perform(WM_ERASEBKGND, reinterpret_cast<uintptr_t>(mem), 0);
      PaintHandler(mem);
      BitBlt(pdc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
    } catch (...) {
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
      EndPaint(FHandle, &ps);
      throw;
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
  } else {
    try {
      PaintHandler(pdc);
    } catch (...) {
      EndPaint(FHandle, &ps);
      throw;
    }
  }
  EndPaint(FHandle, &ps);
}

void TWinControl::PaintHandler(HDC DC) {
  int save = SaveDC(DC);
  try {
    PaintWindow(DC);
  } catch (...) {
    RestoreDC(DC, save);
    throw;
  }
  // Restored before PaintControls, so that a font, clip or origin set by PaintWindow does not
  // affect the graphic children.
  RestoreDC(DC, save);
  PaintControls(DC);
}

void TWinControl::PaintWindow(HDC DC) {
  // Goes to DefaultHandler directly: Perform would reach WMPaint again, which sees a DC and calls
  // PaintHandler and this method without end.
  TMessage m{WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintControls(HDC DC) {
  for (TControl* c : FControls) {
    auto* g = dynamic_cast<TGraphicControl*>(c);
    if (!g || !g->Visible()) continue;
    int save = SaveDC(DC);
    // Moves the DC's origin rather than setting it, so a caller's own
    // origin (a renderer's offset into a bitmap) is kept.
    OffsetWindowOrgEx(DC, -g->Left(), -g->Top(), nullptr);
    // Clip coordinates are logical, so this has to follow the origin move for (0, 0) to be the
    // control's corner.
    IntersectClipRect(DC, 0, 0, g->Width(), g->Height());
    try {
      g->PaintInto(DC);
    } catch (...) {
      RestoreDC(DC, save);
      throw;
    }
    RestoreDC(DC, save);
  }
}

// TCustomControl, TGraphicControl -------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(new TControlCanvas(this)) {
  // Makes WMPaint use PaintHandler, and so Paint, even when there are no windowless children.
  ControlState |= csCustomPaint;
}

TCustomControl::~TCustomControl() {
  // Has to come before the canvas is deleted, because DestroyWnd uses it, and in this destructor
  // the virtual call still reaches this class's version. The call in ~TWinControl then finds no
  // handle and returns.
  DestroyHandle();
  delete FCanvas;
}

TCanvas* TCustomControl::Canvas() { return FCanvas; }

void TCustomControl::DestroyWnd() { FCanvas->FreeHandle(); }

void TCustomControl::PaintWindow(HDC DC) {
  FCanvas->PaintWith(DC, [this] { Paint(); });
}

void TGraphicControl::PaintInto(HDC DC) {
  FCanvas.Lock();
  FCanvas.SetHandle(DC);
  try {
    Paint();
  } catch (...) {
    // Reset when Paint throws as well, so that the canvas is not left holding a DC the parent has
    // finished with.
    FCanvas.SetHandle(nullptr);
    FCanvas.Unlock();
    throw;
  }
  FCanvas.SetHandle(nullptr);
  FCanvas.Unlock();
}

}  // namespace vcl
