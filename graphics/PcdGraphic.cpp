// Kodak Photo-CD: the base resolution (768 x 512), stored as pairs of luma rows
// followed by one row of each chroma at half width, in Photo YCC.
#include <cstring>

#include "GraphicFormats.h"

namespace gfx {
namespace {

// Both header offsets lie below BaseOffset. Recognition needs 0x800 + 7 = 2055 bytes of head,
// which RecognizeBytes (4096) covers.
constexpr size_t SignatureOffset = 0x800, OrientationOffset = 0xE02, BaseOffset = 0x30000;
constexpr int BaseWidth = 768, BaseHeight = 512;

bool CanLoadPCD(const uint8_t* Head, size_t HeadSize, uint64_t) {
  return HeadSize >= SignatureOffset + 7 && std::memcmp(Head + SignatureOffset, "PCD_IPI", 7) == 0;
}

// Photo YCC to RGB, in 1/1024ths, done once per table entry.
struct TYccTables {
  // Each entry keeps its factor of 1024 so that sums are rounded once, in Clamp. Chroma is
  // centred: a cb of 156 or a cr of 137 adds nothing.
  int Y[256], CbB[256], CbG[256], CrR[256], CrG[256];
  TYccTables() {
    for (int i = 0; i < 256; ++i) {
      Y[i] = static_cast<int>(1.3584 * 1024 * i);
      double cb = 2.2179 * (i - 156), cr = 1.8215 * (i - 137);
      CbB[i] = static_cast<int>(cb * 1024);
      CbG[i] = static_cast<int>(-0.194 * cb * 1024);
      CrR[i] = static_cast<int>(cr * 1024);
      CrG[i] = static_cast<int>(-0.509 * cr * 1024);
    }
  }
};

// Takes a value in 1/1024ths and rounds to nearest: 1536 gives (1536 + 512) >> 10 = 2. The range
// tests come first, since the cast to a byte would wrap.
uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 * 1024 ? 255 : (v + 512) >> 10); }

void DecodePCD(const uint8_t* Data, size_t Size, TRawImage& Image) {
  TByteReader r(Data, Size, "Photo-CD");
  r.Seek(OrientationOffset);
  unsigned rotation = r.U8() & 3;
  r.Seek(BaseOffset);
  // 768 * 512 * 3 / 2 = 589824 bytes. This single check covers the unchecked indexing in the loops
  // below.
  const uint8_t* p = r.Take(static_cast<size_t>(BaseWidth) * BaseHeight * 3 / 2);
  static const TYccTables t;
  TRawImage base;
  base.Allocate(BaseWidth, BaseHeight, "Photo-CD");
  for (int pair = 0; pair < BaseHeight / 2; ++pair) {
    // A pair fills 2 * 768 luma and 2 * 384 chroma bytes, so 2304, or three times the width.
    const uint8_t* y0 = p + static_cast<size_t>(pair) * BaseWidth * 3;
    const uint8_t* cb = y0 + 2 * BaseWidth;
    const uint8_t* cr = cb + BaseWidth / 2;
    for (int dy = 0; dy < 2; ++dy)
      for (int x = 0; x < BaseWidth; ++x) {
        int l = t.Y[y0[dy * BaseWidth + x]], b = cb[x / 2], c = cr[x / 2];
        base.SetPixel(x, 2 * pair + dy, Clamp(l + t.CrR[c]), Clamp(l + t.CbG[b] + t.CrG[c]), Clamp(l + t.CbB[b]));
      }
  }
  if (rotation == 0) {
    Image = std::move(base);
    return;
  }
  // The orientation code counts quarter turns counter-clockwise.
  bool quarter = rotation != 2;
  Image.Allocate(quarter ? BaseHeight : BaseWidth, quarter ? BaseWidth : BaseHeight, "Photo-CD");
  for (int y = 0; y < BaseHeight; ++y)
    for (int x = 0; x < BaseWidth; ++x) {
      int tx, ty;
      // With code 1 the source's top left pixel (0, 0) lands at (0, 767), the bottom left; with
      // code 3 it lands at (511, 0), the top right.
      if (rotation == 1) tx = y, ty = BaseWidth - 1 - x;
      else if (rotation == 2) tx = BaseWidth - 1 - x, ty = BaseHeight - 1 - y;
      else tx = BaseHeight - 1 - y, ty = x;
      std::memcpy(Image.Row(ty) + tx * 4, base.Row(y) + x * 4, 4);
    }
}

}  // namespace

const TGraphicFormat PCDFormat = {"Photo-CD", CanLoadPCD, DecodePCD};

}  // namespace gfx
