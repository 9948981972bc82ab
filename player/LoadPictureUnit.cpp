#include "LoadPictureUnit.h"

#include <vfw.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "App_Common.h"
#include "graphics/GraphicEx.h"
#include "vcl/Forms.h"
#include "vcl/Jpeg.h"
#include "vcl/System.h"

using namespace vcl;

// State of the latest load. LoadGraphic clears both at its start, so an error text has to be
// copied before the next load.
uint16_t LoadStatus = lsNothing;
std::string LoadErrorText;

namespace {

// The extensions the loader decodes; the rest of the table is known but not
// loadable (and 30 is the video).
bool IsLoadableIndex(uint8_t i) {
  static const uint8_t loadable[] = {0,  1,  2,  3,  5,  6,  7,  8,  9,  13, 22, 23, 24, 25, 27, 29, 33,
                                     34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 52};
  for (uint8_t l : loadable)
    if (l == i) return true;
  return false;
}

void SetLoadErrorText(const std::string& Text) {
  LoadStatus = lsFailed;
  LoadErrorText = Text;
}

void CropPicture(TPicture* Picture, const TRect& CropRect) {
  // Computed in 64 bits because the difference of two extreme 32-bit coordinates would overflow.
  const int64_t w = static_cast<int64_t>(CropRect.Right) - CropRect.Left;
  const int64_t h = static_cast<int64_t>(CropRect.Bottom) - CropRect.Top;
  if (w <= 0 || h <= 0 || w * h > gfx::MaxPixelCount) throw EInvalidGraphic("Invalid crop rectangle");
  // The graphic may be of any class, so it is first drawn onto a bitmap, from which a part can be
  // copied.
  auto whole = std::make_unique<TBitmap>();
  whole->SetPixelFormat(pf24bit);
  whole->SetSize(Picture->Width(), Picture->Height());
  if (!whole->Empty()) whole->Canvas()->Draw(0, 0, Picture->Graphic());
  auto part = std::make_unique<TBitmap>();
  part->SetSize(static_cast<int>(w), static_cast<int>(h));
  // Only the part of the rectangle that lies on the picture is read.
  TRect src(std::max<LONG>(CropRect.Left, 0), std::max<LONG>(CropRect.Top, 0),
            std::min<LONG>(CropRect.Right, whole->Width()), std::min<LONG>(CropRect.Bottom, whole->Height()));
  if (!src.IsEmpty()) {
    // The target is shifted by the crop's origin and has the size of the source, so nothing is
    // scaled. Cropping a 60 x 40 picture to (-10, 0, 90, 50) reads (0, 0, 60, 40) and writes it at
    // (10, 0, 70, 40) of a 100 x 50 bitmap.
    TRect dest(src.Left - CropRect.Left, src.Top - CropRect.Top, src.Right - CropRect.Left,
               src.Bottom - CropRect.Top);
    part->Canvas()->CopyRect(dest, whole->Canvas(), src);
  }
  Picture->Assign(part.get());
}

// Gives an empty title when there is no Application object.
std::string ApplicationTitle() { return Application ? Application->Title() : std::string(); }

// A photo's pixels are the largest thing the loader handles: it decodes
// straight from a memory stream's bytes (no copy of the file), and into the
// picture's own bitmap when it holds one, which keeps its memory when it
// has the photo's size.
void LoadJpeg(TStream& Stream, TPicture* Picture) {
  const int64_t avail = Stream.Size() - Stream.Position();
  if (avail <= 0) throw EInvalidGraphic("JPEG image is not valid");
  std::vector<uint8_t> copy;
  const uint8_t* bytes;
  if (auto* m = dynamic_cast<TMemoryStream*>(&Stream)) {
    bytes = static_cast<const uint8_t*>(m->Memory()) + m->Position();
    m->Seek(0, soEnd);
  } else {
    if (avail > MaxBitmapBytes) throw EInvalidGraphic("JPEG image is not valid");
    copy.resize(static_cast<size_t>(avail));
    Stream.ReadBuffer(copy.data(), static_cast<int32_t>(avail));
    bytes = copy.data();
  }
  const size_t size = static_cast<size_t>(avail);
  if (auto* held = dynamic_cast<TBitmap*>(Picture->Graphic())) {
    try {
      DecodeJpeg(bytes, size, *held);
    } catch (...) {
      // Half a photo over the last one is no picture.
      held->SetSize(0, 0);
      throw;
    }
    return;
  }
  TBitmap decoded;
  DecodeJpeg(bytes, size, decoded);
  Picture->Bitmap()->SetHandle(decoded.ReleaseHandle());
}

// Whether the first frame of a video stream can be asked for without the
// system's AVI library tripping over its own headers: it asserts (ending the
// process) on a position outside what it has read, and reads past the
// frame when the format claims more pixels than the frame's data holds.
bool SaneVideoStream(PAVISTREAM Stream, LONG Start, LONG Length) {
  // Some readers take the length as the end position: the start must lie
  // before it either way.
  if (Start < 0 || Length <= 0 || Start >= Length) return false;
  // The frame is in the file's index.
  if (AVIStreamFindSample(Stream, Start, FIND_ANY | FIND_NEXT) != Start) return false;
  LONG formatSize = 0;
  if (AVIStreamReadFormat(Stream, Start, nullptr, &formatSize) != 0) return false;
  if (formatSize < static_cast<LONG>(sizeof(BITMAPINFOHEADER)) || formatSize > 0x10000) return false;
  std::vector<uint8_t> format(static_cast<size_t>(formatSize));
  if (AVIStreamReadFormat(Stream, Start, format.data(), &formatSize) != 0) return false;
  BITMAPINFOHEADER bih;
  std::memcpy(&bih, format.data(), sizeof bih);
  const int64_t w = bih.biWidth, h = bih.biHeight < 0 ? -int64_t{bih.biHeight} : int64_t{bih.biHeight};
  if (bih.biSize < sizeof bih || bih.biSize > static_cast<DWORD>(formatSize)) return false;
  if (w <= 0 || h <= 0 || w > gfx::MaxPixelCount || h > gfx::MaxPixelCount || w * h > gfx::MaxPixelCount)
    return false;
  if (bih.biCompression == BI_RGB || bih.biCompression == BI_BITFIELDS) {
    // Uncompressed frames are handed over as they are stored, and are as
    // large as the format says: a smaller one is read past, a larger one
    // copied past the player's frame buffer.
    const unsigned bits = bih.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    LONG bytes = 0;
    if (AVIStreamRead(Stream, Start, 1, nullptr, 0, &bytes, nullptr) != 0) return false;
    if ((w * bits + 31) / 32 * 4 * h != bytes) return false;
  }
  return true;
}

}  // namespace

void SetLoadError(const std::exception& E) {
  // The text of bad_alloc depends on the runtime library and says little to a user, so it gets a
  // fixed message.
  if (dynamic_cast<const std::bad_alloc*>(&E)) SetLoadErrorText("Out of memory");
  else SetLoadErrorText(E.what());
}

uint16_t LoadGraphic(TStream& Stream, const std::string& FileName, TPicture* Picture) {
  LoadStatus = lsNothing;
  LoadErrorText.clear();
  uint8_t index = 0;
  if (!IsPictureFile(ExtractFileExt(FileName), index)) return LoadStatus;
  if (IsLoadableIndex(index)) {
    try {
      if (const gfx::TGraphicFormat* format = gfx::GraphicFromContent(Stream)) {
        auto graphic = std::make_unique<gfx::TGraphicExGraphic>(format);
        graphic->LoadFromStream(Stream);
        Picture->SetGraphic(graphic.get());
      } else if (index == 0) {
        Picture->Bitmap()->LoadFromStream(Stream);
      } else if (index == 1) {
        TMetafile metafile;
        metafile.LoadFromStream(Stream);
        Picture->SetGraphic(&metafile);
      } else if (index == 2) {
        TIcon icon;
        icon.LoadFromStream(Stream);
        Picture->SetGraphic(&icon);
      } else if (index == 3) {
        LoadJpeg(Stream, Picture);
      }
      LoadStatus = lsLoaded;
    } catch (const std::exception& e) {
      SetLoadError(e);
    }
  } else if (index == VideoExtensionIndex) {
    LoadStatus = LoadAviFirstFrame(FileName, Picture);
  } else {
    SetLoadErrorText(ApplicationTitle() + " does not recognize the format of " + FileName);
  }
  return LoadStatus;
}

uint16_t DoLoadPicture(TStream& Stream, const std::string& FileName, TPicture* Picture, std::string& ErrorText) {
  uint16_t status = LoadGraphic(Stream, FileName, Picture);
  ErrorText = LoadErrorText;
  return status;
}

uint16_t LoadPictureFromStream(TStream& Stream, const std::string& FileName, TPicture* Picture,
                               std::string& ErrorText, const TRect& CropRect, int32_t, bool, bool) {
  uint16_t status = DoLoadPicture(Stream, FileName, Picture, ErrorText);
  // A rectangle whose right edge is 0 or less means no cropping, so an all-zero one keeps the
  // whole picture. CropPicture raises for an empty or oversized rectangle, and that exception
  // leaves this function.
  if (status == lsLoaded && CropRect.Right > 0) CropPicture(Picture, CropRect);
  return status;
}

uint16_t LoadPictureFromFile(const std::string& FileName, TPicture* Picture, std::string& ErrorText,
                             const TRect& CropRect, int32_t, bool, bool) {
  try {
    // Sharing is left open because a video is opened a second time by name while this stream still
    // holds it. The try block also covers the cropping, so a bad rectangle ends as lsFailed here.
    TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
    return LoadPictureFromStream(file, FileName, Picture, ErrorText, CropRect);
  } catch (const std::exception& e) {
    SetLoadError(e);
    ErrorText = LoadErrorText;
    return lsFailed;
  }
}

uint16_t LoadAviFirstFrame(const std::string& FileName, TPicture* Picture) {
  uint16_t result = lsNothing;
  auto work = std::make_unique<TBitmap>();
  bool failed = false;
  auto fail = [&](const std::string& text) {
    SetLoadErrorText(text);
    failed = true;
  };
  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PGETFRAME frames = nullptr;
  HDRAWDIB dd = nullptr;
  if (AVIFileOpenA(&file, FileName.c_str(), OF_READ | OF_SHARE_DENY_NONE, nullptr) != 0) {
    file = nullptr;
    fail("Unable to open file");
  }
  if (!failed && AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) != 0) {
    stream = nullptr;
    fail("Audio file--unsupported");
  }
  LONG start = 0, end = 0;
  if (!failed) {
    start = AVIStreamStart(stream);
    const LONG length = AVIStreamLength(stream);
    // The first frame is the one at the stream's start, asked for only when
    // the headers leave it where the library can reach it.
    if (!SaneVideoStream(stream, start, length)) {
      fail("Damaged video stream");
    } else {
      end = static_cast<LONG>(std::min<int64_t>(int64_t{start} + length, INT32_MAX));
      frames = AVIStreamGetFrameOpen(stream, nullptr);
      if (!frames) fail("Error on frame open");
    }
  }
  if (!failed) {
    dd = DrawDibOpen();
    if (!dd) fail("Unable to open a DIB for drawing");
  }
  if (!failed) {
    try {
      AVISTREAMINFOA info{};
      AVIStreamInfoA(stream, &info, sizeof info);
      double rate = info.dwScale ? static_cast<double>(info.dwRate) / info.dwScale : 0;
      LONG frameTime = rate > 0 ? static_cast<LONG>(Round(1000.0 / rate - 0.5)) : 0;
      DrawDibStart(dd, frameTime);
      if (AVIStreamBeginStreaming(stream, start, end, 1000) != 0) throw Exception("Error on AVIBegin");
      auto* bih = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, start));
      if (bih) {
        const LONG w = bih->biWidth, h = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
        gfx::CheckImageSize(w, h, "AVI frame");
        // A colour table of biClrUsed entries; 0 means the full table for
        // formats of 8 bits or fewer.
        DWORD colors = bih->biClrUsed;
        if (!colors && bih->biBitCount <= 8) colors = 1u << bih->biBitCount;
        const uint8_t* bits = reinterpret_cast<const uint8_t*>(bih) + bih->biSize + colors * sizeof(RGBQUAD);
        work->SetSize(w, h);
        HDC dc = work->Canvas()->Handle();
        DrawDibDraw(dd, dc, 0, 0, -1, -1, bih, const_cast<uint8_t*>(bits), 0, 0, w, h, 0);
        DrawDibRealize(dd, dc, FALSE);
        DrawDibEnd(dd);
      }
      AVIStreamEndStreaming(stream);
      DrawDibStop(dd);
      result = lsLoaded;
    } catch (const std::exception& e) {
      SetLoadError(e);
      failed = true;
    }
  }
  // Everything opened is released on every path: a video left open could
  // not be deleted with the temporary folder.
  if (dd) DrawDibClose(dd);
  if (frames) AVIStreamGetFrameClose(frames);
  if (stream) AVIStreamRelease(stream);
  if (file) AVIFileRelease(file);
  AVIFileExit();
  if (result == lsLoaded) Picture->Bitmap()->Assign(work.get());
  return result;
}

bool DamagedVideoStream(const std::string& FileName) {
  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  bool damaged = false;
  if (AVIFileOpenA(&file, FileName.c_str(), OF_READ | OF_SHARE_DENY_NONE, nullptr) == 0) {
    if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == 0) {
      damaged = !SaneVideoStream(stream, AVIStreamStart(stream), AVIStreamLength(stream));
      AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
  }
  AVIFileExit();
  return damaged;
}
