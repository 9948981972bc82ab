/*
 * Draws a push button with a picture left of its caption. CreateParams asks Windows for an
 * owner-drawn button, so painting arrives in Dispatch as CN_DRAWITEM, and the DRAWITEMSTRUCT goes
 * on to DrawButton. Layout is worked out afresh at each paint from FKind, FGlyph and FCaption.
 */
#include "Buttons.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TBitBtn, TButton, CN_DRAWITEM)

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(new TBitmap) {}

// The window goes first, while FGlyph, which DrawButton reads, still exists.
TBitBtn::~TBitBtn() {
  DestroyHandle();
  delete FGlyph;
}

// bkCustom only records the kind: caption and ModalResult keep what they had.
void TBitBtn::SetKind(TBitBtnKind k) {
  FKind = k;
  if (k == bkOK) {
    SetCaption("OK");
    ModalResult = mrOk;
    SetDefault(true);
  } else if (k == bkCancel) {
    SetCaption("Cancel");
    ModalResult = mrCancel;
    Cancel = true;
  }
}

void TBitBtn::CreateParams(TCreateParams& Params) {
  TButton::CreateParams(Params);
  Params.Style = (Params.Style & ~(BS_DEFPUSHBUTTON | BS_PUSHBUTTON)) | BS_OWNERDRAW;
}

void TBitBtn::Dispatch(TMessage& m) {
  if (m.Msg == CN_DRAWITEM) {
    DrawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam));
    // A nonzero result tells Windows the item was drawn; TButton does not see this message.
    m.Result = 1;
    return;
  }
  TButton::Dispatch(m);
}

// The kinds' marks: a green tick and a red cross, 18 pixels square.
static void DrawKindMark(HDC dc, TBitBtnKind kind, int x, int y) {
  if (kind == bkCustom) return;
  HPEN pen = CreatePen(PS_SOLID, 3, kind == bkOK ? RGB(0, 128, 0) : RGB(192, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  if (kind == bkOK) {
    POINT pts[3] = {{x + 2, y + 9}, {x + 7, y + 14}, {x + 16, y + 3}};
    Polyline(dc, pts, 3);
  } else {
    MoveToEx(dc, x + 3, y + 3, nullptr);
    LineTo(dc, x + 15, y + 15);
    MoveToEx(dc, x + 15, y + 3, nullptr);
    LineTo(dc, x + 3, y + 15);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TBitBtn::DrawButton(const DRAWITEMSTRUCT& d) {
  HDC dc = d.hDC;
  RECT r = d.rcItem;
  bool pushed = d.itemState & ODS_SELECTED;
  bool focused = d.itemState & ODS_FOCUS;
  if (FDefault || focused) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  HFONT font = CreateFontHandle(FFont);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE text{};
  GetTextExtentPoint32A(dc, FCaption.c_str(), static_cast<int>(FCaption.size()), &text);
  // An empty glyph reserves 18 pixels for the kind's mark, or none for bkCustom. In a rectangle
  // from 0 to 75 with text 16 wide, total is 18 + 4 + 16 = 38, x is 18 and the caption starts at
  // 40.
  int gw = FGlyph->Empty() ? (FKind == bkCustom ? 0 : 18) : FGlyph->Width();
  int gh = FGlyph->Empty() ? 18 : FGlyph->Height();
  int gap = gw > 0 && !FCaption.empty() ? 4 : 0;
  int total = gw + gap + text.cx;
  int x = (r.left + r.right - total) / 2 + (pushed ? 1 : 0);
  int cy = (r.top + r.bottom) / 2 + (pushed ? 1 : 0);
  if (!FGlyph->Empty()) {
    TCanvas c;
    c.SetHandle(dc);
    c.Draw(x, cy - gh / 2, FGlyph);
    c.SetHandle(nullptr);
  } else {
    DrawKindMark(dc, FKind, x, cy - 9);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(FEnabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT tr{x + gw + gap, r.top, r.right, r.bottom};
  if (pushed) OffsetRect(&tr, 0, 1);
  DrawTextA(dc, FCaption.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  // A GDI font must not be deleted while selected, so the old one goes back first.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  if (focused) {
    RECT fr = r;
    InflateRect(&fr, -4, -4);
    DrawFocusRect(dc, &fr);
  }
}

}  // namespace vcl
