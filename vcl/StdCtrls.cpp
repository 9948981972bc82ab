/*
 * Wraps the native button and list box classes and paints labels on a canvas. CreateParams chooses
 * window class and styles, CreateWndDone pushes the state held in fields into the new window, and
 * DestroyWnd saves the check mark or selection again, so that it outlives the window. While a
 * window exists it is asked for that state by message. Its notifications arrive in Dispatch as CN_
 * messages and become Click, DblClick or drawing.
 */
#include "StdCtrls.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TLabel, TGraphicControl)
VCL_IMPLEMENT_CLASS(TButtonControl, TWinControl)
VCL_IMPLEMENT_CLASS(TButton, TButtonControl, CN_COMMAND, CM_BASE + 5)
VCL_IMPLEMENT_CLASS(TCheckBox, TButtonControl, CN_COMMAND)
VCL_IMPLEMENT_CLASS(TListBox, TWinControl, CN_COMMAND, CN_DRAWITEM, CN_MEASUREITEM)

enum : unsigned { CM_DIALOGKEY = CM_BASE + 5 };

// TLabel --------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 65;
  FHeight = 17;
}

void TLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (!Transparent) {
    c->Brush.Color = FColor;
    c->Brush.Style = bsSolid;
    c->FillRect(r);
  }
  c->Font.Assign(&FFont);
  HDC dc = c->Handle();
  // Otherwise GDI would fill the box behind the letters with the background colour, even on a
  // transparent label.
  SetBkMode(dc, TRANSPARENT);
  UINT flags = Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  flags |= WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  RECT rr = r;
  // Length -1 makes DrawTextA stop at the terminator. A single & in the caption underlines the
  // next character, and && draws one &.
  DrawTextA(dc, FCaption.c_str(), -1, &rr, flags | DT_EXPANDTABS);
}

// Buttons --------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  // Clicks arrive as BN_CLICKED, which covers the keyboard as well as the mouse, so the mouse must
  // not raise its own.
  ControlStyle &= ~(csAcceptsControls | csClickEvents);
  TabStop = true;
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
}

void TButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  Params.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool v) {
  FDefault = v;
  // The style is switched in place and redrawn; without a window, CreateParams picks up FDefault
  // later.
  if (HandleAllocated()) SendMessageA(FHandle, BM_SETSTYLE, v ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
  // Set before the inherited Click, so whatever that call runs finds the form's result in place
  // and can still replace it.
  if (TCustomForm* f = GetParentForm(this); f && ModalResult != mrNone) f->ModalResult = ModalResult;
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == BN_CLICKED) Click();
      return;
    case CM_DIALOGKEY: {
      // LParam 1: this button has the focus and answers Enter itself.
      bool mine = (m.WParam == VK_RETURN && (m.LParam == 1 || FDefault)) || (m.WParam == VK_ESCAPE && Cancel);
      // Result becomes 1 only when the click really happened. Enter with LParam 0 is taken by a
      // Default button alone, while Escape depends on Cancel and ignores LParam.
      if (mine && CanFocus()) {
        Click();
        m.Result = 1;
      }
      return;
    }
    default:
      TButtonControl::Dispatch(m);
  }
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
}

void TCheckBox::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  // An auto check box flips its own mark when clicked, so Dispatch only has to read the new state.
  Params.Style |= BS_AUTOCHECKBOX;
}

void TCheckBox::CreateWndDone() { SendMessageA(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0); }

// Copies the mark into the field, from which Checked answers without a window and CreateWndDone
// restores it.
void TCheckBox::DestroyWnd() { FChecked = Checked(); }

bool TCheckBox::Checked() const {
  return FHandle ? SendMessageA(FHandle, BM_GETCHECK, 0, 0) == BST_CHECKED : FChecked;
}

void TCheckBox::SetChecked(bool v) {
  FChecked = v;
  // BM_SETCHECK sends no BN_CLICKED, so setting the mark from code does not run Click.
  if (FHandle) SendMessageA(FHandle, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Dispatch(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    if (HIWORD(m.WParam) == BN_CLICKED) {
      FChecked = Checked();
      Click();
    }
    return;
  }
  TButtonControl::Dispatch(m);
}

// TListBox --------------------------------------------------------------------

int TListBoxStrings::AddObject(const std::string& s, TObject* o) {
  int i = FList.AddObject(s, o);
  // The list box has no LBS_SORT style, so LB_ADDSTRING appends. Window rows and FList must keep
  // the same order, because an index is used for both; the objects live in FList alone.
  if (FOwner->HandleAllocated()) SendMessageA(FOwner->WindowHandle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  return i;
}

void TListBoxStrings::Delete(int i) {
  FList.Delete(i);
  if (FOwner->HandleAllocated()) SendMessageA(FOwner->WindowHandle(), LB_DELETESTRING, static_cast<WPARAM>(i), 0);
}

void TListBoxStrings::Clear() {
  FList.Clear();
  if (FOwner->HandleAllocated()) SendMessageA(FOwner->WindowHandle(), LB_RESETCONTENT, 0, 0);
}

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner), FItems(this), FCanvas(new TControlCanvas(this)) {
  // Clicks come from the selection change, not from the mouse.
  ControlStyle &= ~(csAcceptsControls | csClickEvents);
  FColor = clWindow;
  FBrush.Color = clWindow;
  FWidth = 121;
  FHeight = 97;
  TabStop = true;
}

TListBox::~TListBox() {
  // The window goes before the canvas, because DestroyWnd still uses FCanvas.
  DestroyHandle();
  delete FCanvas;
}

void TListBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "LISTBOX");
  Params.Style |= LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER;
  if (Style == lbOwnerDrawFixed) Params.Style |= LBS_OWNERDRAWFIXED;
  // ExtendedSelect is read only here, so a change reaches the list box when its window is next
  // created.
  if (ExtendedSelect) Params.Style |= LBS_EXTENDEDSEL;
  // Multi-column lists scroll sideways, so the vertical bar gives way to a horizontal one.
  if (FColumns > 0) Params.Style = (Params.Style & ~WS_VSCROLL) | LBS_MULTICOLUMN | WS_HSCROLL;
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TListBox::CreateWndDone() {
  // The rows must be in before the selection is restored below, since LB_SETCURSEL fails for an
  // index that does not exist.
  for (int i = 0; i < FItems.Count(); ++i)
    SendMessageA(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FItems.Strings(i).c_str()));
  if (Style == lbOwnerDrawFixed) SendMessageA(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
  UpdateColumnWidth();
  if (FItemIndex >= 0) SendMessageA(FHandle, LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

void TListBox::DestroyWnd() {
  FItemIndex = ItemIndex();
  FCanvas->FreeHandle();
}

int TListBox::ItemIndex() const {
  return FHandle ? static_cast<int>(SendMessageA(FHandle, LB_GETCURSEL, 0, 0)) : FItemIndex;
}

void TListBox::SetItemIndex(int i) {
  FItemIndex = i;
  // An index of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so Click does not
  // run.
  if (FHandle) SendMessageA(FHandle, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void TListBox::SetItemHeight(int h) {
  if (h <= 0) return;
  FItemHeight = h;
  if (FHandle && Style == lbOwnerDrawFixed) {
    SendMessageA(FHandle, LB_SETITEMHEIGHT, 0, h);
    Invalidate();
  }
}

void TListBox::SetColumns(int n) {
  if (n < 0) n = 0;
  // LBS_MULTICOLUMN is set at creation, so only crossing between zero and some columns rebuilds
  // the window: 0 to 3 does, 2 to 3 just changes the width.
  bool styleChange = (n > 0) != (FColumns > 0);
  FColumns = n;
  if (styleChange) RecreateWnd();
  else UpdateColumnWidth();
}

void TListBox::UpdateColumnWidth() {
  if (!FHandle || FColumns <= 0) return;
  // This is (FWidth - 2) / FColumns rounded up: width 121 with 3 columns gives 121 / 3 = 40, the
  // ceiling of 119 / 3.
  SendMessageA(FHandle, LB_SETCOLUMNWIDTH, static_cast<WPARAM>((FWidth + FColumns - 3) / FColumns), 0);
}

void TListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  UpdateColumnWidth();
}

TRect TListBox::ItemRect(int i) {
  RECT r{};
  SendMessageA(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  return r;
}

int TListBox::TopIndex() { return static_cast<int>(SendMessageA(Handle(), LB_GETTOPINDEX, 0, 0)); }
void TListBox::SetTopIndex(int i) { SendMessageA(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(i), 0); }

void TListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  // Uses the brush and font that the CN_DRAWITEM case has set for this row, highlight colours
  // included.
  FCanvas->FillRect(Rect);
  if (Index < FItems.Count()) FCanvas->TextOut(Rect.Left + 2, Rect.Top, FItems.Strings(Index));
}

void TListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == LBN_SELCHANGE) Click();
      else if (HIWORD(m.WParam) == LBN_DBLCLK) DblClick();
      return;
    case CN_MEASUREITEM:
      // An owner-drawn list asks for its row height while it is being created, before
      // CreateWndDone can send LB_SETITEMHEIGHT.
      reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam)->itemHeight = static_cast<UINT>(FItemHeight);
      m.Result = 1;
      return;
    case CN_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      TOwnerDrawState state = d->itemState & 0xFFFF;
      // An empty list that has the focus sends itemID as (UINT)-1, which becomes -1 here; then
      // only the background and the focus frame are drawn.
      int index = static_cast<int>(d->itemID);
      FCanvas->PaintWith(d->hDC, [&] {
        // Font and brush are reset for each row, so colours left by the previous row or by an
        // OnDrawItem handler do not carry over.
        FCanvas->Font.Assign(&FFont);
        FCanvas->Brush.Assign(&FBrush);
        FCanvas->Brush.Style = bsSolid;
        if (index >= 0 && (state & odSelected)) {
          FCanvas->Brush.Color = clHighlight;
          FCanvas->Font.Color = clHighlightText;
        }
        if (index >= 0) DrawItem(index, d->rcItem, state);
        else FCanvas->FillRect(d->rcItem);
        // Drawn last, or the row's own painting would cover the frame.
        if (state & odFocused) DrawFocusRect(d->hDC, &d->rcItem);
      });
      m.Result = 1;
      return;
    }
    default:
      TWinControl::Dispatch(m);
  }
}

}  // namespace vcl
