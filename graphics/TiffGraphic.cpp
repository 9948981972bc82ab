// TIFF through libtiff's RGBA reader, which covers every photometric and
// compression it was built with (deflate and JPEG strips among them).
#include <tiffio.h>

#include <cstring>

#include "GraphicFormats.h"

namespace gfx {
namespace {

// The client data of all the callbacks below. It lives on DecodeTIFF's stack, so the handle must
// be closed before that returns.
struct TMemTiff {
  const uint8_t* Data;
  toff_t Size, Pos;
  std::string Error;
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TMemTiff*>(h);
  if (n < 0 || m->Pos >= m->Size) return 0;
  // Near the end fewer bytes than asked for are delivered, and the count returned tells libtiff
  // so.
  toff_t k = std::min<toff_t>(static_cast<toff_t>(n), m->Size - m->Pos);
  std::memcpy(buf, m->Data + m->Pos, static_cast<size_t>(k));
  m->Pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TMemTiff*>(h);
  toff_t base = whence == SEEK_CUR ? m->Pos : whence == SEEK_END ? m->Size : 0;
  // toff_t is unsigned, so a backward step arrives wrapped and the addition wraps it back: 100
  // plus a wrapped -20 is 80. A position past the end is accepted; TiffRead then answers 0.
  m->Pos = base + off;
  return m->Pos;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TMemTiff*>(h)->Size; }
// Lets libtiff read straight from the caller's bytes, which must therefore outlive the handle.
// Unmapping has nothing to release.
int TiffMap(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<TMemTiff*>(h);
  *base = const_cast<uint8_t*>(m->Data);
  *size = m->Size;
  return 1;
}
void TiffUnmap(thandle_t, void*, toff_t) {}

int TiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* m = static_cast<TMemTiff*>(user);
  // The first message is kept, as later ones are often mere consequences of it.
  if (m->Error.empty()) {
    char buf[256];
    vsnprintf(buf, sizeof buf, fmt, ap);
    m->Error = buf;
  }
  // Nonzero tells libtiff the message is dealt with, so its global handler stays quiet.
  return 1;
}
int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool CanLoadTIFF(const uint8_t* Head, size_t HeadSize, uint64_t) {
  // Compared by length because the marks contain a zero byte. The number 42 (the asterisk) follows
  // the byte order mark, so BigTIFF with its 43 is not accepted.
  return HeadSize >= 4 &&
         (std::memcmp(Head, "II*\0", 4) == 0 || std::memcmp(Head, "MM\0*", 4) == 0);
}

void DecodeTIFF(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TMemTiff mem{Data, Size, 0, {}};
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, 4 * MaxPixelCount);
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffError, &mem);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarning, &mem);
  TIFF* tif = TIFFClientOpenExt("picture", "r", &mem, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                TiffMap, TiffUnmap, opts);
  // libtiff copies the options while opening, so they can go at once, whether or not that
  // succeeded.
  TIFFOpenOptionsFree(opts);
  // Prefers libtiff's own message to the general one. The code after each call relies on
  // RaiseInvalid not returning.
  auto fail = [&](const char* what) {
    std::string msg = mem.Error.empty() ? what : mem.Error;
    if (tif) TIFFClose(tif);
    RaiseInvalid("TIFF", msg);
  };
  if (!tif) fail("cannot open");
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  try {
    CheckPixelsForData(w, h, Size, DeflatePixelsPerByte, "TIFF");
    Image.Allocate(static_cast<int>(std::min<uint32_t>(w, INT32_MAX)), static_cast<int>(std::min<uint32_t>(h, INT32_MAX)),
                   "TIFF");
  } catch (...) {
    // The handle is closed by hand here, and the exception passes on unchanged instead of going
    // through fail.
    TIFFClose(tif);
    throw;
  }
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(tif, emsg)) fail(emsg);
  // libtiff decodes straight into the image's four-byte pixels, which saves a second buffer of the
  // same size.
  auto* raster = reinterpret_cast<uint32_t*>(Image.Pixels.data());
  if (!TIFFReadRGBAImageOriented(tif, w, h, raster, ORIENTATION_TOPLEFT, 0)) fail("read error");
  // A damaged strip is reported through the error handler while the read
  // still answers success for the rest.
  if (!mem.Error.empty()) fail("read error");
  TIFFClose(tif);
  // libtiff packs R in the low byte; we keep B there.
  for (size_t i = 0; i < Image.Pixels.size(); i += 4) std::swap(Image.Pixels[i], Image.Pixels[i + 2]);
  Image.DetectAlpha();
}

}  // namespace

const TGraphicFormat TIFFFormat = {"TIFF", CanLoadTIFF, DecodeTIFF};

}  // namespace gfx
