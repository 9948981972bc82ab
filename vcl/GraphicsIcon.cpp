/*
 * Turns .ico bytes into an icon handle and keeps those bytes beside it, because saving and copying
 * work from the bytes and not from the handle. Loading from a stream reads in stages sized by the
 * IconFormat functions, then LoadFromBytes picks an entry and builds the handle. Assign goes
 * through the same LoadFromBytes, so a copy owns a handle of its own.
 */
#include "GraphicsIcon.h"

#include <optional>
#include <utility>
#include <vector>

#include "GraphicsCanvas.h"
#include "IconFormat.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TIcon, TGraphic)

namespace {

const char* const SInvalidIcon = "Icon image is not valid";

}  // namespace

TIcon::TIcon() { FTransparent = true; }

TIcon::~TIcon() { Clear(); }

void TIcon::Clear() {
  if (FHandle) DestroyIcon(FHandle);
  FHandle = nullptr;
  FWidth = FHeight = 0;
  FData.clear();
}

void TIcon::LoadFromStream(TStream& s) {
  const int64_t avail = s.Size() - s.Position();
  auto fail = [] { throw EInvalidGraphic(SInvalidIcon); };
  // The directory's header, the directory, then the images it names.
  if (avail < static_cast<int64_t>(IconHeadBytes)) fail();
  std::vector<uint8_t> data(IconHeadBytes);
  s.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  // Each pass sizes the next read from what is already in data: two entries give 6 + 16 * 2 = 38
  // bytes, then the end of the furthest image. Bytes after the icon stay unread in the stream.
  for (auto bytes : {IconDirectoryBytes, IconFileBytes}) {
    const int64_t have = static_cast<int64_t>(data.size()), want = bytes(data, avail);
    if (want == 0) fail();
    data.resize(static_cast<size_t>(want));
    if (want > have) s.ReadBuffer(data.data() + have, static_cast<int32_t>(want - have));
  }
  LoadFromBytes(std::move(data));
}

void TIcon::LoadFromBytes(std::vector<uint8_t> data) {
  const std::optional<TIconImage> icon = ReadIcon(data, GetSystemMetrics(SM_CXICON));
  if (!icon) throw EInvalidGraphic(SInvalidIcon);
  HICON hi = CreateIconFromResourceEx(data.data() + icon->At, static_cast<DWORD>(icon->Bytes), TRUE, 0x00030000,
                                      icon->Width, icon->Height, LR_DEFAULTCOLOR);
  if (!hi) throw EInvalidGraphic(SInvalidIcon);
  // Reached only after both failure checks, so bad data leaves the former icon in place.
  Clear();
  FHandle = hi;
  FWidth = icon->Width;
  FHeight = icon->Height;
  FData = std::move(data);
}

void TIcon::SaveToStream(TStream& s) const {
  if (!FData.empty()) s.WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) const {
  if (FHandle) DrawIconEx(canvas->Handle(), r.Left, r.Top, FHandle, r.Width(), r.Height(), 0, nullptr, DI_NORMAL);
}

void TIcon::Assign(const TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* i = dynamic_cast<const TIcon*>(Source)) {
    if (i == this) return;
    // An empty source needs its own branch, as ReadIcon rejects empty data and LoadFromBytes would
    // raise.
    if (i->FData.empty())
      Clear();
    else
      LoadFromBytes(i->FData);
    FTransparent = i->FTransparent;
    return;
  }
  TPersistent::Assign(Source);
}

TGraphic* TIcon::Clone() const {
  auto* i = new TIcon;
  i->Assign(this);
  return i;
}

}  // namespace vcl
