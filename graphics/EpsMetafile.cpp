/*
 * Plays a Windows metafile onto a white 32-bit DIB section and copies the memory into Image as
 * opaque pixels.
 */
#include "EpsMetafile.h"

#include <windows.h>

#include <cstring>

namespace gfx {

void PlayMetafilePreview(const uint8_t* Data, size_t Size, int width, int height, TRawImage& Image) {
  // The extents are in hundredths of a millimetre: 72 points are one inch, or 2540.
  METAFILEPICT pict{MM_ANISOTROPIC, width * 2540 / 72, height * 2540 / 72, nullptr};
  HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(Size), Data, nullptr, &pict);
  if (!emf) RaiseInvalid("EPS", "invalid metafile preview");
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so its rows can be copied in one block.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  bool ok = false;
  if (dib) {
    HGDIOBJ old = SelectObject(dc, dib);
    std::memset(bits, 255, static_cast<size_t>(width) * height * 4);
    RECT rc{0, 0, width, height};
    ok = PlayEnhMetaFile(dc, emf, &rc);
    // GDI may batch drawing calls, so they are flushed before the memory is read directly.
    GdiFlush();
    if (ok) {
      Image.Allocate(width, height, "EPS");
      std::memcpy(Image.Pixels.data(), bits, Image.Pixels.size());
      // GDI drawing does not maintain the fourth byte, so it is set to opaque here.
      for (size_t i = 3; i < Image.Pixels.size(); i += 4) Image.Pixels[i] = 255;
    }
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(dc, old);
    DeleteObject(dib);
  }
  if (dc) DeleteDC(dc);
  DeleteEnhMetaFile(emf);
  if (!ok) RaiseInvalid("EPS", "cannot draw the metafile preview");
}

}  // namespace gfx
