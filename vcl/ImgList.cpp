/*
 * Stacks images top to bottom in one 24-bit strip, image i starting at row i * Height, with a
 * monochrome strip laid out the same way when the list is masked. Add prepares pixels for Draw: it
 * blackens the see-through ones, so that Draw can AND the mask onto the target and then OR the
 * image in. FCount is the images filled in and FCapacity the images the strips have room for;
 * changing the size or the masking resets both.
 */
#include "ImgList.h"

#include <algorithm>
#include <cstdint>

namespace vcl {

VCL_IMPLEMENT_CLASS(TImageList, TComponent)

int64_t TImageList::MaxBytes = 64 * 1024 * 1024;

TImageList::TImageList(TComponent* AOwner)
    : TComponent(AOwner), FImages(std::make_unique<TBitmap>()), FMasks(std::make_unique<TBitmap>()) {
  FImages->SetPixelFormat(pf24bit);
  FMasks->SetMonochrome(true);
}

TImageList::~TImageList() = default;

void TImageList::SetWidth(int w) {
  if (w == FWidth) return;
  FWidth = std::max(w, 0);
  Clear();
}

void TImageList::SetHeight(int h) {
  if (h == FHeight) return;
  FHeight = std::max(h, 0);
  Clear();
}

void TImageList::SetMasked(bool m) {
  if (m == FMasked) return;
  FMasked = m;
  Clear();
}

void TImageList::Clear() {
  FCount = FCapacity = 0;
  FImages->SetSize(0, 0);
  FMasks->SetSize(0, 0);
}

// Worked in 64 bits so that a large capacity can be weighed against MaxBytes before anything is
// allocated. A masked 16 x 16 image takes 16 * (48 + 4) = 832 bytes, rows being padded to 4 bytes.
int64_t TImageList::BytesFor(int capacity) const {
  int64_t rows = static_cast<int64_t>(FHeight) * capacity;
  int64_t bytes = DibRowBytes(FWidth, 24) * rows;
  if (FMasked) bytes += DibRowBytes(FWidth, 1) * rows;
  return bytes;
}

int TImageList::Add(const TBitmap* image, const TBitmap* mask) {
  if (!image || FWidth <= 0 || FHeight <= 0) return -1;
  // With AllocBy at 4 the capacity runs 4, 8, 12, 18, 27. The 1 keeps it growing even if AllocBy
  // is zero or negative.
  if (FCount == FCapacity) {
    // At least half again each time, so filling a long list copies the strip
    // a few times in all rather than once every AllocBy images.
    int grown = FCapacity + std::max({AllocBy, 1, FCapacity / 2});
    const int64_t perImage = BytesFor(1);
    // Past the budget, growth shrinks to the most images that fit; the second bound keeps FHeight
    // * grown within an int.
    if (perImage > 0 && BytesFor(grown) > MaxBytes)
      grown = static_cast<int>(std::min<int64_t>(MaxBytes / perImage, INT32_MAX / std::max(FHeight, 1)));
    if (grown <= FCapacity) return -1;
    try {
      FImages->SetSize(FWidth, FHeight * grown);
      if (FMasked) FMasks->SetSize(FWidth, FHeight * grown);
    } catch (const EOutOfResources&) {
      // Keep what is held; the list is simply full.
      FImages->SetSize(FWidth, FHeight * FCapacity);
      FMasks->SetSize(FMasked ? FWidth : 0, FHeight * FCapacity);
      return -1;
    }
    // Set only once the strips have their new size, so the handler above can still restore the old
    // one from FCapacity.
    FCapacity = grown;
  }
  const int top = FCount * FHeight;
  HDC dst = FImages->Canvas()->Handle();
  const TRect cell = Bounds(0, top, FWidth, FHeight);
  // An image smaller than the cell leaves the rest white; a larger one is cropped by the std::min
  // calls below.
  FillRect(dst, AsRECT(cell), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Monochrome sources expand to black for 0 and white for 1.
  SetTextColor(dst, RGB(0, 0, 0));
  SetBkColor(dst, RGB(255, 255, 255));
  if (!image->Empty()) {
    HDC src = const_cast<TBitmap*>(image)->Canvas()->Handle();
    BitBlt(dst, 0, top, std::min(FWidth, image->Width()), std::min(FHeight, image->Height()), src, 0, 0, SRCCOPY);
  }
  if (FMasked) {
    HDC m = FMasks->Canvas()->Handle();
    // Black in the mask means opaque, so a null or empty mask gives a fully opaque image.
    FillRect(m, AsRECT(cell), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (mask && !mask->Empty()) {
      SetTextColor(m, RGB(0, 0, 0));
      SetBkColor(m, RGB(255, 255, 255));
      HDC src = const_cast<TBitmap*>(mask)->Canvas()->Handle();
      BitBlt(m, 0, top, std::min(FWidth, mask->Width()), std::min(FHeight, mask->Height()), src, 0, 0, SRCCOPY);
    }
    // See-through pixels become black in the image, so Draw can OR it in.
    BitBlt(dst, 0, top, FWidth, FHeight, m, 0, top, 0x00220326);
  }
  FImages->Canvas()->Refresh();
  return FCount++;
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index) const {
  if (!canvas || index < 0 || index >= FCount) return;
  HDC dst = canvas->Handle();
  HDC img = FImages->Canvas()->Handle();
  const int top = index * FHeight;
  if (FMasked) {
    // Blitting the monochrome mask to a colour target turns 0 into the text colour and 1 into the
    // background colour, so these must be black and white for the AND to work. The caller's
    // colours are put back afterwards.
    COLORREF oldText = SetTextColor(dst, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(dst, RGB(255, 255, 255));
    // See-through: target AND white, OR black, leaves the target as it was. Opaque: target AND
    // black, OR image, gives the image. The order matters, as the AND would otherwise wipe out the
    // image just drawn.
    BitBlt(dst, x, y, FWidth, FHeight, FMasks->Canvas()->Handle(), 0, top, SRCAND);
    BitBlt(dst, x, y, FWidth, FHeight, img, 0, top, SRCPAINT);
    SetTextColor(dst, oldText);
    SetBkColor(dst, oldBk);
  } else {
    BitBlt(dst, x, y, FWidth, FHeight, img, 0, top, SRCCOPY);
  }
}

bool TImageList::GetBitmap(int index, TBitmap* bmp) const {
  if (!bmp || index < 0 || index >= FCount) return false;
  bmp->SetSize(FWidth, FHeight);
  Draw(bmp->Canvas(), 0, 0, index);
  return true;
}

void TImageList::Assign(const TPersistent* Source) {
  if (auto* l = dynamic_cast<const TImageList*>(Source)) {
    if (l == this) return;
    FWidth = l->FWidth;
    FHeight = l->FHeight;
    AllocBy = l->AllocBy;
    FMasked = l->FMasked;
    // The strips are copied with their spare rows, so FCapacity must be copied along with FCount.
    FImages->Assign(l->FImages.get());
    FMasks->Assign(l->FMasks.get());
    FCount = l->FCount;
    FCapacity = l->FCapacity;
    return;
  }
  TComponent::Assign(Source);
}

}  // namespace vcl
