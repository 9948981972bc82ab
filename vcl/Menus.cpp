/*
 * Keeps a tree of menu entries and shows it as a native context menu. Popup builds nested HMENUs
 * from the tree, blocks while the user chooses, and maps the returned command id back to the item
 * to click. The links between items are plain pointers, so a destroyed item unhooks itself from
 * its parent and its children.
 */
#include "Menus.h"

#include <windows.h>

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TMenuItem, TComponent)
VCL_IMPLEMENT_CLASS(TPopupMenu, TComponent)

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  if (FParent) FParent->Remove(this);
  for (TMenuItem* i : FItems) i->FParent = nullptr;
}

void TMenuItem::Click() {
  if (Enabled && OnClick) OnClick(this);
}

void TMenuItem::Add(TMenuItem* Item) {
  // Leaving the old parent first keeps an item in one list at a time; adding it again to the same
  // parent moves it to the end.
  if (Item->FParent) Item->FParent->Remove(Item);
  Item->FParent = this;
  FItems.push_back(Item);
}

void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() = default;  // FItems is owned like any component

// Builds the system menu for item's children; command ids index into ids.
static HMENU BuildMenu(const TMenuItem* item, std::vector<TMenuItem*>& ids) {
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* c = item->Items(i);
    if (!c->Visible) continue;
    if (c->Caption == "-") {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (c->Enabled ? 0 : MF_GRAYED) | (c->Checked ? MF_CHECKED : 0);
    if (c->Count() > 0) {
      AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(c, ids)), c->Caption.c_str());
    } else {
      // Pushing before size() is read makes ids start at 1, since TrackPopupMenu returns 0 when
      // nothing is chosen. Sub-menus share the vector, so ids stay unique across levels.
      ids.push_back(c);
      AppendMenuA(menu, flags, ids.size(), c->Caption.c_str());
      if (c->Default) SetMenuDefaultItem(menu, static_cast<UINT>(ids.size()), FALSE);
    }
  }
  return menu;
}

void TPopupMenu::Popup(int X, int Y) {
  // Runs before the build, so changes the handler makes to the items show up.
  if (OnPopup) OnPopup(this);
  std::vector<TMenuItem*> ids;
  HMENU menu = BuildMenu(FItems, ids);
  HWND owner = nullptr;
  owner = AllocateHWnd([&owner](TMessage& m) { DefaultWndHandler(owner, m); });
  // The menu only closes on a click elsewhere when its owner is in front.
  SetForegroundWindow(owner);
  UINT cmd = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, X, Y, 0, owner, nullptr));
  // Also destroys the attached sub-menus.
  DestroyMenu(menu);
  DeallocateHWnd(owner);
  if (cmd > 0 && cmd <= ids.size()) ids[cmd - 1]->Click();
}

}  // namespace vcl
