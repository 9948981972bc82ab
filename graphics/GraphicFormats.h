// The registry of picture formats recognised by content. Formats are tested in
// the table's order, strong signatures first and the weakest (Targa, which has
// none) last. No entry claims Windows bitmap, icon, metafile or JPEG content:
// the picture loader reads those itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "RawImage.h"
#include "vcl/Classes.h"

namespace gfx {

struct TGraphicFormat {
  const char* Name;
  // Head holds the first min(RecognizeBytes, Size) bytes of the content.
  bool (*CanLoad)(const uint8_t* Head, size_t HeadSize, uint64_t Size);
  // Decodes the whole content or raises EInvalidGraphic.
  void (*Decode)(const uint8_t* Data, size_t Size, TRawImage& Image);
};

// Enough for every signature (Photo-CD's lies at 2048).
constexpr size_t RecognizeBytes = 4096;
// Content larger than this is not read into memory.
constexpr int64_t MaxContentBytes = 512 << 20;

const std::vector<const TGraphicFormat*>& FileFormatList();

// The first format that recognises the content, or nullptr. The stream's
// position is unchanged.
const TGraphicFormat* GraphicFromContent(vcl::TStream& Stream);
const TGraphicFormat* GraphicFromContent(const uint8_t* Data, size_t Size);

// Reads the stream from its position to its end into memory.
std::vector<uint8_t> ReadContent(vcl::TStream& Stream, const char* Format);

// The formats, one per family module.
extern const TGraphicFormat PNGFormat, GIFFormat, TIFFFormat, EPSFormat, PSDFormat, PSPFormat, PCDFormat,
    SGIFormat, AutodeskFormat, PCXFormat, PPMFormat, RLAFormat, TargaFormat;

}  // namespace gfx
