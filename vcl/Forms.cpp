/*
 * Runs the program's windows: forms, the application object with its message loop, and the screen.
 * Application->Run shows the main form and pumps messages until WM_QUIT sets FTerminated;
 * ShowModal runs a nested loop over the same HandleMessage until ModalResult is set. Window
 * messages reach a form through Dispatch, which turns some of them into closing, activation,
 * resizing and deletion. Exceptions that reach the message loop go to
 * TApplication::HandleException. Application must exist before a form is closed, destroyed or
 * given its window, since those steps use it.
 */
#include "Forms.h"

#include <commctrl.h>

#include <vector>

namespace vcl {

VCL_IMPLEMENT_CLASS(TScrollingWinControl, TWinControl)
VCL_IMPLEMENT_CLASS(TCustomForm, TScrollingWinControl, WM_CLOSE, WM_ACTIVATE, WM_WINDOWPOSCHANGING, WM_DESTROY,
                    CM_RELEASE)
VCL_IMPLEMENT_CLASS(TForm, TCustomForm)
VCL_IMPLEMENT_CLASS(TApplication, TComponent)
VCL_IMPLEMENT_CLASS(TScreen, TComponent)

// Made before anything else of the program runs; the application window
// itself is made when first needed.
TApplication* Application = new TApplication;
TScreen* Screen = new TScreen;

enum : unsigned { CM_DIALOGKEY = CM_BASE + 5 };

// Climbs to the topmost parent and tests only that one, so a form placed inside another form
// yields the outer one, and a control whose top parent isn't a form yields null.
TCustomForm* GetParentForm(TControl* Control) {
  TControl* c = Control;
  while (c && c->Parent()) c = c->Parent();
  return dynamic_cast<TCustomForm*>(c);
}

// TCustomForm ---------------------------------------------------------------

static void FrameStyle(TFormBorderStyle border, TBorderIcons icons, TFormStyle formStyle, DWORD& style, DWORD& ex) {
  switch (border) {
    case bsNone:
      style |= WS_POPUP;
      break;
    case bsSingle:
    case bsToolWindow:
      style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION;
      ex |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  if (border == bsToolWindow || border == bsSizeToolWin) ex |= WS_EX_TOOLWINDOW;
  if (border != bsNone && (icons & biSystemMenu)) {
    style |= WS_SYSMENU;
    if (border != bsDialog && border != bsToolWindow && border != bsSizeToolWin) {
      if (icons & biMinimize) style |= WS_MINIMIZEBOX;
      if (icons & biMaximize) style |= WS_MAXIMIZEBOX;
    }
  }
  if (formStyle == fsStayOnTop) ex |= WS_EX_TOPMOST;
}

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner), FCanvas(new TControlCanvas(this)) {
  FVisible = false;
  ControlState |= csCustomPaint;
  FWidth = 320;
  FHeight = 240;
}

TCustomForm::~TCustomForm() {
  // OnDestroy runs while the canvas still exists and before the window is destroyed here. The
  // canvas is deleted after the window, because DestroyWnd calls into it.
  DoDestroy();
  if (Application->FMainForm == this) Application->FMainForm = nullptr;
  DestroyHandle();
  delete FCanvas;
  FCanvas = nullptr;
}

void TCustomForm::DoCreate() {
  if (FCreated) return;
  FCreated = true;
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (FCreated && OnDestroy) OnDestroy(this);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TScrollingWinControl::CreateParams(Params);
  Params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
  FrameStyle(BorderStyle, BorderIcons, FormStyle, Params.Style, Params.ExStyle);
  if (!FParent) Params.WndParent = Application->Handle();
  Params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomForm::CreateWndDone() {
  if (FormStyle == fsStayOnTop)
    SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::DestroyWnd() { FCanvas->FreeHandle(); }

TCanvas* TCustomForm::Canvas() { return FCanvas; }

void TCustomForm::SetClientWidth(int v) {
  if (FHandle) {
    // The frame is the difference between the two widths: at 320 outside and 304 inside, asking
    // for 400 sets 416.
    SetWidth(v + Width() - ClientWidth());
    return;
  }
  DWORD style = 0, ex = 0;
  FrameStyle(BorderStyle, BorderIcons, FormStyle, style, ex);
  // Only the width of the result is used, so the height of 100 has no effect on it.
  RECT r{0, 0, v, 100};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  SetWidth(r.right - r.left);
}

void TCustomForm::SetClientHeight(int v) {
  if (FHandle) {
    SetHeight(v + Height() - ClientHeight());
    return;
  }
  DWORD style = 0, ex = 0;
  FrameStyle(BorderStyle, BorderIcons, FormStyle, style, ex);
  RECT r{0, 0, 100, v};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  SetHeight(r.bottom - r.top);
}

void TCustomForm::SetWindowState(TWindowState v) {
  // Kept even while there is no visible window; SetVisible applies it when the form is shown.
  FWindowState = v;
  if (FHandle && FVisible)
    ShowWindow(FHandle, v == wsMaximized ? SW_SHOWMAXIMIZED : v == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TCustomForm::ApplyPosition() {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  switch (Position) {
    case poScreenCenter:
    case poDesktopCenter:
      SetBounds((sw - Width()) / 2, (sh - Height()) / 2, Width(), Height());
      break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* m = Application->MainForm();
      // Without a main form window other than this one, the screen is used. A main form at left
      // 100 and 800 wide puts a 320-wide form at 340.
      if (m && m != this && m->HandleAllocated())
        SetBounds(m->Left() + (m->Width() - Width()) / 2, m->Top() + (m->Height() - Height()) / 2, Width(), Height());
      else
        SetBounds((sw - Width()) / 2, (sh - Height()) / 2, Width(), Height());
      break;
    }
    default:
      break;
  }
}

void TCustomForm::SetVisible(bool v) {
  if (v) {
    if (FVisible && FHandle && IsWindowVisible(FHandle)) return;
    HandleNeeded();
    // The position is applied once, so a form that is hidden and shown again stays where the user
    // left it.
    if (!FShownOnce) {
      FShownOnce = true;
      ApplyPosition();
    }
    if (OnShow) OnShow(this);
    if (!FHandle) return;  // OnShow may have destroyed the window
    FVisible = true;
    ShowWindow(FHandle, FWindowState == wsMaximized   ? SW_SHOWMAXIMIZED
                        : FWindowState == wsMinimized ? SW_SHOWMINIMIZED
                                                      : SW_SHOWNORMAL);
  } else {
    if (!FVisible) return;
    if (OnHide) OnHide(this);
    FVisible = false;
    if (FHandle) ShowWindow(FHandle, SW_HIDE);
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  if (FHandle && !(GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD)) SetForegroundWindow(FHandle);
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
  if (FModal) {
    // A modal form is closed by its loop in ShowModal, which calls CloseQuery and DoClose once it
    // sees the result.
    ModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // Unless the handler chose caNone, closing the main form ends the program whichever action it
  // asked for.
  if (Application->MainForm() == this) Application->Terminate();
  else if (action == caHide) Hide();
  else if (action == caMinimize) SetWindowState(wsMinimized);
  else Release();
}

void TCustomForm::Release() {
  // Deletion is posted so that handlers of this form still on the call stack can return first.
  // Without a window it happens at once, so the caller must not use the form afterwards.
  if (FHandle) PostMessageA(FHandle, CM_RELEASE, 0, 0);
  else delete this;
}

namespace {
struct DisabledWindows {
  HWND Keep;
  std::vector<HWND> List;
};
BOOL CALLBACK DisableOne(HWND wnd, LPARAM lp) {
  auto* d = reinterpret_cast<DisabledWindows*>(lp);
  // Only windows that were enabled are listed, so those an outer modal form had already disabled
  // stay disabled when this one ends.
  if (wnd != d->Keep && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
    EnableWindow(wnd, FALSE);
    d->List.push_back(wnd);
  }
  return TRUE;
}
}  // namespace

TModalResult TCustomForm::ShowModal() {
  if (FVisible || FModal) throw EInvalidOperation("Cannot make a visible window modal");
  if (GetCapture()) SendMessageA(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  HandleNeeded();
  // The other windows of the program take no input meanwhile.
  DisabledWindows disabled{GetAncestor(FHandle, GA_ROOT), {}};
  // Keep is the form's top-level window, so a form embedded in another window leaves that window
  // enabled. The form's handle must exist by now for GetAncestor to find it.
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&disabled));
  FModal = true;
  auto restore = [&] {
    FModal = false;
    for (HWND w : disabled.List)
      if (IsWindow(w)) EnableWindow(w, TRUE);
  };
  TModalResult result;
  try {
    Show();
    // Cleared after Show, so a result left over from an earlier run or set in OnShow doesn't end
    // the loop at once.
    ModalResult = mrNone;
    if (!FHandle) ModalResult = mrCancel;
    while (ModalResult == mrNone) {
      Application->HandleMessage();
      if (!FHandle) {
        // Destroyed from outside (a preview's parent going away).
        ModalResult = mrCancel;
        break;
      }
      if (Application->Terminated()) {
        ModalResult = mrCancel;
      } else if (ModalResult != mrNone) {
        // caNone stands unless CloseQuery agrees. It puts ModalResult back to mrNone, so the loop
        // goes on.
        TCloseAction action = caNone;
        if (CloseQuery()) {
          action = caHide;
          DoClose(action);
        }
        if (action == caNone) ModalResult = mrNone;
        else if (action == caFree) PostMessageA(FHandle, CM_RELEASE, 0, 0);
      }
    }
    result = ModalResult;
    // The other windows are enabled before this one is hidden; otherwise the system could find
    // none of them fit for activation and turn to another program.
    restore();
    if (FHandle) Hide();
    else FVisible = false;
  } catch (...) {
    // Covers Show and the closing handlers; HandleMessage catches what is thrown while it handles
    // a message.
    restore();
    if (FHandle) Hide();
    throw;
  }
  return result;
}

void TCustomForm::FocusFirstControl() {
  if (ActiveControl && ActiveControl->HandleAllocated() && ActiveControl->CanFocus()) {
    ::SetFocus(ActiveControl->WindowHandle());
    return;
  }
  std::vector<TWinControl*> stack{this};
  while (!stack.empty()) {
    TWinControl* w = stack.back();
    stack.pop_back();
    // Pushed in reverse so that the first child is popped first; the search goes depth-first in
    // child order.
    for (int i = w->ControlCount() - 1; i >= 0; --i)
      if (auto* c = dynamic_cast<TWinControl*>(w->Controls(i))) stack.push_back(c);
    if (w != this && w->TabStop && w->HandleAllocated() && w->CanFocus()) {
      ::SetFocus(w->WindowHandle());
      return;
    }
  }
  ::SetFocus(FHandle);
}

// Windowed descendants in creation order.
static void CollectWinControls(TWinControl* w, std::vector<TWinControl*>& out) {
  for (int i = 0; i < w->ControlCount(); ++i)
    if (auto* c = dynamic_cast<TWinControl*>(w->Controls(i))) {
      out.push_back(c);
      CollectWinControls(c, out);
    }
}

// The form's key handlers see the key first and may change it; setting it to 0 makes the result
// true, meaning the key is used up.
bool TCustomForm::PreviewKey(unsigned Msg, uint16_t& Key, TShiftState Shift) {
  if (!KeyPreview) return false;
  if (Msg == WM_CHAR) {
    char ch = static_cast<char>(Key);
    KeyPress(ch);
    // Goes through uint8_t because a signed char of 0xE9 would otherwise widen to 0xFFE9.
    Key = static_cast<uint8_t>(ch);
  } else if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN) {
    KeyDown(Key, Shift);
  } else {
    KeyUp(Key, Shift);
  }
  return Key == 0;
}

bool TCustomForm::DialogKey(uint16_t Key, TShiftState Shift, TWinControl* From) {
  if (Key != VK_RETURN && Key != VK_ESCAPE && Key != VK_TAB) return false;
  std::vector<TWinControl*> all;
  CollectWinControls(this, all);
  if (Key == VK_TAB) {
    std::vector<TWinControl*> stops;
    for (TWinControl* c : all)
      if (c->TabStop && c->HandleAllocated() && c->CanFocus()) stops.push_back(c);
    if (stops.empty()) return false;
    size_t i = 0;
    while (i < stops.size() && stops[i] != From) ++i;
    size_t n = stops.size();
    // With three stops, Tab from index 2 goes to 0 and Shift+Tab from 0 goes to 2. When From isn't
    // among them, the first stop is taken.
    size_t next = i == n ? 0 : (Shift & ssShift) ? (i + n - 1) % n : (i + 1) % n;
    stops[next]->SetFocus();
    return true;
  }
  // The focused control first (a focused button answers Enter), then every
  // control (the default and cancel buttons).
  if (From != this && From->Perform(CM_DIALOGKEY, Key, 1)) return true;
  for (TWinControl* c : all)
    if (c->Perform(CM_DIALOGKEY, Key, 0)) return true;
  return false;
}

void TCustomForm::PaintWindow(HDC DC) {
  FCanvas->PaintWith(DC, [this] { Paint(); });
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_CLOSE:
      Close();
      return;
    case WM_ACTIVATE: {
      bool active = LOWORD(m.WParam) != WA_INACTIVE;
      FActive = active;
      if (active) {
        // A nonzero high word means the window is minimized, so no control is given the focus.
        if (!HIWORD(m.WParam)) FocusFirstControl();
        if (OnActivate) OnActivate(this);
      } else {
        TWinControl* f = FindControl(GetFocus());
        // Remembered so that FocusFirstControl can return to it on the next activation.
        if (f && GetParentForm(f) == this && f != this) ActiveControl = f;
        if (OnDeactivate) OnDeactivate(this);
      }
      return;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(m.LParam);
      // Asked only when the size really changes. The handler may alter w and h; refusing keeps the
      // old size but lets a move through.
      if (OnCanResize && !(wp->flags & SWP_NOSIZE) && (wp->cx != Width() || wp->cy != Height())) {
        int w = wp->cx, h = wp->cy;
        bool resize = true;
        OnCanResize(this, w, h, resize);
        if (resize) {
          wp->cx = w;
          wp->cy = h;
        } else {
          wp->flags |= SWP_NOSIZE;
        }
      }
      DefaultHandler(m);
      return;
    }
    case WM_DESTROY:
      FActive = false;
      DefaultHandler(m);
      return;
    case CM_RELEASE:
      delete this;
      return;
    default:
      TScrollingWinControl::Dispatch(m);
  }
}

// TApplication ----------------------------------------------------------------

static LRESULT CALLBACK AppWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Exceptions must not leave a window procedure, as the system's code lies between it and the
  // message loop.
  try {
    if (msg == WM_CLOSE) {
      if (Application->MainForm()) Application->MainForm()->Close();
      return 0;
    }
  } catch (...) {
    Application->HandleException(Application);
    return 0;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

TApplication::TApplication() : TComponent(nullptr) {
  FTitle = ChangeFileExt(ExtractFileName(ParamStr(0)), "");
  ApplicationHandleException = [](TObject* Sender) { Application->HandleException(Sender); };
}

TApplication::~TApplication() {
  if (FHandle) DestroyWindow(FHandle);
}

HWND TApplication::Handle() {
  if (FHandle) return FHandle;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  if (!GetClassInfoA(inst, "TApplication", &wc)) {
    wc.lpfnWndProc = AppWndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "TApplication";
    RegisterClassA(&wc);
  }
  FHandle = CreateWindowExA(WS_EX_TOOLWINDOW, "TApplication", FTitle.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                            nullptr, nullptr, inst, nullptr);
  if (!FHandle) throw EOutOfResources("Cannot create the application window");
  return FHandle;
}

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  Handle();
}

void TApplication::SetTitle(const std::string& t) {
  FTitle = t;
  if (FHandle) SetWindowTextA(FHandle, t.c_str());
}

bool TApplication::ProcessMessage(MSG& msg) {
  // False only when the queue is empty; WM_QUIT counts as a message and is turned into
  // FTerminated.
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void TApplication::Idle() {
  TControlCanvas::FreeDeviceContexts();
  // Device contexts are given back before the wait. When CheckSynchronize returns true the wait is
  // skipped, so the caller's loop looks at the queue again.
  if (!CheckSynchronize()) WaitMessage();
}

void TApplication::HandleMessage() {
  MSG msg;
  try {
    if (!ProcessMessage(msg)) Idle();
  } catch (...) {
    HandleException(this);
  }
}

void TApplication::ProcessMessages() {
  MSG msg;
  try {
    // Drains the queue without waiting; an exception ends the drain and leaves the remaining
    // messages queued.
    while (ProcessMessage(msg) && !FTerminated) {
    }
    CheckSynchronize();
  } catch (...) {
    HandleException(this);
  }
}

void TApplication::Run() {
  if (FMainForm && ShowMainForm) FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

// Only posts WM_QUIT, so FTerminated stays false until ProcessMessage takes that message out.
void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::HelpContext(int32_t Context) {
  if (HelpFile.empty()) return false;
  return WinHelpA(Handle(), HelpFile.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(Context)) != 0;
}

void TApplication::HandleException(TObject* Sender) {
  try {
    // Rethrows the exception being handled to sort it by type, so this must be called from inside
    // a catch block; with none active the program would end. EAbort is dropped without a message.
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    if (OnException) OnException(Sender, e);
    else ShowException(e);
  } catch (const std::exception& e) {
    Exception x(e.what());
    if (OnException) OnException(Sender, x);
    else ShowException(x);
  } catch (...) {
    Exception x("Unknown exception");
    if (OnException) OnException(Sender, x);
    else ShowException(x);
  }
}

void TApplication::ShowException(const Exception& E) {
  std::string msg = E.Message;
  // "File not found" gains a full stop, while a message that ends with one is left alone.
  if (!msg.empty() && msg.back() > '.') msg += '.';
  MessageBoxA(GetActiveWindow(), msg.c_str(), FTitle.c_str(), MB_OK | MB_ICONSTOP);
}

// TScreen -------------------------------------------------------------------

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

void TScreen::SetCursor(TCursor c) {
  ScreenCursor = c;
  if (c == crDefault) {
    // Lets the window under the mouse choose its own cursor again.
    POINT p;
    GetCursorPos(&p);
    HWND w = WindowFromPoint(p);
    if (w) SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  } else {
    ::SetCursor(CursorHandle(c));
  }
}

TWinControl* TScreen::ActiveControl() const { return TWinControl::FindControl(GetFocus()); }

TCustomForm* TScreen::ActiveForm() const {
  // The cast gives null when the active window belongs to a control that isn't a form.
  return dynamic_cast<TCustomForm*>(TWinControl::FindControl(GetActiveWindow()));
}

}  // namespace vcl
