#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "GraphicsBase.h"

namespace vcl {

// An icon from an .ico file (the entry closest to the system icon size).
class TIcon : public TGraphic {
  VCL_DECLARE_CLASS(TIcon)
 public:
  TIcon();
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return FHandle == nullptr; }
  HICON Handle() const { return FHandle; }

  void Assign(const TPersistent* Source) override;
  void Draw(TCanvas* canvas, const TRect& r) const override;
  void LoadFromStream(TStream& s) override;
  // Writes the .ico file it was loaded from.
  void SaveToStream(TStream& s) const override;
  TGraphic* Clone() const override;

 private:
  void Clear();
  void LoadFromBytes(std::vector<uint8_t> data);
  HICON FHandle = nullptr;
  int FWidth = 0, FHeight = 0;
  std::vector<uint8_t> FData;
};

}  // namespace vcl
