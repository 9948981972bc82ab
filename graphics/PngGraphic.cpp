// PNG through libpng's simplified reader, which checks the stream's CRCs and
// lengths itself; we only add the pixel cap before anything is allocated.
#include <png.h>

#include <algorithm>
#include <cstring>

#include "GraphicFormats.h"

namespace gfx {
namespace {

bool CanLoadPNG(const uint8_t* Head, size_t HeadSize, uint64_t) {
  return HeadSize >= 8 && png_sig_cmp(Head, 0, 8) == 0;
}

// libpng's simplified reader only warns about a chunk longer than it
// allows, and takes an ancillary chunk's claimed size in memory before it
// finds the data missing: every chunk up to the end must lie in the file.
void CheckChunksFit(const uint8_t* Data, size_t Size) {
  TByteReader r(Data, Size, "PNG");
  r.Seek(8);
  while (r.Remaining() >= 8) {
    const uint32_t length = r.U32BE();
    const bool end = std::memcmp(r.Take(4), "IEND", 4) == 0;
    if (length > r.Remaining()) r.Fail("chunk longer than the file");
    r.Skip(length);
    if (end) return;
    r.Skip(std::min<size_t>(4, r.Remaining()));  // its CRC, which libpng checks
  }
}

void DecodePNG(const uint8_t* Data, size_t Size, TRawImage& Image) {
  CheckChunksFit(Data, Size);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, Data, Size)) RaiseInvalid("PNG", png.message);
  try {
    CheckPixelsForData(png.width, png.height, Size, DeflatePixelsPerByte, "PNG");
    png.format = PNG_FORMAT_BGRA;
    Image.Allocate(static_cast<int>(png.width), static_cast<int>(png.height), "PNG");
  } catch (...) {
    png_image_free(&png);
    throw;
  }
  if (!png_image_finish_read(&png, nullptr, Image.Pixels.data(), static_cast<png_int_32>(png.width * 4), nullptr))
    RaiseInvalid("PNG", png.message);
  Image.DetectAlpha();
}

}  // namespace

const TGraphicFormat PNGFormat = {"PNG", CanLoadPNG, DecodePNG};

}  // namespace gfx
