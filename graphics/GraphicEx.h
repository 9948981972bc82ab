// The image-format pack as the player sees it: graphic classes found by
// content, decoded into bitmaps, and the Hermite resampler on bitmaps.
#pragma once
#include "GraphicFormats.h"
#include "vcl/Graphics.h"

namespace gfx {

// A bitmap that reads its stream with one registered format: 24 bits per
// pixel, or 32 when the picture carries alpha.
class TGraphicExGraphic : public vcl::TBitmap {
  VCL_DECLARE_CLASS(TGraphicExGraphic)
 public:
  explicit TGraphicExGraphic(const TGraphicFormat* Format) : FFormat(Format) {}
  const TGraphicFormat* Format() const { return FFormat; }
  // Decodes from the stream's position to its end; raises EInvalidGraphic.
  void LoadFromStream(vcl::TStream& Stream) override;

 private:
  const TGraphicFormat* FFormat;
};

// Copies a decoded picture into Bitmap (pf24bit, or pf32bit with alpha).
void RawImageToBitmap(const TRawImage& Image, vcl::TBitmap& Bitmap);

// The pack's filter numbers; the player asks only for the Hermite filter.
enum TResamplingFilter : uint8_t { sfHermite = 2 };

// Resamples Source to NewWidth x NewHeight into Target, which takes Source's
// pixel format (colour table included) and transparency. Indexed and 15/16-bit
// pictures are filtered in 24 bits and mapped back to their own colours.
void Stretch(int NewWidth, int NewHeight, TResamplingFilter Filter, double Radius, vcl::TBitmap* Source,
             vcl::TBitmap* Target);

}  // namespace gfx
