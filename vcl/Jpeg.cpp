#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace vcl {

VCL_IMPLEMENT_CLASS(TJPEGImage, TGraphic)

int TJPEGImage::DisplayBits = 0;

namespace {

constexpr int64_t MaxJpegBytes = 128 * 1024 * 1024;
// Progressive files may carry any number of scans; real ones have a few dozen.
constexpr int MaxScans = 1000;

// libjpeg reports errors by calling error_exit, which must not return: it
// jumps back to the setjmp of the function that called into the library,
// which then raises. Only C frames lie between the two.
struct ErrorMgr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool stopped;  // by DecodeShouldStop, not by the data
};

void ErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<ErrorMgr*>(c->err);
  c->err->format_message(c, e->message);
  std::longjmp(e->jump, 1);
}

void Quiet(j_common_ptr, int) {}

// Called all through the decode, also while a progressive file's scans are
// read in before the first row comes out.
void Progress(j_common_ptr c) {
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  auto* e = reinterpret_cast<ErrorMgr*>(c->err);
  if (d->input_scan_number > MaxScans) {
    std::snprintf(e->message, sizeof e->message, "JPEG image has too many scans");
    std::longjmp(e->jump, 1);
  }
  if (DecodeShouldStop()) {
    e->stopped = true;
    std::longjmp(e->jump, 1);
  }
}

struct Decompressor {
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  jpeg_progress_mgr progress;
  Decompressor(const uint8_t* data, size_t size) {
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = Quiet;  // corrupt-data warnings still decode
    err.message[0] = 0;
    err.stopped = false;
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = Progress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// A picture beyond the pixel cap is an error before anything is allocated.
void CheckSize(Decompressor& d) {
  // Needs a header already read and d.err.jump already set, since it reports by jumping there.
  // Each pixel counts as 4 bytes whatever the output format, so 10000 x 5000 is weighed as
  // 200,000,000 bytes.
  const int64_t pixels = static_cast<int64_t>(d.cinfo.image_width) * d.cinfo.image_height;
  if (pixels <= 0 || pixels * 4 > MaxBitmapBytes) {
    std::snprintf(d.err.message, sizeof d.err.message, "JPEG image is too large");
    std::longjmp(d.err.jump, 1);
  }
}

// The picture's size from a valid header; raises EInvalidGraphic otherwise.
void ReadHeader(const std::vector<uint8_t>& data, int& w, int& h) {
  Decompressor d(data.data(), data.size());
  if (setjmp(d.err.jump)) {
    if (d.err.stopped) throw EAbort();
    throw EInvalidGraphic(std::string("JPEG error: ") + d.err.message);
  }
  jpeg_read_header(&d.cinfo, TRUE);
  CheckSize(d);
  w = static_cast<int>(d.cinfo.image_width);
  h = static_cast<int>(d.cinfo.image_height);
}

int ScreenBits() {
  HDC dc = GetDC(nullptr);
  // Colour depth may be split over planes: 4 planes of 1 bit make 4 bits per pixel.
  int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  return bits;
}

}  // namespace

void DecodeJpeg(const uint8_t* Data, size_t Size, TBitmap& Into, TJPEGPixelFormat PixelFormat) {
  if (!Data || Size == 0 || Size > static_cast<size_t>(MaxJpegBytes)) throw EInvalidGraphic("JPEG image is not valid");
  const int display = TJPEGImage::DisplayBits > 0 ? TJPEGImage::DisplayBits : ScreenBits();
  const bool indexed = PixelFormat == jf8Bit || display <= 8;
  Decompressor d(Data, Size);
  if (setjmp(d.err.jump)) {
    if (d.err.stopped) throw EAbort();
    throw EInvalidGraphic(std::string("JPEG error: ") + d.err.message);
  }
  jpeg_read_header(&d.cinfo, TRUE);
  CheckSize(d);
  const bool gray = d.cinfo.num_components == 1;
  if (!indexed) {
    d.cinfo.out_color_space = JCS_EXT_BGR;  // the DIB's own byte order
  } else if (gray) {
    d.cinfo.out_color_space = JCS_GRAYSCALE;
  } else {
    d.cinfo.out_color_space = JCS_RGB;
    d.cinfo.quantize_colors = TRUE;
    d.cinfo.desired_number_of_colors = 256;
    d.cinfo.two_pass_quantize = TRUE;
  }
  jpeg_start_decompress(&d.cinfo);
  const int w = static_cast<int>(d.cinfo.output_width), h = static_cast<int>(d.cinfo.output_height);
  if (indexed) {
    // Grey levels index themselves; otherwise the quantiser's colour map.
    const int n = gray ? 256 : d.cinfo.actual_number_of_colors;
    std::vector<uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 256);
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i) {
      BYTE r = gray ? static_cast<BYTE>(i) : d.cinfo.colormap[0][i];
      BYTE g = gray ? static_cast<BYTE>(i) : d.cinfo.colormap[1][i];
      BYTE b = gray ? static_cast<BYTE>(i) : d.cinfo.colormap[2][i];
      lp->palPalEntry[i] = PALETTEENTRY{r, g, b, 0};
    }
    Into.SetSize(0, 0);
    Into.SetPixelFormat(pf8bit);
    Into.SetPalette(CreatePalette(lp));
    Into.SetSize(w, h);
  } else if (Into.Empty() || Into.PixelFormat() != pf24bit || Into.Width() != w || Into.Height() != h ||
             Into.Palette()) {
    // A bitmap that already has the decoded size keeps its DIB; any other
    // gets one, whose pixels the rows below all overwrite.
    Into.SetSize(0, 0);
    Into.SetPalette(nullptr);
    Into.SetPixelFormat(pf24bit);
    Into.SetSizeToOverwrite(w, h);
  }
  // Rows straight into the DIB: top row first, each one stride lower in memory.
  uint8_t* row = Into.ScanLine(0);
  const int32_t stride = DibRowBytes(w, indexed ? 8 : 24);
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW rows[1] = {row - static_cast<ptrdiff_t>(stride) * d.cinfo.output_scanline};
    jpeg_read_scanlines(&d.cinfo, rows, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
}

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat pf) {
  if (pf == FPixelFormat) return;
  FPixelFormat = pf;
  FBitmap.reset();
}

void TJPEGImage::LoadFromStream(TStream& s) {
  const int64_t avail = s.Size() - s.Position();
  // Reading starts at the current position, not at the start of the stream. The upper limit also
  // keeps the int32_t casts here and in SaveToStream exact.
  if (avail <= 0 || avail > MaxJpegBytes) throw EInvalidGraphic("JPEG image is not valid");
  std::vector<uint8_t> data(static_cast<size_t>(avail));
  s.ReadBuffer(data.data(), static_cast<int32_t>(avail));
  // Writes the size only when the header is good, and FData is replaced after that, so a rejected
  // file leaves the previous picture as it was.
  ReadHeader(data, FWidth, FHeight);
  FData = std::move(data);
  FBitmap.reset();
}

void TJPEGImage::SaveToStream(TStream& s) const {
  // Writes the bytes as they were loaded, with no second encoding and so no further loss.
  if (!FData.empty()) s.WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

void TJPEGImage::DIBNeeded() const {
  if (FBitmap || FData.empty()) return;
  auto bmp = std::make_unique<TBitmap>();
  DecodeJpeg(FData.data(), FData.size(), *bmp, FPixelFormat);
  FBitmap = std::move(bmp);
}

TBitmap* TJPEGImage::Bitmap() const {
  DIBNeeded();
  // Null when no image is loaded. The bitmap stays owned here, and the pointer goes stale once the
  // cache is dropped.
  return FBitmap.get();
}

HPALETTE TJPEGImage::Palette() const {
  try {
    DIBNeeded();
  } catch (const EInvalidGraphic&) {
    // A damaged image has no palette here, whereas Draw and Bitmap let the exception out.
    return nullptr;
  }
  return FBitmap ? FBitmap->Palette() : nullptr;
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& r) const {
  DIBNeeded();
  if (FBitmap) FBitmap->Draw(canvas, r);
}

void TJPEGImage::Assign(const TPersistent* Source) {
  if (!Source) {
    FData.clear();
    FWidth = FHeight = 0;
    FBitmap.reset();
    return;
  }
  if (auto* j = dynamic_cast<const TJPEGImage*>(Source)) {
    if (j == this) return;
    FData = j->FData;
    FWidth = j->FWidth;
    FHeight = j->FHeight;
    FPixelFormat = j->FPixelFormat;
    // Copying a decoded bitmap spares the copy a second decode; without one, the copy decodes when
    // first needed.
    FBitmap.reset(j->FBitmap ? static_cast<TBitmap*>(j->FBitmap->Clone()) : nullptr);
    return;
  }
  TPersistent::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest) const {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    DIBNeeded();
    b->Assign(FBitmap.get());
    return;
  }
  TGraphic::AssignTo(Dest);
}

TGraphic* TJPEGImage::Clone() const {
  auto* j = new TJPEGImage;
  j->Assign(this);
  return j;
}

}  // namespace vcl
