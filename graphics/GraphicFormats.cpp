/*
 * Finds the decoder for a picture by asking each format in turn about the first bytes, and reads a
 * stream's remaining content into memory for decoding.
 */
#include "GraphicFormats.h"

#include <algorithm>

namespace gfx {

// The order matters, since both lookups return the first format that accepts the data.
const std::vector<const TGraphicFormat*>& FileFormatList() {
  static const std::vector<const TGraphicFormat*> list = {
      &PNGFormat, &GIFFormat, &TIFFFormat, &EPSFormat, &PSDFormat, &PSPFormat,  &PCDFormat,
      &SGIFormat, &AutodeskFormat, &PCXFormat, &PPMFormat, &RLAFormat, &TargaFormat};
  return list;
}

const TGraphicFormat* GraphicFromContent(const uint8_t* Data, size_t Size) {
  size_t head = std::min(Size, RecognizeBytes);
  for (const TGraphicFormat* f : FileFormatList())
    if (f->CanLoad(Data, head, Size)) return f;
  return nullptr;
}

const TGraphicFormat* GraphicFromContent(vcl::TStream& Stream) {
  int64_t start = Stream.Position();
  int64_t size = std::max<int64_t>(0, Stream.Size() - start);
  uint8_t head[RecognizeBytes];
  // The buffer holds just the beginning, so CanLoad is also given the full remaining size.
  int32_t got = Stream.Read(head, static_cast<int32_t>(std::min<int64_t>(size, RecognizeBytes)));
  // Goes back to where it started, even if nothing was read, so that the picture can then be
  // loaded from the same position.
  Stream.SetPosition(start);
  if (got <= 0) return nullptr;
  size_t n = static_cast<size_t>(got);
  for (const TGraphicFormat* f : FileFormatList())
    if (f->CanLoad(head, n, static_cast<uint64_t>(size))) return f;
  return nullptr;
}

std::vector<uint8_t> ReadContent(vcl::TStream& Stream, const char* Format) {
  int64_t size = Stream.Size() - Stream.Position();
  if (size <= 0) RaiseInvalid(Format, "no data");
  if (size > MaxContentBytes) RaiseInvalid(Format, "file too large");
  std::vector<uint8_t> data(static_cast<size_t>(size));
  int32_t got = Stream.Read(data.data(), static_cast<int32_t>(size));
  // A short read trims the buffer to the bytes received; a failed one leaves it empty and does not
  // raise here.
  data.resize(static_cast<size_t>(std::max<int32_t>(got, 0)));
  return data;
}

}  // namespace gfx
