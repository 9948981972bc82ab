/*
 * Serialises an in-memory show into the byte layout of a chosen version and can then damage the
 * result. WriteShow writes the header, then the style sheet if the version has one, then the
 * slides, passing a single Out through the Write functions. Out appends the bytes and, when a
 * layout is given, records the position of each field, so tests can find a field by name and alter
 * it. The format has no field tags, so the order of the calls is the format. The bitmap functions
 * supply picture data, and the damage functions work on copies.
 */
#include "ShowWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace showwriter {

namespace {

struct VersionInfo {
  ShowVersion Version;
  const char* Signature;
  uint16_t Flags;
  const char* Name;
};

const VersionInfo Versions[] = {
    {ShowVersion::V2_0, "Zentravoluquimestrabondel 2.0", 0x400, "2.0"},
    {ShowVersion::V3_0, "Zentravoluquimestrabondel 3.0", 0x600, "3.0"},
    {ShowVersion::V4_0, "Quorvelanthimbra 4.0", 0x700, "4.0"},
    {ShowVersion::V5_0, "Quorvelanthimbra 5.0", 0x780, "5.0"},
    {ShowVersion::V5_2, "Quorvelanthimbra 5.2", 0x7C0, "5.2"},
    {ShowVersion::V6_0, "Quorvelanthimbra 6.0", 0x7E0, "6.0"},
    {ShowVersion::V7_0, "Quorvelanthimbra 7.0", 0x7F0, "7.0"},
    {ShowVersion::V8_0, "Quorvelanthimbra 8.0", 0x7F8, "8.0"},
    {ShowVersion::V8_1, "Quorvelanthimbra 8.1", 0x7FC, "8.1"},
    {ShowVersion::V8_2, "Quorvelanthimbra 8.2", 0x7FE, "8.2"},
    {ShowVersion::V8_3, "Quorvelanthimbra 8.3", 0x7FF, "8.3"},
};

const VersionInfo& InfoOf(ShowVersion v) {
  for (const VersionInfo& i : Versions)
    if (i.Version == v) return i;
  // Reached for an enum value that has no row in the table.
  throw std::invalid_argument("unknown show version");
}

// Appends little-endian fields and notes where each one went.
class Out {
 public:
  Out(uint16_t flags, WLayout* layout) : Flags(flags), FLayout(layout) {}
  bool Has(uint16_t bit) const { return (Flags & bit) != 0; }

  void Bytes(const std::string& name, const void* p, size_t n, WFieldKind kind = WFieldKind::Fixed) {
    // The note comes before the insert because it takes the current size of Data as the field's
    // offset.
    Note(name, n, kind);
    const auto* b = static_cast<const uint8_t*>(p);
    Data.insert(Data.end(), b, b + n);
  }
  void U8(const std::string& name, uint8_t v) { Bytes(name, &v, 1); }
  void U16(const std::string& name, uint16_t v) { LE(name, v, 2); }
  // Keeps the low 16 bits, so -1 becomes FF FF and 70000 becomes 4464.
  void I16(const std::string& name, int32_t v) { LE(name, static_cast<uint16_t>(v), 2); }
  void I32(const std::string& name, int32_t v) { LE(name, static_cast<uint32_t>(v), 4); }
  void U32(const std::string& name, uint32_t v) { LE(name, v, 4); }
  // Copies the double as it lies in memory, which is little-endian only on a little-endian host.
  void F64(const std::string& name, double v) { Bytes(name, &v, 8); }
  // A position: 32 bits with 0x002, else 16.
  void Pos(const std::string& name, int32_t v) { Has(0x002) ? I32(name, v) : I16(name, v); }

  // A list is 0x01, the strings, then 0x00. A string under 256 bytes gets 0x06 and a one-byte
  // length, a longer one 0x0C and a four-byte length. {"AB"} gives 01 06 02 41 42 00, a 300-byte
  // string starts with 0C 2C 01 00 00, and an empty list is 01 00. The whole list is noted as one
  // field.
  void List(const std::string& name, const std::vector<std::string>& strings) {
    std::vector<uint8_t> b{0x01};
    for (const std::string& s : strings) {
      if (s.size() < 256) {
        b.push_back(0x06);
        b.push_back(static_cast<uint8_t>(s.size()));
      } else {
        b.push_back(0x0C);
        uint32_t n = static_cast<uint32_t>(s.size());
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
      }
      b.insert(b.end(), s.begin(), s.end());
    }
    b.push_back(0x00);
    Bytes(name, b.data(), b.size(), WFieldKind::List);
  }
  void String(const std::string& name, const std::string& s) { List(name, {s}); }

  const uint16_t Flags;
  std::vector<uint8_t> Data;

 private:
  void LE(const std::string& name, uint32_t v, size_t n) {
    uint8_t b[4];
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    Bytes(name, b, n);
  }
  void Note(const std::string& name, size_t n, WFieldKind kind) {
    // Without a layout nothing is recorded, and the bytes written are the same.
    if (FLayout) FLayout->Fields.push_back({name, Data.size(), n, kind});
  }
  WLayout* FLayout;
};

void WriteBackground(Out& o, const std::string& p, const WBackground& b) {
  o.U32(p + "Color", b.Color);
  o.U8(p + "Brush_Style", b.BrushStyle);
  o.String(p + "Texture", b.Texture);
  o.U8(p + "Use_Texture", b.UseTexture);
  o.U8(p + "Texture_Tiled", b.TextureTiled);
}

void WriteTransition(Out& o, const std::string& p, const WTransition& t) {
  o.U8(p + "TransitionNumber", t.Number);
  o.I32(p + "Milliseconds", t.Milliseconds);
  o.U8(p + "Pass2DistributedTime", t.Pass2DistributedTime);
  o.U8(p + "Pass2Reversed", t.Pass2Reversed);
  o.U32(p + "Pass2SolidColor", t.Pass2SolidColor);
  o.U8(p + "Pass2UseSolidColor", t.Pass2UseSolidColor);
  o.U8(p + "PassSetting", t.PassSetting);
  o.U16(p + "BlockHeight", t.BlockHeight);
  o.U16(p + "BlockWidth", t.BlockWidth);
  o.U8(p + "Puzzle", t.Puzzle);
  o.U8(p + "Reversed", t.Reversed);
  o.U8(p + "Direction", t.Direction);
  o.U8(p + "ElasticDst", t.ElasticDst);
  o.U8(p + "ElasticSrc", t.ElasticSrc);
  o.I32(p + "BandWidth", t.BandWidth);
  // These five bytes exist from 7.0 on; writing them earlier would shift everything after the
  // transition.
  if (o.Has(0x010)) {
    o.U8(p + "Dual", t.Dual);
    o.U8(p + "Smoothing", t.Smoothing);
    o.U8(p + "Unroll", t.Unroll);
    o.U8(p + "ThreeD", t.ThreeD);
    o.U8(p + "SlideOut", t.SlideOut);
  }
}

void WriteCaption(Out& o, const std::string& p, const WCaption& c) {
  o.Pos(p + "Top", c.Top);
  o.Pos(p + "Left", c.Left);
  o.Pos(p + "Width", c.Width);
  o.String(p + "FontName", c.FontName);
  o.I32(p + "FontSize", c.FontSize);
  o.U32(p + "FontColor", c.FontColor);
  o.U8(p + "FontStyle", c.FontStyle);
  o.U32(p + "FBackColor", c.BackColor);
  o.U8(p + "FTransparent", c.Transparent);
  o.I16(p + "FBorderWidth", c.BorderWidth);
  o.U32(p + "FBorderColor", c.BorderColor);
  o.List(p + "Lines", c.Lines);
  o.U8(p + "FAlignment", c.Alignment);
  o.U8(p + "FHorzPlacement", c.HorzPlacement);
  o.U8(p + "FVertPlacement", c.VertPlacement);
  o.U8(p + "Unused", c.Unused);
  if (o.Has(0x008)) {
    o.U8(p + "FStyleSheetOptions", c.StyleSheetOptions);
    o.U8(p + "FVisible", c.Visible);
    o.U8(p + "FSingleLine", c.SingleLine);
    o.U8(p + "FTransitionOnCaption", c.TransitionOnCaption);
  }
}

void WriteSound(Out& o, const std::string& p, const WSound& s) {
  o.U8(p + "Play_Sound", s.PlaySound);
  o.String(p + "Path", s.Path);
  o.U8(p + "FadeOption", s.FadeOption);
  o.I32(p + "FadeTime", s.FadeTime);
  o.U16(p + "Volume", s.Volume);
  o.U8(p + "Loop", s.Loop);
  if (o.Has(0x008)) {
    o.I32(p + "StartPoint", s.StartPoint);
    o.I32(p + "StopPoint", s.StopPoint);
  }
}

void WriteSchedule(Out& o, const std::string& p, const WSchedule& s) {
  o.F64(p + "FStart", s.Start);
  o.F64(p + "FEnd", s.End);
  o.F64(p + "DlyStartTime", s.DlyStart);
  o.F64(p + "DlyEndTime", s.DlyEnd);
  o.U8(p + "DayMask", s.DayMask);
}

void WriteStyleSheet(Out& o, const WStyleSheet& s) {
  const std::string p = "stylesheet.";
  if (s.ColorOnlyBackground)
    o.U32(p + "background.Color", s.Background.Color);
  else
    WriteBackground(o, p + "background.", s.Background);
  WriteTransition(o, p + "transition.", s.Transition);
  WriteCaption(o, p + "caption.", s.Caption);
  o.U8(p + "FDuration", s.Duration);
  o.I32(p + "FAdditionalTime", s.AdditionalTime);
  if (o.Has(0x010)) {
    for (int i = 0; i < 3; ++i) WriteCaption(o, p + "extra" + std::to_string(i) + ".", s.ExtraCaptions[i]);
    // The count is a single byte, so the list is cut to 255 to keep count and data in step. With
    // none, only the zero count is written and the layout has no RandomTransitions field.
    size_t n = std::min<size_t>(s.RandomTransitions.size(), 255);
    o.U8(p + "RandomCount", static_cast<uint8_t>(n));
    if (n) o.Bytes(p + "RandomTransitions", s.RandomTransitions.data(), n);
  }
  if (o.Has(0x001)) {
    o.U8(p + "FBorderWidth", s.BorderWidth);
    o.U32(p + "FBorderColor", s.BorderColor);
  }
}

void WriteThumbnail(Out& o, const std::string& p, const WSlide& s) {
  // The stored length can disagree with the data: a ThumbnailLength of 5000 with 100 bytes states
  // 5000 and still writes 100. An empty Thumbnail writes the length alone.
  int32_t len = s.ThumbnailLength.value_or(static_cast<int32_t>(s.Thumbnail.size()));
  o.I32(p + "ThumbnailLength", len);
  if (!s.Thumbnail.empty()) o.Bytes(p + "Thumbnail", s.Thumbnail.data(), s.Thumbnail.size(), WFieldKind::Block);
}

// Used for 6.0 and later. The fields up to PicLeft are common to these versions apart from their
// widths; captions, sounds and the tail then depend on the version bits.
void WriteSlide(Out& o, const std::string& p, const WSlide& s) {
  WriteBackground(o, p + "background.", s.Background);
  o.U8(p + "Center", s.Center);
  WriteTransition(o, p + "transition.", s.Transition);
  o.U8(p + "Duration", s.Duration);
  o.I32(p + "Additional_Time", s.AdditionalTime);
  o.String(p + "PicFolder", s.PicFolder);
  o.String(p + "PicName", s.PicName);
  o.Pos(p + "PicHeight", s.PicHeight);
  o.Pos(p + "PicWidth", s.PicWidth);
  o.Pos(p + "PicTop", s.PicTop);
  o.Pos(p + "PicLeft", s.PicLeft);
  if (o.Has(0x008)) {
    // The count and the loop stop at the same 255, so 300 captions are stored as 255 and the rest
    // are dropped.
    o.U8(p + "CaptionCount", static_cast<uint8_t>(std::min<size_t>(s.Captions.size(), 255)));
    for (size_t i = 0; i < s.Captions.size() && i < 255; ++i)
      WriteCaption(o, p + "caption" + std::to_string(i) + ".", s.Captions[i]);
  } else {
    o.U8(p + "CaptionVisible", s.CaptionVisible);
    // There is no count here, so exactly one caption has to be written whatever Captions holds; a
    // second one is ignored.
    WriteCaption(o, p + "caption0.", s.Captions.empty() ? WCaption{} : s.Captions[0]);
  }
  if (o.Has(0x010)) {
    WriteSound(o, p + "foresound.", s.ForeSound);
    WriteSound(o, p + "backsound.", s.BackSound);
    WriteSchedule(o, p + "schedule.", s.Schedule);
  } else {
    // Before 7.0 there is no back sound or schedule, and folder and name take the place of
    // ForeSound.Path.
    o.U8(p + "foresound.Play_Sound", s.ForeSound.PlaySound);
    o.String(p + "foresound.Folder", s.ForeSoundFolder);
    o.String(p + "foresound.Name", s.ForeSoundName);
    o.U8(p + "foresound.Loop", s.ForeSound.Loop);
  }
  o.U8(p + "Animate", s.Animate);
  if (!o.Has(0x010)) o.U8(p + "Spare", s.Spare);
  o.U8(p + "Overlay", s.Overlay);
  o.U8(p + "Rotation", s.Rotation);
  o.U8(p + "Style_Sheet_Options", s.StyleSheetOptions);
  WriteThumbnail(o, p, s);
  if (o.Has(0x008)) {
    const char* crop[] = {"Left", "Top", "Right", "Bottom"};
    // The array index follows the names: 0 is left, 1 top, 2 right and 3 bottom.
    for (int i = 0; i < 4; ++i) o.I32(p + "FCropRect." + crop[i], s.CropRect[i]);
    for (int i = 0; i < 4; ++i) o.I32(p + "FTransitionRect." + crop[i], s.TransitionRect[i]);
    o.U8(p + "FTransitionOnPicture", s.TransitionOnPicture);
    o.U8(p + "Spacer", s.Spacer);
  }
  if (o.Has(0x002)) {
    o.U8(p + "BorderWidth", s.BorderWidth);
    o.U32(p + "BorderColor", s.BorderColor);
  }
}

// Writes a length byte and then the characters, so the field takes room + 1 bytes: the font name
// at 0x218 with room 33 ends just before 0x23A. Longer strings are cut, and the bytes behind
// shorter ones are left alone.
void PutShortString(uint8_t* rec, int offset, int room, const std::string& s) {
  size_t n = std::min<size_t>(s.size(), static_cast<size_t>(room));
  rec[offset] = static_cast<uint8_t>(n);
  std::memcpy(rec + offset + 1, s.data(), n);
}
void Put16(uint8_t* rec, int offset, int32_t v) {
  rec[offset] = static_cast<uint8_t>(v);
  rec[offset + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* rec, int offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) rec[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void WriteSlideRecord(Out& o, const std::string& p, const WSlide& s) {
  // The fields sit at fixed offsets, and the gaps between them, such as 0x201 to 0x203, stay zero
  // from this initialisation. The last field, four bytes at 0x458, ends at 1116.
  uint8_t rec[1116] = {};
  const WCaption cap = s.Captions.empty() ? WCaption{} : s.Captions[0];
  PutShortString(rec, 0x000, 255, s.PicFolder);
  PutShortString(rec, 0x100, 255, s.PicName);
  rec[0x200] = s.OldUnusedByte;
  Put32(rec, 0x204, s.Background.Color);
  Put16(rec, 0x208, s.PicHeight);
  Put16(rec, 0x20A, s.PicWidth);
  Put16(rec, 0x20C, s.PicTop);
  Put16(rec, 0x20E, s.PicLeft);
  rec[0x210] = s.Center;
  // An explicit flag wins, so a record can deny a caption it carries or claim one it lacks.
  rec[0x211] = s.OldCaptionFlag.value_or(s.Captions.empty() ? 0 : 1);
  PutShortString(rec, 0x218, 33, cap.FontName);
  Put16(rec, 0x23A, cap.FontSize);
  Put32(rec, 0x23C, cap.FontColor);
  rec[0x240] = cap.FontStyle;
  Put32(rec, 0x244, cap.BackColor);
  Put16(rec, 0x248, cap.Top);
  Put16(rec, 0x24A, cap.Left);
  Put16(rec, 0x24C, cap.Width);
  rec[0x24E] = s.OldTransitionCode;
  Put16(rec, 0x250, s.OldBlockSize);
  rec[0x252] = s.ForeSound.PlaySound;
  PutShortString(rec, 0x253, 255, s.ForeSoundFolder);
  PutShortString(rec, 0x353, 255, s.ForeSoundName);
  rec[0x453] = s.Duration;
  Put16(rec, 0x454, s.OldTimeSteps);
  // The flag also decides below whether a thumbnail follows. Zero drops one that exists, while one
  // with an empty Thumbnail writes just a zero length.
  int32_t thumbFlag = s.OldThumbnailFlag.value_or(s.Thumbnail.empty() ? 0 : 1);
  Put32(rec, 0x458, static_cast<uint32_t>(thumbFlag));
  // Patches come last, so they override any field laid out above, and offsets outside 0 to 1115
  // are ignored. Patching the flag at 0x458 changes the stored bytes but not whether a thumbnail
  // is written, since thumbFlag is already settled.
  for (const auto& [offset, value] : s.OldRecordPatches)
    if (offset >= 0 && offset < 1116) rec[offset] = value;
  o.Bytes(p + "OldRecord", rec, sizeof rec);
  if (o.Has(0x040)) o.U8(p + "OldSpare", s.OldSpare);
  if (thumbFlag != 0) WriteThumbnail(o, p, s);
  // The lines lie outside the fixed record and are written even without a caption, then as the
  // empty list 01 00.
  o.List(p + "CaptionLines", cap.Lines);
}

}  // namespace

const std::array<ShowVersion, 11> AllShowVersions = {
    ShowVersion::V2_0, ShowVersion::V3_0, ShowVersion::V4_0, ShowVersion::V5_0, ShowVersion::V5_2, ShowVersion::V6_0,
    ShowVersion::V7_0, ShowVersion::V8_0, ShowVersion::V8_1, ShowVersion::V8_2, ShowVersion::V8_3};

const char* SignatureOf(ShowVersion v) { return InfoOf(v).Signature; }
uint16_t FlagsOf(ShowVersion v) { return InfoOf(v).Flags; }
const char* VersionName(ShowVersion v) { return InfoOf(v).Name; }

// Answers the first match. The pointer leads into Fields, so it goes stale when the layout is
// destroyed or passed to WriteShow again.
const WField* WLayout::Find(const std::string& name) const {
  for (const WField& f : Fields)
    if (f.Name == name) return &f;
  return nullptr;
}

std::vector<const WField*> WLayout::FieldsOfSlide(size_t slide) const {
  std::vector<const WField*> out;
  if (slide >= SlideOffsets.size()) return out;
  size_t begin = SlideOffsets[slide];
  // The range is half-open: a slide ends where the next one starts, and the last one ends at
  // SlidesEnd. An index past the last slide gives an empty result.
  size_t end = slide + 1 < SlideOffsets.size() ? SlideOffsets[slide + 1] : SlidesEnd;
  for (const WField& f : Fields)
    if (f.Offset >= begin && f.Offset < end) out.push_back(&f);
  return out;
}

std::vector<uint8_t> WriteShow(const WShow& show, WLayout* layout) {
  // Clears what an earlier call left, so a layout can be reused without mixing two files.
  if (layout) *layout = WLayout{};
  Out o(FlagsOf(show.Version), layout);
  std::string sig = show.Signature.value_or(SignatureOf(show.Version));
  uint8_t header[43];
  // Filling comes first so that the signature overwrites its part. A 20-character signature puts
  // 20 in byte 0 and its characters in bytes 1 to 20, and the fill remains in 21 to 40. Of the 43
  // bytes, 41 are written as the signature field.
  std::memset(header, show.SignatureFill, sizeof header);
  // An explicit length changes this byte alone; the characters copied below still follow the
  // signature, up to 40.
  header[0] = show.SignatureLength.value_or(static_cast<uint8_t>(std::min<size_t>(sig.size(), 40)));
  std::memcpy(header + 1, sig.data(), std::min<size_t>(sig.size(), 40));
  o.Bytes("header.Signature", header, 41);
  o.U8("header.Loop", show.Loop);
  o.U8("header.RelativePaths", show.RelativePaths);
  if (o.Has(0x008)) o.U8("header.ThumbnailSize", show.ThumbnailSize);
  if (o.Has(0x100)) o.Bytes("header.Skipped", show.Skipped.data(), 5);
  if (o.Has(0x080)) {
    o.I32("header.DesignX", show.DesignX);
    o.I32("header.DesignY", show.DesignY);
  }
  if (o.Has(0x010)) o.U8("header.ShowCursor", show.ShowCursor);
  if (o.Has(0x020)) WriteStyleSheet(o, show.StyleSheet);
  for (size_t i = 0; i < show.Slides.size(); ++i) {
    // Has to be taken before the slide's first field is written, or FieldsOfSlide would assign
    // that field to the slide before.
    if (layout) layout->SlideOffsets.push_back(o.Data.size());
    std::string p = "slide" + std::to_string(i) + ".";
    // From 6.0 on slides are written field by field; earlier versions use the fixed 1116-byte
    // record.
    if (o.Has(0x020))
      WriteSlide(o, p, show.Slides[i]);
    else
      WriteSlideRecord(o, p, show.Slides[i]);
  }
  if (layout) layout->SlidesEnd = o.Data.size();
  return o.Data;
}

void SaveBytes(const std::vector<uint8_t>& bytes, const std::string& fileName) {
  FILE* f = std::fopen(fileName.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + fileName);
  size_t n = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  // fclose stands first in the condition, so the file is closed even after a short write, and an
  // error while flushing the buffer counts as a failure.
  bool ok = std::fclose(f) == 0 && n == bytes.size();
  if (!ok) throw std::runtime_error("cannot write " + fileName);
}

namespace {
// Does not grow the vector, so the caller makes sure that offset + n fits.
void Le(std::vector<uint8_t>& b, size_t offset, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
// A 14-byte file header and a 40-byte info header make the 54 bytes, which is also the offset of
// the pixels. Width and height are stored as given, negative ones included, and fields not set
// here stay zero.
std::vector<uint8_t> BitmapHeaders(int32_t width, int32_t height, uint32_t imageSize) {
  std::vector<uint8_t> b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Le(b, 2, 54 + imageSize, 4);
  Le(b, 10, 54, 4);
  Le(b, 14, 40, 4);
  Le(b, 18, static_cast<uint32_t>(width), 4);
  Le(b, 22, static_cast<uint32_t>(height), 4);
  Le(b, 26, 1, 2);
  Le(b, 28, 24, 2);
  Le(b, 34, imageSize, 4);
  return b;
}
}  // namespace

std::vector<uint8_t> MakeBitmapFile(int width, int height, const std::function<uint32_t(int x, int y)>& color) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16, while 64
  // pixels take 192 without padding.
  uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  std::vector<uint8_t> b = BitmapHeaders(width, height, row * static_cast<uint32_t>(height));
  b.resize(54 + row * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    // The file starts with the bottom row, so with a height of 48, y = 0 goes to stored row 47.
    uint8_t* line = b.data() + 54 + row * static_cast<size_t>(height - 1 - y);  // bottom-up
    for (int x = 0; x < width; ++x) {
      uint32_t c = color(x, y);
      // A pixel is stored blue, green, red, the reverse of the colour value's byte order:
      // 0x0000FF, pure red, becomes 00 00 FF.
      line[3 * x + 0] = static_cast<uint8_t>(c >> 16);
      line[3 * x + 1] = static_cast<uint8_t>(c >> 8);
      line[3 * x + 2] = static_cast<uint8_t>(c);
    }
  }
  return b;
}

std::vector<uint8_t> MakeBitmapHeaderOnly(int32_t width, int32_t height) {
  // The size is worked out in 64 bits and then cut to 32 for the header. A negative width counts
  // as zero here and a negative height by its magnitude, though both reach the header unchanged.
  uint64_t row = (static_cast<uint64_t>(width < 0 ? 0 : width) * 3 + 3) & ~3ull;
  return BitmapHeaders(width, height, static_cast<uint32_t>(row * static_cast<uint64_t>(height < 0 ? -height : height)));
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t length) {
  // A length beyond the end changes nothing, so the result never grows.
  if (length < bytes.size()) bytes.resize(length);
  return bytes;
}

std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
  if (offset < bytes.size()) bytes[offset] = value;
  return bytes;
}

std::vector<uint8_t> WithInt32(std::vector<uint8_t> bytes, size_t offset, int32_t value) {
  // All four bytes have to fit; otherwise the copy comes back unchanged, with no partial write.
  if (offset + 4 <= bytes.size()) Le(bytes, offset, static_cast<uint32_t>(value), 4);
  return bytes;
}

// Swaps the string's head for a five-byte one. With length 0x7FFFFFFF, 01 06 02 41 42 00 becomes
// 01 0C FF FF FF 7F 41 42 00. Replacing a short head adds three bytes, so offsets behind it in the
// layout no longer fit the result.
std::vector<uint8_t> WithHugeString(std::vector<uint8_t> bytes, const WField& list, uint32_t length) {
  size_t at = list.Offset + 1;  // past the list's begin marker
  // A zero right after the begin marker is the end of an empty list, which has no length to
  // replace.
  if (at >= bytes.size() || bytes[at] == 0x00) throw std::invalid_argument("list holds no string");
  size_t oldHead = bytes[at] == 0x06 ? 2 : 5;
  std::vector<uint8_t> head{0x0C, 0, 0, 0, 0};
  Le(head, 1, length, 4);
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + oldHead, bytes.size())));
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), head.begin(), head.end());
  return bytes;
}

}  // namespace showwriter
