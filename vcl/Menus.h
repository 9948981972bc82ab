// Context menus.
#pragma once
#include <string>
#include <vector>

#include "Classes.h"

namespace vcl {

// One entry; a caption of "-" is a separator. Sub-items make a sub-menu.
class TMenuItem : public TComponent {
  VCL_DECLARE_CLASS(TMenuItem)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  std::string Caption;
  bool Default = false;
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
  TNotifyEvent OnClick;
  virtual void Click();

  // Takes the item into this one's list (not its ownership).
  void Add(TMenuItem* Item);
  void Remove(TMenuItem* Item);
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int i) const { return FItems.at(static_cast<size_t>(i)); }
  TMenuItem* Parent() const { return FParent; }

 private:
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
};

class TPopupMenu : public TComponent {
  VCL_DECLARE_CLASS(TPopupMenu)
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  TMenuItem* Items() { return FItems; }
  // Kept as data: controls here never pop a menu up by themselves.
  bool AutoPopup = true;
  // Shows the menu with its top-left at the screen point and returns once it
  // is closed, after the chosen item's OnClick.
  void Popup(int X, int Y);
  TNotifyEvent OnPopup;

 private:
  TMenuItem* FItems;
};

}  // namespace vcl
