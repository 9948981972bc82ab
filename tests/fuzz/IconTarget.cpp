// The icon reader over arbitrary bytes, for a system icon size from the
// first byte. The entry it picks is what the system then reads: it must lie
// inside the file, and a DIB entry must hold its header, colour table,
// colour rows and mask rows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "vcl/BmpFormat.h"
#include "vcl/IconFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const int want = 16 * (1 + Data[0] % 4);
  const std::span<const uint8_t> file(Data + 1, Size - 1);
  const auto icon = vcl::ReadIcon(file, want);
  if (!icon) return 0;
  if (icon->At + icon->Bytes > file.size() || icon->Bytes < 8 || icon->Width < 1 || icon->Width > 256 ||
      icon->Height < 1 || icon->Height > 256)
    std::abort();
  const uint8_t* img = file.data() + icon->At;
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < icon->Bytes; ++i) sum = static_cast<uint8_t>(sum + img[i]);
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(img, png, 8) == 0) return 0;  // the system decodes it
  uint32_t header;
  int32_t w, h;
  std::memcpy(&header, img, 4);
  std::memcpy(&w, img + 4, 4);
  std::memcpy(&h, img + 8, 4);
  const int bits = img[14] | img[15] << 8;
  const int64_t rows = h / 2;
  const int64_t pixels = header + int64_t(vcl::DibRowBytes(w, bits)) * rows + int64_t(vcl::DibRowBytes(w, 1)) * rows;
  if (w < 1 || w > 256 || h < 1 || h > 512 || pixels > int64_t(icon->Bytes)) std::abort();
  return 0;
}
