#include "RotateBitmapUnit.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace vcl;

namespace {

// The turns work on three bytes a pixel; a bitmap of another format is
// brought to 24 bits first rather than written past its rows.
void Ensure24Bit(TBitmap* Bitmap) {
  if (Bitmap->PixelFormat() != pf24bit) Bitmap->SetPixelFormat(pf24bit);
}

// The whole bitmap as a 32-bit bottom-up DIB read through the screen's DC.
std::vector<uint8_t> ReadAs32Bit(TBitmap* Bitmap) {
  const int w = Bitmap->Width(), h = Bitmap->Height();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  bi.bmiHeader.biSizeImage = static_cast<DWORD>(w) * h * 4;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  HDC screen = GetDC(nullptr);
  GdiFlush();
  int rows = GetDIBits(screen, Bitmap->Handle(), 0, static_cast<UINT>(h), pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != h) throw EInvalidGraphicOperation("Cannot read the bitmap's pixels");
  return pixels;
}

// Src(x, y) answers the source column and row for target column x, row y.
template <class Src>
void RotateQuarter(TBitmap* Bitmap, Src source) {
  const int w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return;
  Ensure24Bit(Bitmap);
  std::vector<uint8_t> copy = ReadAs32Bit(Bitmap);
  Bitmap->SetSize(h, w);
  for (int y = 0; y < w; ++y) {
    uint8_t* out = Bitmap->ScanLine(y);
    for (int x = 0; x < h; ++x, out += 3) {
      auto [sx, sy] = source(x, y);
      const uint8_t* p = copy.data() + (static_cast<size_t>(h - 1 - sy) * w + sx) * 4;
      out[0] = p[0], out[1] = p[1], out[2] = p[2];
    }
  }
}

}  // namespace

void RotateBitmap90(TBitmap* Bitmap) {
  const int h = Bitmap->Height();
  RotateQuarter(Bitmap, [h](int x, int y) { return std::pair{y, h - 1 - x}; });
}

void RotateBitmap270(TBitmap* Bitmap) {
  const int w = Bitmap->Width();
  RotateQuarter(Bitmap, [w](int x, int y) { return std::pair{w - 1 - y, x}; });
}

void RotateBitmap180(TBitmap* Bitmap) {
  const int w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return;
  Ensure24Bit(Bitmap);
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(Bitmap);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = Bitmap->ScanLine(y);
    uint8_t* out = copy->ScanLine(h - 1 - y);
    for (int x = 0; x < w; ++x) std::memcpy(out + 3 * (w - 1 - x), in + 3 * x, 3);
  }
  Bitmap->Assign(copy.get());
}
