// GIF through giflib: the first frame, placed on the logical screen.
#include <gif_lib.h>

#include <cstring>

#include "GraphicFormats.h"

namespace gfx {
namespace {

struct TMemSource {
  const uint8_t* Data;
  size_t Size, Pos;
};

// Feeds giflib from memory. Pos never passes Size, so near the end fewer bytes than asked are
// returned, then 0; a negative length also reads nothing.
int ReadMem(GifFileType* gif, GifByteType* buf, int len) {
  auto* src = static_cast<TMemSource*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(len < 0 ? 0 : len), src->Size - src->Pos);
  std::memcpy(buf, src->Data + src->Pos, n);
  src->Pos += n;
  return static_cast<int>(n);
}

bool CanLoadGIF(const uint8_t* Head, size_t HeadSize, uint64_t) {
  return HeadSize >= 6 && (std::memcmp(Head, "GIF87a", 6) == 0 || std::memcmp(Head, "GIF89a", 6) == 0);
}

// Closes the decoder on every way out of DecodeGIF, including the exceptions raised between
// records.
struct TGifCloser {
  GifFileType* Gif;
  ~TGifCloser() {
    int err;
    if (Gif) DGifCloseFile(Gif, &err);
  }
};

[[noreturn]] void GifFail(int code) {
  const char* msg = GifErrorString(code);
  RaiseInvalid("GIF", msg ? msg : "read error");
}

// Walks the records until the first image, remembering the transparent index from the extensions
// before it, then paints that frame and returns. Reaching the terminator first means there is no
// picture.
void DecodeGIF(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TMemSource src{Data, Size, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, ReadMem, &err);
  if (!gif) GifFail(err);
  TGifCloser closer{gif};
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) GifFail(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) RaiseInvalid("GIF", "no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) GifFail(gif->Error);
      // In giflib's block ext[0] is the length, so at least 4 is needed before ext[4], the
      // transparent index, may be read. Bit 0 of the flags says whether that index counts; a later
      // block without it resets the value to -1.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
      // The remaining sub-blocks have to be read off before the next record type can be asked for.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) GifFail(gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) GifFail(gif->Error);
    const GifImageDesc& d = gif->Image;
    // A frame's own colour table takes precedence over the screen's.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0) RaiseInvalid("GIF", "no colour table");
    CheckPixelsForData(d.Width, d.Height, Size, DeflatePixelsPerByte, "GIF");
    // Without a screen size the frame's extent is used: Left 10 and Width 50 give 60.
    int sw = gif->SWidth > 0 ? gif->SWidth : d.Left + d.Width;
    int sh = gif->SHeight > 0 ? gif->SHeight : d.Top + d.Height;
    CheckPixelsForData(sw, sh, Size, DeflatePixelsPerByte, "GIF");
    Image.Allocate(sw, sh, "GIF");
    // Zero bytes leave the canvas fully transparent, and pixels with the transparent index are
    // skipped below, so they stay that way.
    if (transparent >= 0) {
      std::fill(Image.Pixels.begin(), Image.Pixels.end(), 0);
    } else if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
      const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
      for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) Image.SetPixel(x, y, c.Red, c.Green, c.Blue);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    // Interlaced frames come in four passes: every 8th row from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    int passes = d.Interlace ? 4 : 1;
    for (int p = 0; p < passes; ++p) {
      // With 10 interlaced rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
      for (int y = d.Interlace ? start[p] : 0; y < d.Height; y += d.Interlace ? step[p] : 1) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) GifFail(gif->Error);
        int ty = d.Top + y;
        // The test follows the read because a row off the screen must still be taken from the
        // decoder, or later rows would shift.
        if (ty < 0 || ty >= sh) continue;
        for (int x = 0; x < d.Width; ++x) {
          int tx = d.Left + x;
          if (tx < 0 || tx >= sw) continue;
          int i = line[x];
          if (i == transparent) continue;
          // An index beyond the table falls back to its first colour instead of reading past the
          // end.
          if (i >= map->ColorCount) i = 0;
          const GifColorType& c = map->Colors[i];
          Image.SetPixel(tx, ty, c.Red, c.Green, c.Blue);
        }
      }
    }
    Image.HasAlpha = transparent >= 0;
    return;
  }
}

}  // namespace

const TGraphicFormat GIFFormat = {"GIF", CanLoadGIF, DecodeGIF};

}  // namespace gfx
