/*
 * Owns one enhanced metafile handle and the pixel size worked out for it. Loading reads a head,
 * lets MetafileFileBytes tell the full length, reads or steps back to that point, and has
 * ReadMetafile locate the bits. Both the placeable and the enhanced route end in SetHandle, which
 * frees the former metafile, so a failed load leaves that one untouched.
 */
#include "GraphicsMetafile.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "GraphicsCanvas.h"
#include "MetafileFormat.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TMetafile, TGraphic)

namespace {

const char* const SInvalidMetafile = "Metafile is not valid";

}  // namespace

TMetafile::TMetafile() { FTransparent = true; }

TMetafile::~TMetafile() { Clear(); }

void TMetafile::Clear() {
  if (FHandle) DeleteEnhMetaFile(FHandle);
  FHandle = nullptr;
  FWidth = FHeight = 0;
}

void TMetafile::SetHandle(HENHMETAFILE h) {
  // Without this test, Clear would delete the very handle being adopted.
  if (h == FHandle) return;
  Clear();
  FHandle = h;
  if (!h) return;
  ENHMETAHEADER eh{};
  GetEnhMetaFileHeader(h, sizeof eh, &eh);
  const int ppi = ScreenFacts().PixelsPerInch;
  // The frame is in hundredths of a millimetre, 2540 to the inch: a frame 5080 wide at 96 pixels
  // per inch gives 192 pixels.
  FWidth = MulDiv(eh.rclFrame.right - eh.rclFrame.left, ppi, 2540);
  FHeight = MulDiv(eh.rclFrame.bottom - eh.rclFrame.top, ppi, 2540);
  // An empty frame falls back to the bounds, whose edges are inclusive, hence the + 1: 0 to 99 is
  // 100 pixels.
  if (FWidth <= 0 || FHeight <= 0) {
    FWidth = eh.rclBounds.right - eh.rclBounds.left + 1;
    FHeight = eh.rclBounds.bottom - eh.rclBounds.top + 1;
  }
}

void TMetafile::LoadFromStream(TStream& s) {
  const int64_t start = s.Position();
  const int64_t avail = s.Size() - start;
  auto fail = [] { throw EInvalidGraphic(SInvalidMetafile); };
  // A stream shorter than the head yields just what it has, and MetafileFileBytes judges that.
  std::vector<uint8_t> data(static_cast<size_t>(std::clamp<int64_t>(avail, 0, MetafileHeadBytes)));
  if (!data.empty()) s.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  const int64_t bytes = MetafileFileBytes(data, avail);
  if (bytes == 0) fail();
  // The stream is left just after the metafile.
  const int64_t have = static_cast<int64_t>(data.size());
  data.resize(static_cast<size_t>(bytes));
  // If the head already covered the whole metafile, resize has cut the surplus and the stream
  // moves back over it.
  if (bytes > have)
    s.ReadBuffer(data.data() + have, static_cast<int32_t>(bytes - have));
  else
    s.Seek(start + bytes, soBeginning);
  const std::optional<TMetafileImage> m = ReadMetafile(data);
  if (!m) fail();
  const uint8_t* bits = data.data() + m->BitsAt;
  if (m->Placeable) {
    // Extents in hundredths of a millimetre: a box 2880 wide at 1440 units per inch becomes 5080.
    METAFILEPICT mfp{MM_ANISOTROPIC, MulDiv(m->BoxWidth, 2540, m->Inch), MulDiv(m->BoxHeight, 2540, m->Inch), nullptr};
    HENHMETAFILE h = SetWinMetaFileBits(static_cast<UINT>(m->BitsBytes), bits, nullptr, &mfp);
    if (!h) fail();
    SetHandle(h);
    // Replaces the size SetHandle took from the converted frame with one taken directly from the
    // placeable box.
    const int ppi = ScreenFacts().PixelsPerInch;
    FWidth = MulDiv(m->BoxWidth, ppi, m->Inch);
    FHeight = MulDiv(m->BoxHeight, ppi, m->Inch);
    return;
  }
  HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(m->BitsBytes), bits);
  if (!h) fail();
  SetHandle(h);
}

void TMetafile::SaveToStream(TStream& s) const {
  if (!FHandle) return;
  // With no buffer the call only reports the size needed.
  UINT n = GetEnhMetaFileBits(FHandle, 0, nullptr);
  std::vector<uint8_t> data(n);
  GetEnhMetaFileBits(FHandle, n, data.data());
  s.WriteBuffer(data.data(), static_cast<int32_t>(n));
}

void TMetafile::Draw(TCanvas* canvas, const TRect& r) const {
  if (FHandle) PlayEnhMetaFile(canvas->Handle(), FHandle, AsRECT(r));
}

void TMetafile::Assign(const TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* m = dynamic_cast<const TMetafile*>(Source)) {
    if (m == this) return;
    Clear();
    if (m->FHandle) {
      FHandle = CopyEnhMetaFile(m->FHandle, nullptr);
      // Copied rather than recomputed, since a placeable file's size came from its box and not
      // from the frame.
      FWidth = m->FWidth;
      FHeight = m->FHeight;
    }
    FTransparent = m->FTransparent;
    return;
  }
  TPersistent::Assign(Source);
}

TGraphic* TMetafile::Clone() const {
  auto* m = new TMetafile;
  m->Assign(this);
  return m;
}

}  // namespace vcl
