#include "player/SlideShowPictures.h"

#include "player/QVLB_Common.h"
#include "player/RotateBitmapUnit.h"
#include "player/SlideShow.h"
#include "vcl/GdiObject.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"

using namespace vcl;

namespace {

int AddStretched(TImageList* list, TBitmap* picture) {
  TBitmap cell;
  cell.SetWidth(list->Width());
  cell.SetHeight(list->Height());
  cell.Canvas()->StretchDraw(TRect(0, 0, list->Width(), list->Height()), picture);
  return list->Add(&cell, nullptr);
}

}  // namespace

int TSlideShow::AddThumbnail(TBitmap* Bitmap) {
  // Once a rebuild could not make room, every later thumbnail is blank: each
  // rebuild redraws the whole list, seconds for a long show.
  if (!FThumbnails || !Bitmap || FThumbnailsFull) return -1;
  int result = AddStretched(FThumbnails, Bitmap);
  if (result >= 0) return result;

  // The list is full: rebuild it from the slides that have a thumbnail, in
  // show order, with a larger growth step, then try once more.
  {
    TImageList rebuilt;
    rebuilt.SetWidth(FThumbnails->Width());
    rebuilt.SetHeight(FThumbnails->Height());
    rebuilt.SetMasked(FThumbnails->Masked());
    rebuilt.AllocBy = 128;
    for (int i = 0; i < SlideCount(); ++i) {
      TSlide* s = Slides(i);
      if (s->FImageIndex < 0) continue;
      TBitmap thumb;
      GetSlideThumbnail(s, &thumb);
      s->FImageIndex = static_cast<int16_t>(rebuilt.Add(&thumb, nullptr));
    }
    FThumbnails->Assign(&rebuilt);
  }
  result = AddStretched(FThumbnails, Bitmap);
  if (result < 0) {
    FThumbnailsFull = true;
    // A screen saver asks nobody anything: a box over it would take the key
    // meant to end it.
    if (!FScreenSaver)
      MessageBoxA(nullptr, "The thumbnail image capacity has been exceeded. Remaining thumbnails will be blank.",
                  "Thumbnail Capacity Exceeded", MB_OK | MB_ICONERROR);
  }
  return result;
}

void GetSlideThumbnail(const TSlide* Slide, TBitmap* Bitmap) {
  if (!Slide || !Bitmap) return;
  try {
    const TSlideShow* show = Slide->FSlideShow;
    if (show) {
      Bitmap->SetWidth(show->FThumbnailSize);
      Bitmap->SetHeight(show->FThumbnailSize);
    }
    if (const auto* clip = dynamic_cast<const TClipBoardSlide*>(Slide)) {
      if (clip->Thumbnail) Bitmap->Assign(clip->Thumbnail.get());
    } else if (show && show->FThumbnails && Slide->FImageIndex >= 0 &&
               Slide->FImageIndex < show->FThumbnails->Count()) {
      show->FThumbnails->GetBitmap(Slide->FImageIndex, Bitmap);
    }
  } catch (const std::exception&) {
    // A thumbnail that cannot be copied leaves Bitmap as it was.
  }
}

std::unique_ptr<TBitmap> RotateSlidePicture(const TSlide* Slide, const TGraphic* Picture) {
  if (!Slide || !Picture || Slide->Rotation == r0) return nullptr;
  try {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf24bit);
    try {
      bmp->Assign(Picture);
    } catch (const std::exception&) {
      // Not a bitmap: draw it instead.
      bmp->SetSize(Picture->Width(), Picture->Height());
      bmp->Canvas()->Draw(0, 0, Picture);
    }
    bmp->SetPixelFormat(pf24bit);
    switch (Slide->Rotation) {
      case r90: RotateBitmap90(bmp.get()); break;
      case r180: RotateBitmap180(bmp.get()); break;
      case r270: RotateBitmap270(bmp.get()); break;
      default: return nullptr;
    }
    return bmp;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::string FindActualFileName(const std::string& Path) {
  TStringList files;
  try {
    FindFiles(WithFileNamePart(Path, "*.*"), &files, false, false, false);
  } catch (const std::exception&) {
    return std::string();
  }
  for (int i = 0; i < files.Count(); ++i)
    if (LowerCase(files.Strings(i)) == Path) return files.Strings(i);
  return std::string();
}

void AddPathToRegion(const TSlideCaption* Caption, TCanvas* Canvas, HRGN Region) {
  if (!Region || !Caption || !Caption->FTransparent || !Canvas) return;
  TGdiObject<HRGN> path(PathToRegion(Canvas->Handle()));
  if (path) CombineRgn(Region, Region, path.Get(), RGN_OR);
}
