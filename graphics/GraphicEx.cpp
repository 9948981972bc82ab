/*
 * Connects the format decoders and the Hermite resampler to VCL bitmaps. Loading goes from stream
 * to bytes, to a TRawImage, to the bitmap itself; scaling works on views of the bitmaps' own
 * memory.
 */
#include "GraphicEx.h"

#include <cstring>

#include "Resample.h"

namespace gfx {

VCL_IMPLEMENT_CLASS(TGraphicExGraphic, vcl::TBitmap)

void RawImageToBitmap(const TRawImage& Image, vcl::TBitmap& Bitmap) {
  // Emptying the bitmap first leaves no old pixels to convert when the format changes.
  Bitmap.SetSize(0, 0);
  Bitmap.SetPixelFormat(Image.HasAlpha ? vcl::pf32bit : vcl::pf24bit);
  Bitmap.SetSize(Image.Width, Image.Height);
  for (int y = 0; y < Image.Height; ++y) {
    const uint8_t* in = Image.Row(y);
    uint8_t* out = Bitmap.ScanLine(y);
    if (Image.HasAlpha) {
      std::memcpy(out, in, static_cast<size_t>(Image.Width) * 4);
      continue;
    }
    // Drops the fourth byte of each pixel, as the 24-bit format has no room for it.
    for (int x = 0; x < Image.Width; ++x, in += 4, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
  }
}

void TGraphicExGraphic::LoadFromStream(vcl::TStream& Stream) {
  std::vector<uint8_t> data = ReadContent(Stream, FFormat->Name);
  TRawImage image;
  FFormat->Decode(data.data(), data.size(), image);
  data = {};
  // The bitmap is touched only now, so a failed read or decode leaves its former picture in place.
  RawImageToBitmap(image, *this);
}

namespace {

TPixelView View(vcl::TBitmap& b) {
  // Bottom-up DIB: each row below lies one padded row lower in memory.
  return {b.ScanLine(0), -static_cast<ptrdiff_t>(vcl::DibRowBytes(b.Width(), b.BitCount())), b.Width(), b.Height()};
}

}  // namespace

// Target must not be Source: the direct path empties Target before it reads Source. An empty
// source or a size of zero or less gives an empty Target, without copying the transparency.
void Stretch(int NewWidth, int NewHeight, TResamplingFilter Filter, double Radius, vcl::TBitmap* Source,
             vcl::TBitmap* Target) {
  (void)Filter;
  if (NewWidth <= 0 || NewHeight <= 0 || Source->Empty()) {
    Target->SetSize(0, 0);
    return;
  }
  int bits = Source->BitCount();
  bool direct = Source->PixelFormat() != vcl::pfCustom && (bits == 24 || bits == 32);
  if (direct) {
    Target->SetSize(0, 0);
    Target->SetPixelFormat(Source->PixelFormat());
    Target->SetSize(NewWidth, NewHeight);
    HermiteStretch(View(*Source), View(*Target), bits / 8, Radius);
  } else {
    // Filter in 24 bits; drawing the result into a bitmap of the source's
    // own format lets GDI map it to that format's colours.
    vcl::TBitmap in, out;
    in.Assign(Source);
    in.SetPixelFormat(vcl::pf24bit);
    out.SetPixelFormat(vcl::pf24bit);
    out.SetSize(NewWidth, NewHeight);
    HermiteStretch(View(in), View(out), 3, Radius);
    // Assign brings over the source's format and colour table; its pixels are then replaced by the
    // drawn result.
    Target->Assign(Source);
    Target->SetSize(NewWidth, NewHeight);
    Target->Canvas()->Draw(0, 0, &out);
  }
  Target->SetTransparent(Source->Transparent());
}

}  // namespace gfx
