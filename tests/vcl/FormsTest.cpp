/*
 * Runs forms as a user would meet them: modal dialogs that end in various ways, the order of form
 * events, errors raised in handlers, and the window styles and positions that properties lead to.
 * ShowModal blocks, so the modal tests prepare their input beforehand, mostly by posting messages
 * from OnShow that wait in the queue until the modal loop fetches them. The dialog fixture creates
 * a fresh form for each use and frees it at the end. Application and Screen are shared by the
 * tests, so handlers and cursors set there are put back.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/MessagePump.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

// A dialog with OK and Cancel buttons; OnShow runs the test's script, which
// acts through posted messages as a user would.
struct Dialog {
  // Must stay the first member: the others are initialised in order of declaration and take Form
  // as their owner.
  TForm* Form = new TForm(nullptr);
  TBitBtn* Ok = new TBitBtn(Form);
  TBitBtn* Cancel = new TBitBtn(Form);
  TCheckBox* Box = new TCheckBox(Form);
  Dialog() {
    Form->BorderStyle = bsDialog;
    Form->SetBounds(100, 100, 300, 200);
    Ok->SetKind(bkOK);
    Ok->SetBounds(20, 120, 75, 25);
    Ok->SetParent(Form);
    Cancel->SetKind(bkCancel);
    Cancel->SetBounds(120, 120, 75, 25);
    Cancel->SetParent(Form);
    Box->SetBounds(20, 20, 100, 17);
    Box->SetParent(Form);
  }
  // The form owns the buttons and the check box, so deleting it frees them too.
  ~Dialog() { delete Form; }
};

void PostKey(HWND wnd, WPARAM key) {
  PostMessageA(wnd, WM_KEYDOWN, key, 1);
  // The high bits mark a key that was down and is now being released; the low part is a repeat
  // count of one.
  PostMessageA(wnd, WM_KEYUP, key, 0xC0000001);
}

// A plain window that is not ours, standing in for the display dialog that
// hosts a preview.
HWND ForeignWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ForeignHost";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "ForeignHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

// A form that lives as a child inside a window the library did not create. It keeps the host's
// handle without owning it.
class TChildForm : public TForm {
 public:
  TChildForm(TComponent* owner, HWND parent) : TForm(owner), FHost(parent) {}

 protected:
  void CreateParams(TCreateParams& p) override {
    // The base class fills in the parameters first, then the style is assigned, not added to, so
    // that no top-level style bits remain beside WS_CHILD.
    TForm::CreateParams(p);
    p.Style = WS_CHILD | WS_VISIBLE;
    p.WndParent = FHost;
    p.X = p.Y = 0;
    p.Width = 160;
    p.Height = 120;
  }
  HWND FHost;
};

}  // namespace

TEST(FormsTest, ShowModalAnswersTheButtonsModalResult) {
  struct {
    const char* how;
    std::function<void(Dialog&)> act;
    TModalResult expected;
  } cases[] = {
      {"click OK", [](Dialog& d) { PostMessageA(d.Ok->Handle(), BM_CLICK, 0, 0); }, mrOk},
      {"click Cancel", [](Dialog& d) { PostMessageA(d.Cancel->Handle(), BM_CLICK, 0, 0); }, mrCancel},
      {"Enter on the check box", [](Dialog& d) { PostKey(d.Box->Handle(), VK_RETURN); }, mrOk},
      {"Escape", [](Dialog& d) { PostKey(d.Box->Handle(), VK_ESCAPE); }, mrCancel},
      {"Enter on focused Cancel", [](Dialog& d) { PostKey(d.Cancel->Handle(), VK_RETURN); }, mrCancel},
      {"close box", [](Dialog& d) { PostMessageA(d.Form->Handle(), WM_CLOSE, 0, 0); }, mrCancel},
  };
  // A new dialog for each case, so no result or focus carries over from the one before.
  for (auto& c : cases) {
    Dialog d;
    d.Form->OnShow = [&](TObject*) { c.act(d); };
    EXPECT_EQ(d.Form->ShowModal(), c.expected) << c.how;
    EXPECT_FALSE(d.Form->Visible()) << c.how;
    EXPECT_FALSE(IsWindowVisible(d.Form->Handle())) << c.how;
  }
}

TEST(FormsTest, CloseQueryAndOnCloseDecideTheModalEnd) {
  Dialog d;
  int asked = 0;
  // The first question answers 1 >= 2, which is false and refuses the close; the second answers
  // true.
  d.Form->OnCloseQuery = [&](TObject*, bool& can) { can = ++asked >= 2; };
  // The go-to dialog's rule: anything but OK becomes Cancel.
  d.Form->OnClose = [&](TObject* s, TCloseAction&) {
    if (d.Form->ModalResult != mrOk) d.Form->ModalResult = mrCancel;
  };
  int attempts = 0;
  d.Form->OnShow = [&](TObject*) { PostMessageA(d.Form->Handle(), WM_APP, 0, 0); };
  d.Form->SetMessageHandler(WM_APP, [&](TMessage&) {
    // The first close is refused and the loop goes on; the second ends it.
    d.Form->ModalResult = ++attempts == 1 ? mrRetry : mrAbort;
    // Posts a second attempt, which can only be handled if the modal loop is still running after
    // the refusal.
    if (attempts == 1) PostMessageA(d.Form->Handle(), WM_APP, 0, 0);
  });
  // The second attempt sets mrAbort and OnClose turns it into mrCancel, so ShowModal must read the
  // result after OnClose has run.
  EXPECT_EQ(d.Form->ShowModal(), mrCancel);
  EXPECT_EQ(asked, 2);
}

TEST(FormsTest, ModalLoopEndsWhenTheWindowIsDestroyedFromOutside) {
  // A child of a foreign window whose owner destroys it.
  HWND host = ForeignWindow();
  ASSERT_TRUE(host);
  auto* form = new TChildForm(nullptr, host);
  auto* timer = new TTimer(form);
  int ticks = 0;
  timer->SetInterval(20);
  timer->OnTimer = [&](TObject*) {
    // Destroying the host makes Windows destroy the form's window with it, without any close
    // request to the form.
    if (++ticks == 3) DestroyWindow(host);
  };
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // The loop must end on the tick that destroyed the window and not run on for another.
  EXPECT_EQ(ticks, 3);
  // Only the window is gone; the form object is still alive and has to be deleted.
  EXPECT_FALSE(form->HandleAllocated());
  delete form;

  // A top-level form whose window someone destroys directly.
  Dialog d;
  d.Form->OnShow = [&](TObject*) { PostMessageA(d.Ok->Handle(), WM_APP, 0, 0); };
  // The handler belongs to a button on the form, so its own window disappears while its message is
  // still being handled.
  d.Ok->SetMessageHandler(WM_APP, [&](TMessage&) { DestroyWindow(d.Form->WindowHandle()); });
  EXPECT_EQ(d.Form->ShowModal(), mrCancel);
  EXPECT_FALSE(d.Form->HandleAllocated());
}

TEST(FormsTest, ModalFormDisablesTheOtherWindowsMeanwhile) {
  TForm other(nullptr);
  other.BorderStyle = bsNone;
  other.SetBounds(0, 0, 50, 50);
  other.Show();
  Dialog d;
  // Starts as true so that the test fails if OnClose never runs to read the state.
  bool enabledDuring = true;
  d.Form->OnShow = [&](TObject*) { PostMessageA(d.Ok->Handle(), BM_CLICK, 0, 0); };
  // OnClose runs while the form is still modal, the last chance to see the other window disabled.
  d.Form->OnClose = [&](TObject*, TCloseAction&) { enabledDuring = IsWindowEnabled(other.Handle()); };
  EXPECT_EQ(d.Form->ShowModal(), mrOk);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(IsWindowEnabled(other.Handle()));
}

TEST(FormsTest, FormEventsAndKeyPreview) {
  Dialog d;
  std::vector<std::string> log;
  d.Form->KeyPreview = true;
  d.Form->OnCreate = [&](TObject*) { log.push_back("create"); };
  d.Form->DoCreate();
  // A second call must not fire the event again; the log expects a single "create".
  d.Form->DoCreate();  // once only
  d.Form->OnShow = [&](TObject*) { log.push_back("show"); };
  d.Form->OnActivate = [&](TObject*) { log.push_back("activate"); };
  d.Form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
    log.push_back("form key " + IntToStr(key));
    if (key == 'A') key = 0;  // swallowed before the control sees it
  };
  d.Box->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { log.push_back("box key " + IntToStr(key)); };
  d.Form->OnClose = [&](TObject*, TCloseAction& a) {
    log.push_back("close");
    a = caHide;
  };
  d.Form->OnHide = [&](TObject*) { log.push_back("hide"); };
  d.Form->Show();
  // Activation may arrive only through messages, so it has to be in the log before the keys are
  // posted.
  ASSERT_TRUE(PumpUntil([&] { return d.Form->Active(); }));
  PostKey(d.Box->Handle(), 'A');
  PostKey(d.Box->Handle(), 'B');
  // Waits a fixed time instead of for a condition, because part of what is checked is that nothing
  // happens: 'A', key 65, must not reach the box.
  PumpFor(100);
  d.Form->Close();
  EXPECT_EQ(log, (std::vector<std::string>{"create", "show", "activate", "form key 65", "form key 66", "box key 66",
                                            "close", "hide"}));
  EXPECT_FALSE(d.Form->Visible());
}

TEST(FormsTest, CloseWithCaFreeReleasesTheForm) {
  bool destroyed = false;
  // Never deleted here, since closing with caFree makes the form free itself.
  auto* form = new TForm(nullptr);
  form->OnCreate = [](TObject*) {};
  form->DoCreate();
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  form->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  form->Show();
  form->Close();
  EXPECT_FALSE(destroyed);  // not inside its own call
  // The release waits for the message loop, so that Close can return to a live object.
  EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
}

TEST(FormsTest, ExceptionsInHandlersReachTheApplication) {
  std::vector<std::string> reported;
  // Application outlives this test while the lambda refers to a local vector, so the handler has
  // to be cleared again below.
  Application->OnException = [&](TObject*, const Exception& e) { reported.push_back(e.Message); };
  Dialog d;
  // Without a result the OK click cannot end the dialog, which leaves the loop running for the
  // second click.
  d.Ok->ModalResult = mrNone;
  d.Ok->OnClick = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
  d.Form->OnShow = [&](TObject*) {
    PostMessageA(d.Ok->Handle(), BM_CLICK, 0, 0);
    PostMessageA(d.Cancel->Handle(), BM_CLICK, 0, 0);
  };
  d.Cancel->OnClick = [](TObject*) { Abort(); };  // silent
  // The loop survives the first and the second still ends it: the button set
  // its result before its handler raised.
  EXPECT_EQ(d.Form->ShowModal(), mrCancel);
  Application->OnException = nullptr;
  // Exactly one entry: the Abort from the Cancel button ends its handler without being reported.
  EXPECT_EQ(reported, std::vector<std::string>{"'x' is not a valid integer value"});
}

TEST(FormsTest, ApplicationWindowAndScreen) {
  HWND app = Application->Handle();
  EXPECT_TRUE(GetWindowLongA(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(GetWindowLongA(app, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_FALSE(IsWindowVisible(app));
  Application->SetTitle("Quorvelanthimbra");
  char text[64];
  GetWindowTextA(app, text, sizeof text);
  EXPECT_STREQ(text, "Quorvelanthimbra");
  TForm form(nullptr);
  // Set before the handle is first asked for, so the window is created as topmost.
  form.FormStyle = fsStayOnTop;
  EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), app);
  EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);

  EXPECT_EQ(Screen->Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(Screen->Height(), GetSystemMetrics(SM_CYSCREEN));
  // A null handle is how Windows shows no cursor at all, so it is the proper answer for crNone and
  // not a failure.
  EXPECT_EQ(Screen->Cursors(crNone), nullptr);
  EXPECT_NE(Screen->Cursors(crArrow), nullptr);
  Screen->SetCursor(crNone);
  EXPECT_EQ(Screen->Cursor(), crNone);
  // Screen is shared, so the default cursor is restored for later tests.
  Screen->SetCursor(crDefault);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST(FormsTest, BorderStylesAndPlacement) {
  struct {
    TFormBorderStyle border;
    TBorderIcons icons;
    DWORD want, refuse;
  } cases[] = {
      {bsNone, biSystemMenu, WS_POPUP, WS_CAPTION | WS_SYSMENU},
      {bsDialog, 0, WS_POPUP | WS_CAPTION, WS_SYSMENU | WS_THICKFRAME},
      {bsSingle, biSystemMenu, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX},
      {bsSizeable, biSystemMenu | biMaximize, WS_THICKFRAME | WS_MAXIMIZEBOX, WS_MINIMIZEBOX},
  };
  for (auto& c : cases) {
    TForm f(nullptr);
    f.BorderStyle = c.border;
    f.BorderIcons = c.icons;
    // The client size is set before the window exists and must still hold once it has been created
    // with its border and caption.
    f.SetClientWidth(248);
    f.SetClientHeight(161);
    DWORD style = GetWindowLongA(f.Handle(), GWL_STYLE);
    // The caption style consists of several bits, so comparing with the full mask demands them
    // all; the next check fails on a single refused bit.
    EXPECT_EQ(style & c.want, c.want) << c.border;
    EXPECT_EQ(style & c.refuse, 0u) << c.border;
    EXPECT_EQ(f.ClientWidth(), 248) << c.border;
    EXPECT_EQ(f.ClientHeight(), 161) << c.border;
  }
  TForm centred(nullptr);
  centred.SetBounds(0, 0, 200, 100);
  centred.Position = poScreenCenter;
  centred.Show();
  // Half of what the form leaves free: on a screen 1920 wide, (1920 - 200) / 2 puts it at 860.
  EXPECT_EQ(centred.Left(), (Screen->Width() - 200) / 2);
  EXPECT_EQ(centred.Top(), (Screen->Height() - 100) / 2);
  TForm full(nullptr);
  full.BorderStyle = bsNone;
  full.SetWindowState(wsMaximized);
  full.Show();
  EXPECT_TRUE(IsZoomed(full.Handle()));
}
