#include "player/SlideRender.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "graphics/GraphicEx.h"
#include "player/App_Common.h"
#include "player/AsmTrunc.h"
#include "player/CaptionDraw.h"
#include "player/LoadPictureUnit.h"
#include "player/ScreenMetrics.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// Sizing raises EOutOfResources when memory runs short; each failure tries
// the next smaller pixel format.
void SizeWithFallback(TBitmap* b, int w, int h) {
  static const TPixelFormat formats[] = {pf24bit, pf16bit, pf15bit, pf8bit, pf4bit, pf1bit};
  for (TPixelFormat pf : formats) {
    try {
      b->SetSize(0, 0);
      b->SetPixelFormat(pf);
      b->SetSize(w, h);
      return;
    } catch (const EOutOfResources&) {
      if (pf == pf1bit) throw;
    }
  }
}

bool TargetSizeFits(int w, int h, int bits) {
  return w > 0 && h > 0 && static_cast<int64_t>(DibRowBytes(w, std::max(bits, 24))) * h <= MaxBitmapBytes;
}

}  // namespace

// Rendered image ----------------------------------------------------------

TRenderedImage::TRenderedImage(TSlide* Slide, TStream* Stream) : FFileName(Slide->FFileName) {
  std::unique_ptr<TBitmap> result;
  try {
    result = MakePicture(Slide, Stream);
  } catch (const std::exception&) {
    // Whatever fails on the way from the file to the finished picture (no
    // memory or GDI objects left for it, sizes nothing can draw) leaves the
    // slide without a picture, as a picture that cannot be read does; the
    // slide still plays.
    result.reset();
  }
  if (!result || result->Empty()) {
    Slide->FTransitionOnPicture = false;
    return;
  }
  FBitmap = result.release();
}

std::unique_ptr<TBitmap> TRenderedImage::MakePicture(TSlide* Slide, TStream* Stream) {
  std::unique_ptr<TBitmap> result;
  {
    TPicture picture;
    if (LoadSlidePicture(Slide, Slide->FFileName, &picture, Stream) == lsLoaded && picture.Graphic()) {
      int tw = Slide->FPicWidth, th = Slide->FPicHeight;
      // The rotation below turns a quarter-turned picture back.
      if (Slide->Rotation == r90 || Slide->Rotation == r270) std::swap(tw, th);
      // A display size of 0 or less, or one past what a bitmap may hold,
      // comes from a damaged file: no picture rather than a garbage one.
      if (TargetSizeFits(tw, th, 32)) {
        result = std::make_unique<TBitmap>();
        auto* decoded = dynamic_cast<TBitmap*>(picture.Graphic());
        if (decoded && decoded->PixelFormat() == pf24bit && !decoded->Transparent()) {
          // Drawing it into a new 24-bit bitmap would copy it pixel for
          // pixel: take the decoded bitmap over instead.
          result->SetHandle(decoded->ReleaseHandle());
        } else {
          SizeWithFallback(result.get(), picture.Width(), picture.Height());
          result->SetTransparent(picture.Graphic()->Transparent());
          result->Canvas()->Draw(0, 0, picture.Graphic());
        }
        picture.SetGraphic(nullptr);
        if (result->Width() != tw || result->Height() != th) {
          auto scaled = std::make_unique<TBitmap>();
          gfx::Stretch(tw, th, gfx::sfHermite, 1.0, result.get(), scaled.get());
          result = std::move(scaled);
        }
      }
    }
  }
  if (result && !IsVideoSlide(Slide)) {
    if (auto rotated = RotateSlidePicture(Slide, result.get())) result = std::move(rotated);
  }
  if (!result || result->Empty()) return nullptr;
  if (Slide->BorderWidth > 0) {
    // The frame lies on the picture's own edge pixels.
    TCanvas* c = result->Canvas();
    c->Pen.Color = Slide->BorderColor;
    c->Pen.Width = Slide->BorderWidth;
    c->Pen.Style = psSolid;
    c->Brush.Style = bsClear;
    c->Rectangle(0, 0, result->Width(), result->Height());
  }
  return result;
}

TRenderedImage::~TRenderedImage() { delete FBitmap; }

uint16_t LoadSlidePicture(const TSlide* Slide, const std::string& FileName, TPicture* Picture, TStream* Stream) {
  std::string error;
  if (!Stream) return LoadPictureFromFile(FileName, Picture, error, Slide->FCropRect);
  // A crop rectangle from a damaged show (empty, oversized) raises; the
  // slide then has no picture, as when the file cannot be read.
  try {
    return LoadPictureFromStream(*Stream, FileName, Picture, error, Slide->FCropRect);
  } catch (const std::exception& e) {
    SetLoadError(e);
    return lsFailed;
  }
}

bool IsVideoSlide(const TSlide* Slide) {
  uint8_t index = 0xFF;
  return IsPictureFile(ExtractFileExt(Slide->FFileName), index) && index == VideoExtensionIndex;
}

// Background ----------------------------------------------------------------

void TBackground::Paint(TCanvas* Canvas, int Width, int Height) const {
  TBitmap work;
  work.SetSize(Width, Height);
  TCanvas* c = work.Canvas();
  c->Brush.Color = Color;
  c->Brush.Style = bsSolid;
  c->FillRect(TRect(0, 0, Width, Height));
  // Black hatch lines over the colour.
  c->Pen.Color = Color;
  c->Pen.Style = psSolid;
  c->Pen.Width = 1;
  c->Brush.Color = clBlack;
  c->Brush.Style = Brush_Style;
  c->Rectangle(0, 0, Width, Height);

  if (Use_Texture && !(FSlide && FSlide->Overlay) && !Texture.empty() && FileExists(Texture)) {
    TBitmap texture;
    try {
      texture.LoadFromFile(Texture);
    } catch (const Exception&) {
      texture.SetSize(0, 0);
    }
    // A texture without size would never cover the bitmap.
    const int tw = texture.Width(), th = texture.Height();
    if (tw > 0 && th > 0) {
      if (Texture_Tiled) {
        // One tile drawn, then what is done copied beside and below itself,
        // doubling each time: every tile gets the first one's pixels in a few
        // copies however small the texture is (the texture is opaque, so no
        // tile shows what lies under it).
        c->Draw(0, 0, &texture);
        HDC dc = c->Handle();
        for (int64_t done = tw; done < Width; done *= 2)
          BitBlt(dc, static_cast<int>(done), 0, static_cast<int>(std::min<int64_t>(done, Width - done)), th, dc, 0, 0,
                 SRCCOPY);
        for (int64_t done = th; done < Height; done *= 2)
          BitBlt(dc, 0, static_cast<int>(done), Width, static_cast<int>(std::min<int64_t>(done, Height - done)), dc, 0,
                 0, SRCCOPY);
      } else {
        c->Draw((Width - tw) / 2, (Height - th) / 2, &texture);
      }
    }
  }
  Canvas->Draw(0, 0, &work);
}

// Layout ----------------------------------------------------------------------

void TSlideBounds::UnionBounds(const TRect& R) {
  if (R.IsEmpty()) return;
  Left = std::min<int>(Left, R.Left);
  Right = std::max<int>(Right, R.Right);
  Top = std::min<int>(Top, R.Top);
  Bottom = std::max<int>(Bottom, R.Bottom);
}

void ScaleSlideToCanvas(TSlide* Slide, TPoint DesignSizeHiMetric, TBitmap* Bitmap) {
  TMetricPoint size = ScreenMetrics().DeviceToLogical(TMetricPoint{Bitmap->Width(), Bitmap->Height()});
  // The design size comes from the show file; a zero dimension leaves the
  // placement as it is.
  double fx = 1, fy = 1;
  if (DesignSizeHiMetric.X != 0 && DesignSizeHiMetric.Y != 0) {
    fx = static_cast<double>(size.X) / DesignSizeHiMetric.X;
    fy = static_cast<double>(size.Y) / DesignSizeHiMetric.Y;
  }
  TRect& tr = Slide->FTransitionRect;
  tr.Left = TruncTo<LONG>(tr.Left * fx);
  tr.Right = TruncTo<LONG>(tr.Right * fx);
  tr.Top = TruncTo<LONG>(tr.Top * fy);
  tr.Bottom = TruncTo<LONG>(tr.Bottom * fy);
  Slide->FPicTop = TruncTo<int16_t>(Slide->FPicTop * fy);
  Slide->FPicLeft = TruncTo<int16_t>(Slide->FPicLeft * fx);
  Slide->FPicWidth = TruncTo<int16_t>(Slide->FPicWidth * fx);
  Slide->FPicHeight = TruncTo<int16_t>(Slide->FPicHeight * fy);
  TTransition* t = Slide->FTransition.get();
  t->BlockHeight = TruncTo<uint16_t>(t->BlockHeight * fy);
  t->BlockWidth = TruncTo<uint16_t>(t->BlockWidth * fx);
  for (auto& c : Slide->FCaptions) {
    if (!c->FVisible) continue;
    c->FFont.Height = TruncTo<int32_t>(c->FFont.Height * fy);
    c->FLeft = TruncTo<int16_t>(c->FLeft * fx);
    c->FWidth = TruncTo<int16_t>(c->FWidth * fx);
    c->FTop = TruncTo<int16_t>(c->FTop * fy);
  }
}

// Rendering -------------------------------------------------------------------

void RenderSlide(TSlide* Slide, TPoint ScreenSize, TBitmap* Bitmap, TSlideShow* Show, TStream* Stream, HRGN Region) {
  if (Slide->Spacer) return;
  ScaleSlideToCanvas(Slide, Show->FDesignSizeHiMetric, Bitmap);
  const int w0 = Bitmap->Width(), h0 = Bitmap->Height();
  TSlideBounds bounds(w0, h0);
  Slide->FRunTransitionRect = Slide->FTransitionRect;

  std::unique_ptr<TRenderedImage> image;
  if (!Slide->FFileName.empty()) {
    image = std::make_unique<TRenderedImage>(Slide, Stream);
    if (!image->FBitmap) image.reset();
  }
  // The picture is in memory now; its file's bytes would only sit beside
  // the bitmaps drawn next. Without a picture they stay: a decode that input
  // broke off is done again from them.
  if (image)
    if (auto* bytes = dynamic_cast<TMemoryStream*>(Stream)) bytes->Clear();
  const TBitmap* pic = image ? image->FBitmap : nullptr;
  auto picturePos = [&](int& x, int& y) {
    x = Slide->FPicLeft;
    y = Slide->FPicTop;
    if (Slide->Center) {
      x = TruncTo<int>((Bitmap->Width() - pic->Width()) / 2.0);
      y = TruncTo<int>((Bitmap->Height() - pic->Height()) / 2.0);
    }
  };

  // Measuring pass.
  int x = 0, y = 0;
  if (pic) {
    picturePos(x, y);
    bounds.UnionBounds(Bounds(x, y, pic->Width(), pic->Height()));
  }
  std::unique_ptr<TSlide> captions = TSlide::CreateWorkCopy();
  captions->Assign(Slide, false, false);
  // Each caption is measured once; the drawing below places the same block
  // again after the shift. Only the rectangles matter here, and they do not
  // depend on the pixels below, so a one-pixel scratch bitmap serves as the
  // scratch copy.
  std::vector<TCaptionBlock> blocks(captions->FCaptions.size());
  std::vector<bool> measured(captions->FCaptions.size(), false);
  {
    TBitmap scratch;
    scratch.SetPixelFormat(Bitmap->PixelFormat());
    scratch.SetSize(1, 1);
    for (size_t i = 0; i < captions->FCaptions.size(); ++i) {
      const TSlideCaption* c = captions->FCaptions[i].get();
      if (!c->FVisible) continue;
      // Hundreds of long captions take longer than a key may wait; input that
      // ends the show breaks their drawing off, as it does a long decode,
      // and the slide is prepared again if the show goes on.
      if (DecodeShouldStop()) break;
      measured[i] = MeasureCaption(c, scratch.Canvas(), Slide, Slide->FSlideNumber, blocks[i]);
      if (measured[i])
        bounds.UnionBounds(CaptionCover(blocks[i], PlaceCaption(c, blocks[i], w0, h0, ScreenSize, true)));
    }
  }

  // Pan layout: equal margins along the pan axis.
  int dx = 0, dy = 0;
  const TTransitionType kind = Slide->FTransition->TransitionType();
  if (kind == ttPan) {
    int64_t newW = Bitmap->Width(), newH = Bitmap->Height();
    switch (Slide->FTransition->Direction) {
      case tedRight: {
        int64_t m = Bitmap->Width() - static_cast<int64_t>(bounds.Right);
        newW = bounds.Right - bounds.Left + 2 * m;
        dx = static_cast<int>(m - bounds.Left);
        break;
      }
      case tedDown: {
        int64_t m = Bitmap->Height() - static_cast<int64_t>(bounds.Bottom);
        newH = bounds.Bottom - bounds.Top + 2 * m;
        dy = static_cast<int>(m - bounds.Top);
        break;
      }
      case tedUp: newH = static_cast<int64_t>(bounds.Bottom) + bounds.Top; break;
      default: newW = static_cast<int64_t>(bounds.Right) + bounds.Left; break;
    }
    newW = std::max<int64_t>(newW, Bitmap->Width());
    newH = std::max<int64_t>(newH, Bitmap->Height());
    // Positions from a damaged file may ask for more than a bitmap can
    // hold; the bitmap then keeps its size.
    if (newW <= std::numeric_limits<int>::max() && newH <= std::numeric_limits<int>::max() &&
        TargetSizeFits(static_cast<int>(newW), static_cast<int>(newH), Bitmap->BitCount())) {
      try {
        Bitmap->SetSize(static_cast<int>(newW), static_cast<int>(newH));
      } catch (const EOutOfResources&) {
      }
    }
  }

  if (!Slide->Overlay && kind != ttFloat) {
    Bitmap->SetTransparent(false);
    Slide->FBackground->Paint(Bitmap->Canvas(), Bitmap->Width(), Bitmap->Height());
  }

  if (pic) {
    picturePos(x, y);
    x += dx;
    y += dy;
    Bitmap->Canvas()->Draw(x, y, pic);
    TRect p = Bounds(x, y, pic->Width(), pic->Height());
    if (Region) {
      HRGN r = CreateRectRgn(p.Left, p.Top, p.Right, p.Bottom);
      if (r) {
        CombineRgn(Region, Region, r, RGN_OR);
        DeleteObject(r);
      }
    }
    if (Slide->FTransitionOnPicture) Slide->FRunTransitionRect = p;
  }

  for (size_t i = 0; i < captions->FCaptions.size(); ++i) {
    TSlideCaption* c = captions->FCaptions[i].get();
    if (!c->FVisible) continue;
    c->FLeft = TruncTo<int16_t>(c->FLeft + dx);
    c->FTop = TruncTo<int16_t>(c->FTop + dy);
    TRect out(0, 0, 0, 0);
    if (measured[i] && DecodeShouldStop()) measured.assign(measured.size(), false);
    if (measured[i])
      PaintCaption(c, blocks[i], Bitmap->Canvas(), PlaceCaption(c, blocks[i], w0, h0, ScreenSize, true), Region, out);
    if (c->FTransitionOnCaption) Slide->FRunTransitionRect = out;
  }
  captions.reset();

  if (TSlideShow* show = Slide->FSlideShow) {
    for (auto& c : show->FStyleSheet->FExtraCaptions) {
      TRect out;
      DrawCaption(c.get(), Bitmap->Canvas(), Bitmap->Width(), Bitmap->Height(), ScreenSize, Slide, Slide->FSlideNumber,
                  false, nullptr, out);
    }
  }
}
