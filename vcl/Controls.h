// Controls: the base of everything on screen. A TWinControl is a real window
// whose messages go through the virtual WndProc; a TGraphicControl has no
// window and is painted by its parent, also into a DC the parent is handed.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"

namespace vcl {

// Messages of the component library, below $C000 like the platform's own so
// the class information can record handlers for them. Notifications a native
// control sends its parent are reflected back to it as CN_ messages.
enum : unsigned {
  CM_BASE = 0xB000,
  CM_RELEASE = CM_BASE + 33,
  CN_BASE = 0xBC00,
  CN_COMMAND = CN_BASE + WM_COMMAND,
  CN_DRAWITEM = CN_BASE + WM_DRAWITEM,
  CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM,
  CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN,
  CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX,
  CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC,
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
enum : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Cursors by number as the platform's component libraries number them;
// crNone is no cursor at all.
using TCursor = int16_t;
enum : TCursor {
  crDefault = 0,
  crNone = -1,
  crArrow = -2,
  crCross = -3,
  crIBeam = -4,
  crSizeNESW = -6,
  crSizeNS = -7,
  crSizeNWSE = -8,
  crSizeWE = -9,
  crUpArrow = -10,
  crHourGlass = -11,
  crNo = -18,
  crAppStart = -19,
  crHelp = -20,
  crHandPoint = -21,
  crSizeAll = -22,
};
// The system cursor for a cursor number (null for crNone and unknown ones).
HCURSOR CursorHandle(TCursor Cursor);
// The screen's cursor override (Screen->Cursor): when not crDefault every
// control of the program shows it.
extern TCursor ScreenCursor;

using TControlState = unsigned;
enum : unsigned {
  csLButtonDown = 0x1,
  csClicked = 0x2,
  csPalette = 0x4,
  csAlignmentNeeded = 0x10,
  csFocusing = 0x20,
  csCreating = 0x40,
  // Painting into a copy (a foreign DC) rather than onto the screen.
  csPaintCopy = 0x80,
  csCustomPaint = 0x100,
  csDestroyingHandle = 0x200,
};

using TControlStyle = unsigned;
enum : unsigned {
  csAcceptsControls = 0x1,
  csCaptureMouse = 0x2,
  csClickEvents = 0x8,
  csOpaque = 0x40,
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
using TBevelEdges = unsigned;
enum : unsigned { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };

struct TCreateParams {
  std::string Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSA WindowClass{};
  std::string WinClassName;
};

class TWinControl;

// A canvas bound to a control: outside painting it draws through a DC of
// the control's window, fetched when first needed and given back by
// FreeHandle (the message loop does that when it runs idle).
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TWinControl* Control) : FControl(Control) {}
  ~TControlCanvas() override;
  void FreeHandle();
  // Paints with a given DC for the time of one paint call.
  void BeginPaintDC(HDC DC);
  void EndPaintDC();
  // Runs Paint with the canvas locked and drawing on DC.
  void PaintWith(HDC DC, const std::function<void()>& Paint);
  // Gives back the DCs of every control canvas.
  static void FreeDeviceContexts();

 protected:
  void CreateHandle() override;

 private:
  TWinControl* FControl;
  HDC FOwnDC = nullptr;
  HWND FOwnWnd = nullptr;
  std::vector<HDC> FSaved;
};

class TControl : public TComponent {
  VCL_DECLARE_CLASS(TControl)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }

  // Client area in the control's own coordinates, origin (0, 0).
  virtual TRect ClientRect() const;
  int ClientWidth() const { return ClientRect().Right; }
  int ClientHeight() const { return ClientRect().Bottom; }
  virtual void SetClientWidth(int v);
  virtual void SetClientHeight(int v);
  // Screen position of the client area's (0, 0).
  virtual TPoint ClientOrigin() const;
  TPoint ScreenToClient(const TPoint& p) const;
  TPoint ClientToScreen(const TPoint& p) const;

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool v);
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor v);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v) { FCursor = v; }
  const std::string& Caption() const { return FCaption; }
  virtual void SetCaption(const std::string& v);
  TFont* Font() { return &FFont; }
  // Takes the font from the parent; changing Font() directly clears it.
  bool ParentFont = true;
  virtual void FontChanged();

  // Help topic of the control; renderers also park temporary marks here.
  int32_t HelpContext = 0;
  TControlState ControlState = 0;
  TControlStyle ControlStyle = csCaptureMouse | csClickEvents;

  virtual void Invalidate();
  virtual void Update();
  void Repaint();
  void Refresh() { Repaint(); }
  // The palette the control draws with, if any.
  virtual HPALETTE GetPalette() { return nullptr; }

  // Sends a message straight to the control's WndProc.
  intptr_t Perform(unsigned Msg, uintptr_t WParam, intptr_t LParam);
  virtual void WndProc(TMessage& Message);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnResize;

 protected:
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void Resize();
  // The visible part changed: the control needs repainting.
  void InvalidateParentArea(const TRect& r);

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clBtnFace;
  TCursor FCursor = crDefault;
  std::string FCaption;
  TFont FFont;

 private:
  friend class TWinControl;
  void MouseMessage(TMessage& m);
};

class TWinControl : public TControl {
  VCL_DECLARE_CLASS(TWinControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window, created (with its parents) when first asked for.
  HWND Handle();
  HWND WindowHandle() const { return FHandle; }
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded() { Handle(); }
  void DestroyHandle();
  // Destroys and creates the window again, for style changes.
  void RecreateWnd();

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int i) const { return FControls.at(static_cast<size_t>(i)); }
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  // The topmost visible child without a window under the client point p.
  TControl* ControlAtPos(const TPoint& p) const;

  bool Focused() const;
  virtual bool CanFocus() const;
  virtual void SetFocus();
  bool TabStop = false;

  // The background brush: the control's Color.
  TBrush* Brush() { return &FBrush; }
  // A GDI brush of Brush()->Color, owned by the control.
  HBRUSH BrushHandle();
  void SetColor(TColor v) override;
  bool DoubleBuffered = false;
  int BorderWidth = 0;
  TBevelKind BevelKind = bkNone;
  TBevelCut BevelInner = bvRaised;
  TBevelCut BevelOuter = bvLowered;
  TBevelEdges BevelEdges = beLeft | beTop | beRight | beBottom;
  int BevelWidth = 1;
  bool Ctl3D = true;

  // Nothing here aligns children; the counter lets callers hold a parent
  // still the way they would with an aligning library.
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  void Realign() { ControlState &= ~csAlignmentNeeded; }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetVisible(bool v) override;
  void SetEnabled(bool v) override;
  void SetCaption(const std::string& v) override;
  void FontChanged() override;
  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  void Invalidate() override;
  void Update() override;
  // Paints the control and its children into DC with its top-left at (X, Y).
  void PaintTo(HDC DC, int X, int Y);

  // A handler for one message number on this object; it replaces the
  // class's own handling, which it can still run with Dispatch.
  void SetMessageHandler(unsigned Msg, TWndMethod Handler);
  // The class's handling of a message, without the per-object handlers.
  virtual void Dispatch(TMessage& Message);
  void WndProc(TMessage& Message) override;
  // What the window class underneath does with a message.
  void DefaultHandler(TMessage& Message);

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // The control whose window this is, if the window belongs to one.
  static TWinControl* FindControl(HWND Wnd);

 protected:
  virtual void CreateParams(TCreateParams& Params);
  // Makes Params a window of the native class ControlClassName
  // ("BUTTON", "LISTBOX", ...) under the control's own class name.
  void CreateSubClass(TCreateParams& Params, const char* ControlClassName);
  virtual void CreateWnd();
  // After the window exists (children made, font set).
  virtual void CreateWndDone() {}
  // Before the window goes.
  virtual void DestroyWnd() {}
  // Paints the window's own content into DC (the native control's, by
  // default); graphic children are painted after it.
  virtual void PaintWindow(HDC DC);
  void PaintControls(HDC DC);
  void PaintHandler(HDC DC);

  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // A form sees keys of its controls first (KeyPreview) and turns Enter,
  // Escape and Tab into button clicks and focus moves; these are its hooks.
  virtual bool PreviewKey(unsigned Msg, uint16_t& Key, TShiftState Shift) { return false; }
  virtual bool DialogKey(uint16_t Key, TShiftState Shift, TWinControl* From) { return false; }

  TWinControl* TopLevelControl();

  HWND FHandle = nullptr;
  WNDPROC FDefWndProc = nullptr;
  std::vector<TControl*> FControls;
  TBrush FBrush;
  int FAlignLevel = 0;
  HBRUSH FBrushHandle = nullptr;
  TColor FBrushHandleColor = clNone;
  HFONT FFontHandle = nullptr;

 private:
  friend LRESULT CALLBACK ControlWndProc(HWND, UINT, WPARAM, LPARAM);
  void WMPaint(TMessage& m);
  bool KeyMessage(TMessage& m);
  bool ForwardMouse(TMessage& m);
  void SetCursorMessage(TMessage& m);
  void ReflectToChild(TMessage& m);
  void WindowPosChanged();
  std::map<unsigned, TWndMethod> FHandlers;
};

// A window that paints itself on its canvas.
class TCustomControl : public TWinControl {
  VCL_DECLARE_CLASS(TCustomControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas();

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;
  void DestroyWnd() override;
  TControlCanvas* FCanvas;
};

// A control without a window, painted by its parent.
class TGraphicControl : public TControl {
  VCL_DECLARE_CLASS(TGraphicControl)
 public:
  explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
  // Valid while the control paints.
  TCanvas* Canvas() { return &FCanvas; }
  // Paints into DC, whose origin the parent has put at the control's
  // top-left.
  void PaintInto(HDC DC);

 protected:
  virtual void Paint() {}
  TCanvas FCanvas;
};

// Shift state from the mouse message key flags / the keyboard now.
TShiftState KeysToShiftState(uintptr_t Keys);
TShiftState KeyboardShiftState();

}  // namespace vcl
