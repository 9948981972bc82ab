// Rendering a slide's working copy into the picture the next transition
// reveals: placement scaled to the canvas, background, the picture loaded,
// resized, rotated and framed, the captions, the wider or higher layout of a
// pan, and the region of everything drawn.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "player/SlideShow.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

// The slide's picture made ready to draw: at its display size, rotated and
// framed. FBitmap is nil when loading failed.
class TRenderedImage {
 public:
  // Loads from Stream when given (also an empty one), else from the file.
  // Clears the slide's FTransitionOnPicture when there is no picture.
  TRenderedImage(TSlide* Slide, vcl::TStream* Stream);
  ~TRenderedImage();
  TRenderedImage(const TRenderedImage&) = delete;
  TRenderedImage& operator=(const TRenderedImage&) = delete;

  vcl::TBitmap* FBitmap = nullptr;  // owned
  std::string FFileName;

 private:
  // The loaded, resized, turned and framed picture, or nil; raises what the
  // steps raise.
  static std::unique_ptr<vcl::TBitmap> MakePicture(TSlide* Slide, vcl::TStream* Stream);
};

// Least left, greatest right, least top, greatest bottom of what is placed on
// a slide; an empty rectangle adds nothing.
struct TSlideBounds {
  int Left, Right, Top, Bottom;
  TSlideBounds(int Width, int Height) : Left(Width), Right(0), Top(Height), Bottom(0) {}
  void UnionBounds(const vcl::TRect& R);
};

// Draws the slide on Bitmap (which holds a copy of the screen) and ORs the
// picture's rectangle and the slide captions' drawn areas into Region (may be
// 0). The slide's placement is scaled in place; it must be a working copy.
// A memory stream is emptied once its picture is read.
void RenderSlide(TSlide* Slide, vcl::TPoint ScreenSize, vcl::TBitmap* Bitmap, TSlideShow* Show, vcl::TStream* Stream,
                 HRGN Region);

// Scales the slide's design-time placement to Bitmap's size, both measured
// in HIMETRIC units.
void ScaleSlideToCanvas(TSlide* Slide, vcl::TPoint DesignSizeHiMetric, vcl::TBitmap* Bitmap);

// The picture loader's status. lsLoaded (1) says the loader ran through
// without an error, not that Picture holds an image: a video whose first
// frame the codec gives nothing for leaves it empty, so a caller checks the
// picture as well.
uint16_t LoadSlidePicture(const TSlide* Slide, const std::string& FileName, vcl::TPicture* Picture,
                          vcl::TStream* Stream);

// The slide's file is a video ("avi").
bool IsVideoSlide(const TSlide* Slide);
