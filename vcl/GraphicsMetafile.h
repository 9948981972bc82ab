#pragma once
#include <windows.h>

#include "GraphicsBase.h"

namespace vcl {

// Enhanced metafiles; placeable Windows metafiles are converted on loading.
class TMetafile : public TGraphic {
  VCL_DECLARE_CLASS(TMetafile)
 public:
  TMetafile();
  ~TMetafile() override;
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return FHandle == nullptr; }
  HENHMETAFILE Handle() const { return FHandle; }
  // Adopts an enhanced metafile; its size follows from its frame.
  void SetHandle(HENHMETAFILE h);

  void Assign(const TPersistent* Source) override;
  void Draw(TCanvas* canvas, const TRect& r) const override;
  void LoadFromStream(TStream& s) override;
  // Always written as an enhanced metafile.
  void SaveToStream(TStream& s) const override;
  TGraphic* Clone() const override;

 private:
  void Clear();
  HENHMETAFILE FHandle = nullptr;
  int FWidth = 0, FHeight = 0;
};

}  // namespace vcl
