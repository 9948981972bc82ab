/*
 * Drives a real list box and a real popup menu through window messages and checks what their
 * handlers saw. The first test records the owner-draw calls while messages are pumped, then
 * compares them with the list's own geometry, before and after scrolling sideways. The second
 * opens a menu whose call blocks, so a timer must be set up beforehand to press the keys.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/MessagePump.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

TEST(ControlsListMenuTest, OwnerDrawnColumnsDrawEachItemWithItsObjectAndSelection) {
  TForm form(nullptr);
  form.BorderStyle = bsNone;
  form.SetBounds(0, 0, 400, 200);
  auto* list = new TListBox(&form);
  list->Style = lbOwnerDrawFixed;
  list->SetColor(clBtnFace);
  list->SetBounds(10, 10, 304, 120);
  list->SetItemHeight(90);
  list->SetColumns(4);
  list->SetParent(&form);
  // The addresses serve as item data: the draw handler checks that item i still carries &tags[i].
  TObject tags[10];
  for (int i = 0; i < 10; ++i) list->Items()->AddObject("slide " + IntToStr(i + 1), &tags[i]);
  list->SetItemIndex(2);
  struct Drawn {
    int index;
    TRect rect;
    bool selected;
    TColor brush;
  };
  std::vector<Drawn> drawn;
  list->OnDrawItem = [&](TWinControl* c, int index, const TRect& r, TOwnerDrawState state) {
    EXPECT_EQ(c, list);
    EXPECT_EQ(list->Items()->Objects(index), &tags[index]);
    // The brush is read before FillRect uses it, so this records the colour the list had set for
    // this item.
    drawn.push_back({index, r, (state & odSelected) != 0, list->Canvas()->Brush.Color});
    list->Canvas()->FillRect(r);
  };
  form.Show();
  ASSERT_TRUE(PumpUntil([&] { return drawn.size() >= 4; }));
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(list->Items()->Count(), 10);
  // Four columns of (304 + 1) div 4 pixels, one row each.
  EXPECT_EQ(list->ItemRect(1), Rect(76, 0, 152, 90));
  EXPECT_EQ(list->ItemRect(4).Left, 304);  // the fifth starts off to the right
  for (const Drawn& d : drawn) {
    EXPECT_EQ(d.rect, list->ItemRect(d.index)) << d.index;
    EXPECT_EQ(d.selected, d.index == 2) << d.index;
    EXPECT_EQ(d.brush, d.selected ? clHighlight : clBtnFace) << d.index;
  }
  EXPECT_TRUE(GetWindowLongA(list->Handle(), GWL_STYLE) & WS_HSCROLL);
  // Scrolling sideways brings later columns in.
  list->SetTopIndex(4);
  EXPECT_EQ(list->ItemRect(4).Left, 0);
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  // With item 4 at the left edge and columns 76 wide, x = 80 falls in the second column, which is
  // item 5.
  SendMessageA(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 10));
  SendMessageA(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(80, 10));
  EXPECT_EQ(list->ItemIndex(), 5);
  EXPECT_EQ(clicks, 1);
}

TEST(ControlsListMenuTest, PopupMenuRunsTheChosenItem) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  form.Show();
  TPopupMenu menu(&form);
  std::vector<std::string> clicked;
  auto add = [&](const char* caption, bool def = false) {
    auto* i = new TMenuItem(&form);
    i->Caption = caption;
    i->Default = def;
    // The caption pointer is captured by value because it is a parameter of add and is gone when
    // the click comes.
    i->OnClick = [&clicked, caption](TObject*) { clicked.push_back(caption); };
    menu.Items()->Add(i);
    return i;
  };
  add("Back", true);
  add("Forward");
  add("-");
  add("Stop");
  ASSERT_EQ(menu.Items()->Count(), 4);
  // While the menu is up, its own loop runs; a timer plays the user: down
  // twice (the separator is skipped by the menu), then Enter.
  TTimer keys(nullptr);
  keys.SetInterval(100);
  int step = 0;
  keys.OnTimer = [&](TObject*) {
    HWND m = FindWindowA("#32768", nullptr);
    // Until the menu window exists no step is used up, so early ticks lose no key.
    if (!m) return;
    WPARAM k = step < 2 ? VK_DOWN : VK_RETURN;
    if (step++ > 2) return;
    PostMessageA(m, WM_KEYDOWN, k, 1);
  };
  menu.Popup(50, 50);
  keys.SetEnabled(false);
  // No messages are pumped after Popup, so the handler must have run before it returned.
  EXPECT_EQ(clicked, std::vector<std::string>{"Forward"});
}
