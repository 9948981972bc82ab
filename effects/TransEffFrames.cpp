// The frames path of the effect framework: a prepared transition run as
// composed full-size frames in simulated time, and the composition of each
// frame.
#include <algorithm>
#include <cstring>

#include "effects/TransEff.h"
#include "effects/teRender.h"

using namespace vcl;

namespace {

// Whether a copy of Width x Height pixels from Source to At reaches every
// pixel of a frame: GDI leaves the pixels alone that the source lacks.
bool CopyCoversFrame(HDC Source, const TRect& At, int Width, int Height, const TBitmap* Frame) {
  if (At.Left > 0 || At.Top > 0) return false;
  BITMAP bm{};
  auto* bitmap = static_cast<HBITMAP>(GetCurrentObject(Source, OBJ_BITMAP));
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return false;
  return At.Left + std::min<int>(Width, bm.bmWidth) >= Frame->Width() &&
         At.Top + std::min<int>(Height, bm.bmHeight) >= Frame->Height();
}

// The pixels of the DIB section selected into a DC, top row first.
struct DibPixels {
  uint8_t* Top = nullptr;
  ptrdiff_t Stride = 0;  // from one row to the one below it
  int Width = 0, Height = 0, BitCount = 0;
  DWORD Compression = 0;
  DWORD Masks[3] = {};
};

bool PixelsOf(HDC DC, DibPixels& P) {
  auto* bitmap = static_cast<HBITMAP>(GetCurrentObject(DC, OBJ_BITMAP));
  DIBSECTION ds{};
  if (!bitmap || GetObjectA(bitmap, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits) return false;
  P.Width = ds.dsBm.bmWidth;
  P.Height = ds.dsBm.bmHeight;
  P.BitCount = ds.dsBm.bmBitsPixel;
  P.Compression = ds.dsBmih.biCompression;
  std::copy(ds.dsBitfields, ds.dsBitfields + 3, P.Masks);
  auto* bits = static_cast<uint8_t*>(ds.dsBm.bmBits);
  const ptrdiff_t row = ds.dsBm.bmWidthBytes;
  const bool bottomUp = ds.dsBmih.biHeight > 0;
  P.Top = bottomUp ? bits + row * (P.Height - 1) : bits;
  P.Stride = bottomUp ? -row : row;
  return true;
}

// SRCCOPY of the top-left Width x Height pixels between two DIB sections of
// one format without a palette is a copy of their bytes: done here at memory
// speed, which GDI's blit is not. False (nothing copied) for anything else.
bool CopySameFormat(HDC Dest, HDC Source, int Width, int Height) {
  DibPixels d, s;
  if (Width <= 0 || Height <= 0 || !PixelsOf(Dest, d) || !PixelsOf(Source, s)) return false;
  if (d.BitCount < 16 || d.BitCount != s.BitCount || d.Compression != s.Compression ||
      (d.Compression == BI_BITFIELDS && !std::equal(d.Masks, d.Masks + 3, s.Masks)))
    return false;
  Width = std::min({Width, d.Width, s.Width});
  Height = std::min({Height, d.Height, s.Height});
  const size_t bytes = static_cast<size_t>(Width) * static_cast<size_t>(d.BitCount / 8);
  GdiFlush();
  for (int y = 0; y < Height; ++y) std::memcpy(d.Top + d.Stride * y, s.Top + s.Stride * y, bytes);
  return true;
}

}  // namespace

int TTransitionEffect::ExecuteToFrames(TBitmap* OldFull, TBitmap* NewFull, TTEFrameEvent OnFrame, int FramesPerSecond) {
  FramesRun fr{OldFull, NewFull, std::move(OnFrame), FramesPerSecond, nullptr};
  if (FPrepared && NewFull) {
    // Made empty: only an effect that draws on it or reads it back gives it
    // its size (a full-size bitmap takes milliseconds to make).
    fr.Target = std::make_unique<TBitmap>();
    SetupBitmap(fr.Target.get(), nullptr, 0, 0, GetPixelFormat());
    fr.TargetWidth = std::max<int>(NewFull->Width(), FTargetRect.Width());
    fr.TargetHeight = std::max<int>(NewFull->Height(), FTargetRect.Height());
    if (FOldPicture && OldFull && !RefillArea(FOldPicture.get(), OldFull)) {
      // The grabbed picture goes before the area is made: one at a time.
      FOldPicture.reset();
      FOldPicture = TakeOldPicture(&fr);
    } else if (!FOldPicture && FOldPictureDue && OldFull) {
      FOldPicture = TakeOldPicture(&fr);
    }
  }
  FOldPictureDue = false;
  Run(fr.Target ? &fr : nullptr);
  return fr.Frames;
}

// The area of a full picture, widened like every bitmap of the run.
std::unique_ptr<TBitmap> TTransitionEffect::AreaOf(TBitmap* Full) const {
  TRect r = Widened(FTargetRect);
  auto b = std::make_unique<TBitmap>();
  SetupBitmap(b.get(), nullptr, r.Width(), r.Height(), GetPixelFormat());
  BitBlt(b->Canvas()->Handle(), 0, 0, r.Width(), r.Height(), Full->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
  return b;
}

bool TTransitionEffect::RefillArea(TBitmap* Area, TBitmap* Full) const {
  // Only where a new bitmap would come out the same: the same size and
  // format without a palette, every pixel copied over from Full.
  TRect r = Widened(FTargetRect);
  if (Area->BitCount() <= 8 || Area->PixelFormat() != GetPixelFormat() || Area->Width() != r.Width() ||
      Area->Height() != r.Height() || r.Left < 0 || r.Top < 0 || r.Right > Full->Width() || r.Bottom > Full->Height())
    return false;
  BitBlt(Area->Canvas()->Handle(), 0, 0, r.Width(), r.Height(), Full->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
  return true;
}

void TTransitionEffect::SizeFramesTarget() {
  if (!FFrames || FFrames->Target->Width() > 0) return;
  SetupBitmap(FFrames->Target.get(), nullptr, FFrames->TargetWidth, FFrames->TargetHeight, GetPixelFormat());
}

std::unique_ptr<TBitmap> TTransitionEffect::NewFrameBitmap(const TTETransitionData& Data) const {
  TBitmap* size = Data.FrameBackground ? Data.FrameBackground : Data.NewPicture;
  auto b = std::make_unique<TBitmap>();
  SetupBitmap(b.get(), nullptr, size ? size->Width() : Data.Width, size ? size->Height() : Data.Height,
              Data.PixelFormat);
  return b;
}

void TTransitionEffect::ComposeFrame(TTETransitionData& Data, TBitmap* Frame, TCanvas* Source) {
  HDC dc = Frame->Canvas()->Handle();
  HDC src = Source->Handle();
  // An area over the whole frame hides the background: one copy, not two.
  const bool covers = CopyCoversFrame(src, FTargetRect, Data.Width, Data.Height, Frame);
  if (Data.FrameBackground && !covers)
    BitBlt(dc, 0, 0, Frame->Width(), Frame->Height(), Data.FrameBackground->Canvas()->Handle(), 0, 0, SRCCOPY);
  if (!(covers && FTargetRect.Left == 0 && FTargetRect.Top == 0 && CopySameFormat(dc, src, Data.Width, Data.Height)))
    BitBlt(dc, FTargetRect.Left, FTargetRect.Top, Data.Width, Data.Height, src, 0, 0, SRCCOPY);
  if (Data.OnFrame) Data.OnFrame(Frame);
}
