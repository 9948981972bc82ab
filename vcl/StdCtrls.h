// Standard controls: labels, buttons, check boxes and the owner-drawn list box.
#pragma once
#include <string>

#include "Forms.h"

namespace vcl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Text drawn by the parent, no window of its own.
class TLabel : public TGraphicControl {
  VCL_DECLARE_CLASS(TLabel)
 public:
  explicit TLabel(TComponent* AOwner);
  TAlignment Alignment = taLeftJustify;
  bool Transparent = false;
  bool WordWrap = false;

 protected:
  void Paint() override;
};

class TButtonControl : public TWinControl {
  VCL_DECLARE_CLASS(TButtonControl)
 public:
  explicit TButtonControl(TComponent* AOwner);
};

// A push button. Clicking it sets its form's ModalResult when its own is not
// mrNone; Enter clicks the Default button, Escape the Cancel button.
class TButton : public TButtonControl {
  VCL_DECLARE_CLASS(TButton)
 public:
  explicit TButton(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;
  bool Default() const { return FDefault; }
  void SetDefault(bool v);
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  void Click() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  bool FDefault = false;
};

class TCheckBox : public TButtonControl {
  VCL_DECLARE_CLASS(TCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;
  bool Checked() const;
  void SetChecked(bool v);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWndDone() override;
  void DestroyWnd() override;

 private:
  bool FChecked = false;
};

using TOwnerDrawState = unsigned;
enum : unsigned { odSelected = ODS_SELECTED, odGrayed = ODS_GRAYED, odDisabled = ODS_DISABLED,
                  odChecked = ODS_CHECKED, odFocused = ODS_FOCUS };
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State)>;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed };

class TListBox;

// The items of a list box, each with an object; kept in the window while
// the list box has one.
class TListBoxStrings {
 public:
  explicit TListBoxStrings(TListBox* Owner) : FOwner(Owner) {}
  int Count() const { return FList.Count(); }
  const std::string& Strings(int i) const { return FList.Strings(i); }
  TObject* Objects(int i) const { return FList.Objects(i); }
  int Add(const std::string& s) { return AddObject(s, nullptr); }
  int AddObject(const std::string& s, TObject* o);
  void Delete(int i);
  void Clear();
  int IndexOf(const std::string& s) const { return FList.IndexOf(s); }

 private:
  friend class TListBox;
  TListBox* FOwner;
  TStringList FList;
};

class TListBox : public TWinControl {
  VCL_DECLARE_CLASS(TListBox)
 public:
  explicit TListBox(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;
  ~TListBox() override;

  TListBoxStrings* Items() { return &FItems; }
  int ItemIndex() const;
  void SetItemIndex(int i);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int h);
  // Multi-column lists scroll sideways one column at a time.
  int Columns() const { return FColumns; }
  void SetColumns(int n);
  TListBoxStyle Style = lbStandard;
  bool ExtendedSelect = false;
  // The rectangle of item i in client coordinates.
  TRect ItemRect(int i);
  int TopIndex();
  void SetTopIndex(int i);
  // The canvas an OnDrawItem handler draws on.
  TCanvas* Canvas() { return FCanvas; }
  TDrawItemEvent OnDrawItem;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWndDone() override;
  void DestroyWnd() override;
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);

 private:
  friend class TListBoxStrings;
  void UpdateColumnWidth();
  TListBoxStrings FItems;
  TControlCanvas* FCanvas;
  int FItemHeight = 16;
  int FColumns = 0;
  int FItemIndex = -1;  // kept while there is no window
};

}  // namespace vcl
