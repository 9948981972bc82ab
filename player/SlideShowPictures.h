// The parts of the show model that draw or look at the disk: thumbnails, the
// rotated copy of a slide's picture, a file name's case on disk and the
// outline of a transparent caption. SlideShow.cpp makes no GDI call of its
// own; it reaches these only for a slide that carries its own thumbnail
// (TClipBoardSlide), which the player never makes.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

class TSlide;
class TSlideCaption;
namespace vcl {
class TBitmap;
class TCanvas;
class TGraphic;
}  // namespace vcl

// A rotated 24-bit copy of Picture by the slide's Rotation; nil for r0 or on
// any failure (the caller then uses the picture unrotated).
std::unique_ptr<vcl::TBitmap> RotateSlidePicture(const TSlide* Slide, const vcl::TGraphic* Picture);

// Copies the slide's thumbnail into Bitmap, sized to the show's thumbnail
// edge. Errors are ignored; Bitmap then keeps what it holds.
void GetSlideThumbnail(const TSlide* Slide, vcl::TBitmap* Bitmap);

// The file of Path (expected in lower case) in the letter case the disk stores
// it; empty when there is none.
std::string FindActualFileName(const std::string& Path);
// ORs the canvas's current path into Region for a transparent caption.
void AddPathToRegion(const TSlideCaption* Caption, vcl::TCanvas* Canvas, HRGN Region);
