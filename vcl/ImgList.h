// A list of equally sized images kept in one bitmap strip, with an optional
// monochrome mask strip. The strip grows by AllocBy images, or by half its
// size when that is more, and the list refuses an image (Add answers -1) when
// the strip cannot grow.
#pragma once
#include <memory>

#include "Graphics.h"

namespace vcl {

class TImageList : public TComponent {
  VCL_DECLARE_CLASS(TImageList)
 public:
  explicit TImageList(TComponent* AOwner = nullptr);
  ~TImageList() override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Changing the image size empties the list.
  void SetWidth(int w);
  void SetHeight(int h);
  // Images the strip grows by at least when it is full.
  int AllocBy = 4;
  bool Masked() const { return FMasked; }
  // Changing it empties the list.
  void SetMasked(bool m);
  int Count() const { return FCount; }

  // Copies the top-left Width x Height of image (and of mask, white = see
  // through, when the list is masked); answers its index, or -1 when refused.
  int Add(const TBitmap* image, const TBitmap* mask);
  void Clear();
  void Assign(const TPersistent* Source) override;
  // Sizes bmp to the image size and draws image index into it; false for a
  // bad index.
  bool GetBitmap(int index, TBitmap* bmp) const;
  void Draw(TCanvas* canvas, int x, int y, int index) const;

  // Largest strip (images and masks) in bytes that any list grows to; a
  // process-wide setting that tests lower to make a list fill up.
  static int64_t MaxBytes;

 private:
  int64_t BytesFor(int capacity) const;
  int FWidth = 16, FHeight = 16;
  bool FMasked = true;
  int FCount = 0, FCapacity = 0;
  std::unique_ptr<TBitmap> FImages, FMasks;
};

}  // namespace vcl
