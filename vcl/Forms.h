// Forms, the application object and the screen.
#pragma once
#include <functional>
#include <string>

#include "Controls.h"

namespace vcl {

class TCustomForm;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderIcons = unsigned;
enum : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
             mrAll = 8 };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

class TScrollingWinControl : public TWinControl {
  VCL_DECLARE_CLASS(TScrollingWinControl)
 public:
  using TWinControl::TWinControl;
};

// A top-level window (or, through CreateParams, a child of a foreign
// window). Forms are built in code: a derived form's constructor creates its
// controls and ends with DoCreate(), which fires OnCreate once; a derived
// destructor whose OnDestroy needs the derived members calls DoDestroy()
// first.
class TCustomForm : public TScrollingWinControl {
  VCL_DECLARE_CLASS(TCustomForm)
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  void Dispatch(TMessage& Message) override;

  TFormBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TFormStyle FormStyle = fsNormal;
  TPosition Position = poDesigned;
  bool KeyPreview = false;
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState v);

  TCanvas* Canvas();
  // The control that gets the focus when the form is activated.
  TWinControl* ActiveControl = nullptr;

  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;
  void SetVisible(bool v) override;

  void Show();
  void Hide() { SetVisible(false); }
  // Asks OnCloseQuery, then OnClose decides: hide (the default), free,
  // minimise or nothing; closing the main form ends the application.
  void Close();
  // Frees the form once the messages now queued have been handled.
  void Release();
  bool CloseQuery();
  // Shows the form and runs a message loop until ModalResult is set (and the
  // close is allowed), the application terminates or the window is destroyed
  // by someone else (then the answer is mrCancel).
  TModalResult ShowModal();
  TModalResult ModalResult = mrNone;
  bool Modal() const { return FModal; }

  void DoCreate();
  void DoDestroy();
  // Activation state as WM_ACTIVATE reported it last.
  bool Active() const { return FActive; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TCanResizeEvent OnCanResize;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWndDone() override;
  void DestroyWnd() override;
  void PaintWindow(HDC DC) override;
  virtual void Paint();
  bool PreviewKey(unsigned Msg, uint16_t& Key, TShiftState Shift) override;
  bool DialogKey(uint16_t Key, TShiftState Shift, TWinControl* From) override;
  void DoClose(TCloseAction& Action);

 private:
  void FocusFirstControl();
  void ApplyPosition();
  TControlCanvas* FCanvas;
  TWindowState FWindowState = wsNormal;
  bool FCreated = false;
  bool FDestroyed = false;
  bool FModal = false;
  bool FActive = false;
  bool FShownOnce = false;
};

class TForm : public TCustomForm {
  VCL_DECLARE_CLASS(TForm)
 public:
  using TCustomForm::TCustomForm;
};

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

class TApplication : public TComponent {
  VCL_DECLARE_CLASS(TApplication)
 public:
  TApplication();
  ~TApplication() override;

  // The hidden application window (a tool window, no taskbar button); forms
  // are owned by it.
  HWND Handle();
  void Initialize();
  // Creates a form owned by the application; the first becomes MainForm.
  template <class T, class... A>
  T* CreateForm(A&&... args) {
    T* f = new T(this, std::forward<A>(args)...);
    if (!FMainForm) FMainForm = f;
    f->DoCreate();
    return f;
  }
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* f) { FMainForm = f; }
  bool ShowMainForm = true;
  // Shows the main form (unless ShowMainForm is off) and handles messages
  // until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles every message waiting now.
  void ProcessMessages();
  // Handles one message, or waits for one when none is waiting.
  void HandleMessage();
  std::string Title() const { return FTitle; }
  void SetTitle(const std::string& t);
  std::string HelpFile;
  bool HelpContext(int32_t Context);

  // Reports the exception being handled (call inside a catch block): to
  // OnException when set, else in a message box. EAbort stays silent.
  void HandleException(TObject* Sender);
  void ShowException(const Exception& E);
  TExceptionEvent OnException;

 private:
  bool ProcessMessage(MSG& msg);
  void Idle();
  HWND FHandle = nullptr;
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  std::string FTitle;
  friend class TCustomForm;
};

class TScreen : public TComponent {
  VCL_DECLARE_CLASS(TScreen)
 public:
  int Width() const;
  int Height() const;
  TCursor Cursor() const { return ScreenCursor; }
  void SetCursor(TCursor c);
  HCURSOR Cursors(TCursor c) const { return CursorHandle(c); }
  // The control with the keyboard focus, if it is one of ours.
  TWinControl* ActiveControl() const;
  TCustomForm* ActiveForm() const;
};

extern TApplication* Application;
extern TScreen* Screen;

// The form a control sits on, or nil.
TCustomForm* GetParentForm(TControl* Control);

}  // namespace vcl
