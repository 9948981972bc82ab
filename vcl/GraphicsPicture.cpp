/*
 * Owns a single graphic and swaps it as a whole, firing OnChange after the swap. Assign sorts its
 * source by type and hands the work to SetGraphic, which clones what it is given.
 */
#include "GraphicsPicture.h"

#include <memory>

#include "GraphicsBitmap.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TPicture, TPersistent)

void TPicture::SetGraphic(const TGraphic* g) {
  if (g == FGraphic.get()) return;
  // The clone is made before reset frees the old graphic.
  FGraphic.reset(g ? g->Clone() : nullptr);
  Changed();
}

TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic.get())) return b;
  auto nb = std::make_unique<TBitmap>();
  TBitmap* b = nb.get();
  // Converted while the old graphic still exists; the move below destroys it, so pointers got
  // earlier from Graphic() end there.
  if (FGraphic) b->Assign(FGraphic.get());
  FGraphic = std::move(nb);
  Changed();
  return b;
}

void TPicture::Assign(const TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<const TPicture*>(Source)) {
    if (p != this) SetGraphic(p->FGraphic.get());
  } else if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(Source);
  }
}

void TPicture::AssignTo(TPersistent* Dest) const {
  if (FGraphic && dynamic_cast<TGraphic*>(Dest)) {
    Dest->Assign(FGraphic.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace vcl
