// JPEG images over libjpeg-turbo. The compressed bytes are kept; the image is
// decoded into a TBitmap when it is first drawn or asked for.
#pragma once
#include <memory>
#include <vector>

#include "Graphics.h"

namespace vcl {

enum TJPEGPixelFormat : uint8_t { jf24Bit, jf8Bit };

// Decodes the JPEG file of Size bytes at Data into Into as a TJPEGImage of
// PixelFormat does: a 24-bit bitmap that already has the picture's size
// keeps its DIB (no new memory), any other is made anew. Raises
// EInvalidGraphic for a damaged file and EAbort when DecodeShouldStop says
// so; Into then holds no valid picture.
void DecodeJpeg(const uint8_t* Data, size_t Size, TBitmap& Into, TJPEGPixelFormat PixelFormat = jf24Bit);

class TJPEGImage : public TGraphic {
  VCL_DECLARE_CLASS(TJPEGImage)
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  TJPEGImage(const TJPEGImage&) = delete;
  TJPEGImage& operator=(const TJPEGImage&) = delete;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return FData.empty(); }

  // jf24Bit decodes to pf24bit, except on a display of 8 bits per pixel or
  // fewer, where (as with jf8Bit) libjpeg quantises to a 256-colour palette
  // and the bitmap is pf8bit.
  TJPEGPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat pf);
  // The display depth the choice above looks at; 0 asks the screen. A
  // process-wide setting for tests.
  static int DisplayBits;

  // Decodes now (a damaged image raises EInvalidGraphic).
  void DIBNeeded() const;
  // The decoded picture.
  TBitmap* Bitmap() const;
  HPALETTE Palette() const override;

  void Assign(const TPersistent* Source) override;
  void Draw(TCanvas* canvas, const TRect& r) const override;
  // Reads the rest of the stream; the header is checked at once.
  void LoadFromStream(TStream& s) override;
  void SaveToStream(TStream& s) const override;
  TGraphic* Clone() const override;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  std::vector<uint8_t> FData;
  int FWidth = 0, FHeight = 0;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
  mutable std::unique_ptr<TBitmap> FBitmap;
};

}  // namespace vcl
