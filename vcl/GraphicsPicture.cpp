#include "GraphicsPicture.h"

#include <memory>

#include "GraphicsBitmap.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TPicture, TPersistent)

TPicture::~TPicture() { delete FGraphic; }

void TPicture::SetGraphic(const TGraphic* g) {
  if (g == FGraphic) return;
  TGraphic* copy = g ? g->Clone() : nullptr;
  delete FGraphic;
  FGraphic = copy;
  Changed();
}

TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic)) return b;
  auto nb = std::make_unique<TBitmap>();
  if (FGraphic) nb->Assign(FGraphic);
  delete FGraphic;
  FGraphic = nb.release();
  Changed();
  return static_cast<TBitmap*>(FGraphic);
}

void TPicture::Assign(const TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<const TPicture*>(Source)) {
    if (p != this) SetGraphic(p->FGraphic);
  } else if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(Source);
  }
}

void TPicture::AssignTo(TPersistent* Dest) const {
  if (FGraphic && dynamic_cast<TGraphic*>(Dest)) {
    Dest->Assign(FGraphic);
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace vcl
