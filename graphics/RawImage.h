// The decoders' common output and input: a plain top-down BGRA pixel buffer,
// and a bounds-checked reader over the file's bytes. Nothing here touches GDI.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vcl/SysUtils.h"

namespace gfx {

// Raised for every damaged, truncated or oversized picture.
class EInvalidGraphic : public vcl::Exception {
  using vcl::Exception::Exception;
};

// No decoder allocates pixels for a picture larger than this: 64 Mi pixels,
// which at 4 bytes each is the largest bitmap the component library makes.
constexpr int64_t MaxPixelCount = int64_t(64) << 20;

// Checks a size read from a file before anything is allocated for it.
void CheckImageSize(int64_t width, int64_t height, const char* format);

// Rejects a header that claims more pixels than Bytes of data could hold at
// the format's best compression (MaxPixelsPerByte), so a tiny file never
// makes a decoder allocate for a huge picture.
void CheckPixelsForData(int64_t width, int64_t height, uint64_t bytes, int64_t maxPixelsPerByte, const char* format);
// Deflate, LZW: at most about 1032 bytes from one, and 8 pixels in a byte.
constexpr int64_t DeflatePixelsPerByte = 8 * 1032;

struct TRawImage {
  int Width = 0;
  int Height = 0;
  // False: the alpha bytes are 255 and mean nothing.
  bool HasAlpha = false;
  std::vector<uint8_t> Pixels;  // B, G, R, A; rows top-down, Width * 4 bytes each

  // Sizes the buffer (opaque black) after CheckImageSize.
  void Allocate(int width, int height, const char* format);
  uint8_t* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * Width * 4; }
  const uint8_t* Row(int y) const { return Pixels.data() + static_cast<size_t>(y) * Width * 4; }
  void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    uint8_t* p = Row(y) + x * 4;
    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
  }
  // Drops the alpha channel when every pixel is opaque.
  void DetectAlpha();
};

// Reads from a byte span; every read past its end raises EInvalidGraphic.
class TByteReader {
 public:
  TByteReader(const uint8_t* data, size_t size, const char* format) : FData(data), FSize(size), FFormat(format) {}

  size_t Size() const { return FSize; }
  size_t Position() const { return FPos; }
  size_t Remaining() const { return FSize - FPos; }
  const uint8_t* Data() const { return FData; }
  void Seek(size_t pos) {
    if (pos > FSize) Fail("truncated");
    FPos = pos;
  }
  void Skip(size_t n) {
    if (n > Remaining()) Fail("truncated");
    FPos += n;
  }
  const uint8_t* Take(size_t n) {
    if (n > Remaining()) Fail("truncated");
    const uint8_t* p = FData + FPos;
    FPos += n;
    return p;
  }
  uint8_t U8() { return *Take(1); }
  uint16_t U16LE() {
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  uint16_t U16BE() {
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
  }
  uint32_t U32LE() {
    const uint8_t* p = Take(4);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  uint32_t U32BE() {
    const uint8_t* p = Take(4);
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  }
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
  const char* FFormat;
};

[[noreturn]] void RaiseInvalid(const char* format, const std::string& what);

}  // namespace gfx
