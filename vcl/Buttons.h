// Buttons with a glyph beside the caption.
#pragma once
#include "StdCtrls.h"

namespace vcl {

enum TBitBtnKind { bkCustom, bkOK, bkCancel };

// A push button drawn by the program: its glyph (or the kind's own mark)
// left of the caption. Kind bkOK is a default button answering mrOk, bkCancel
// a cancel button answering mrCancel.
class TBitBtn : public TButton {
  VCL_DECLARE_CLASS(TBitBtn)
 public:
  explicit TBitBtn(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;
  ~TBitBtn() override;
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind k);
  // Owned; empty means the kind's own mark.
  TBitmap* Glyph() { return FGlyph; }

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  void DrawButton(const DRAWITEMSTRUCT& d);
  TBitBtnKind FKind = bkCustom;
  TBitmap* FGlyph;
};

}  // namespace vcl
