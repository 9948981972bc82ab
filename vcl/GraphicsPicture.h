#pragma once
#include <memory>

#include "GraphicsBase.h"

namespace vcl {

// Holds one graphic of any kind (owned).
class TPicture : public TPersistent {
  VCL_DECLARE_CLASS(TPicture)
 public:
  TPicture() = default;
  ~TPicture() override = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* Graphic() const { return FGraphic.get(); }
  // Keeps its own copy of g (nullptr empties the picture).
  void SetGraphic(const TGraphic* g);
  // The graphic as a bitmap: another kind of graphic is first drawn into a
  // new bitmap of its size, which replaces it; an empty picture gets an
  // empty bitmap.
  TBitmap* Bitmap();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // From a TPicture or any TGraphic (copied); nullptr empties.
  void Assign(const TPersistent* Source) override;
  // Fired when the picture takes another graphic.
  TNotifyEvent OnChange;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  void Changed();
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace vcl
