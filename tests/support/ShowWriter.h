// Writes show description files of every version from a plain in-memory
// description, and damaged variants of them, so tests and tools can make
// shows in code. The writer is deliberately dumb: every value is written as
// given (HIMETRIC values for the versions that store HIMETRIC, 16-bit
// truncation where a version stores 16 bits), so a test states the bytes it
// means and the reader alone does the interpreting.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace showwriter {

enum class ShowVersion { V2_0, V3_0, V4_0, V5_0, V5_2, V6_0, V7_0, V8_0, V8_1, V8_2, V8_3 };
extern const std::array<ShowVersion, 11> AllShowVersions;
const char* SignatureOf(ShowVersion v);
uint16_t FlagsOf(ShowVersion v);
const char* VersionName(ShowVersion v);  // "8.3"

// Byte-sized fields are uint8_t, not bool, so a test can store any byte.
struct WTransition {
  uint8_t Number = 55;
  int32_t Milliseconds = 3000;
  uint8_t Pass2DistributedTime = 1;
  uint8_t Pass2Reversed = 0;
  uint32_t Pass2SolidColor = 0;
  uint8_t Pass2UseSolidColor = 1;
  uint8_t PassSetting = 0;
  uint16_t BlockHeight = 100;
  uint16_t BlockWidth = 100;
  uint8_t Puzzle = 0;
  uint8_t Reversed = 0;
  uint8_t Direction = 0;
  uint8_t ElasticDst = 0;
  uint8_t ElasticSrc = 0;
  int32_t BandWidth = 0;
  // From 7.0 on.
  uint8_t Dual = 0;
  uint8_t Smoothing = 0;
  uint8_t Unroll = 0;
  uint8_t ThreeD = 1;
  uint8_t SlideOut = 0;
};

struct WBackground {
  uint32_t Color = 0;
  uint8_t BrushStyle = 1;
  std::string Texture;
  uint8_t UseTexture = 0;
  uint8_t TextureTiled = 1;
};

struct WCaption {
  int32_t Top = 0, Left = 0, Width = 256;  // 16-bit before 8.2
  std::string FontName = "Times New Roman";
  int32_t FontSize = 10;  // 16-bit in the old record
  uint32_t FontColor = 0;
  uint8_t FontStyle = 0;
  uint32_t BackColor = 0xFFFFFF;
  uint8_t Transparent = 0;
  int16_t BorderWidth = 0;
  uint32_t BorderColor = 0;
  std::vector<std::string> Lines;
  uint8_t Alignment = 0;
  uint8_t HorzPlacement = 0, VertPlacement = 0;
  uint8_t Unused = 0;
  // From 8.0 on.
  uint8_t StyleSheetOptions = 0, Visible = 1, SingleLine = 0, TransitionOnCaption = 0;
};

struct WSound {
  uint8_t PlaySound = 0;
  std::string Path;
  uint8_t FadeOption = 0;
  int32_t FadeTime = 0;
  uint16_t Volume = 255;
  uint8_t Loop = 0;
  int32_t StartPoint = 0, StopPoint = 0;  // from 8.0 on
};

struct WSchedule {
  double Start = 367.0;            // 1901-01-01
  double End = 2958465 + 86399999.0 / 86400000;  // 9999-12-31 23:59:59.999
  double DlyStart = 0.0;
  double DlyEnd = 86399999.0 / 86400000;        // 23:59:59.999
  uint8_t DayMask = 0x7F;
};

struct WStyleSheet {
  WBackground Background;
  // Writes the background as its 4-byte colour alone (the reader's fallback).
  bool ColorOnlyBackground = false;
  WTransition Transition;
  WCaption Caption;
  uint8_t Duration = 1;
  int32_t AdditionalTime = 5000;
  std::array<WCaption, 3> ExtraCaptions;  // from 7.0 on
  std::vector<uint8_t> RandomTransitions;  // from 7.0 on; at most 255 are written
  uint8_t BorderWidth = 0;                 // from 8.3 on
  uint32_t BorderColor = 0;
};

struct WSlide {
  WBackground Background;  // the old record stores only its colour
  uint8_t Center = 1;
  WTransition Transition;  // not in the old record
  uint8_t Duration = 1;
  int32_t AdditionalTime = 3000;
  std::string PicFolder, PicName;
  int32_t PicHeight = 0, PicWidth = 0, PicTop = 0, PicLeft = 0;  // 16-bit before 8.2
  // Before 8.0 a slide record holds exactly one caption (an empty one when
  // Captions is empty) and this visibility byte.
  uint8_t CaptionVisible = 1;
  std::vector<WCaption> Captions;
  // From 7.0 on.
  WSound ForeSound, BackSound;
  WSchedule Schedule;
  // The fore sound before 7.0 (inline, and the old record): Play_Sound and
  // Loop from ForeSound, the path as these two strings.
  std::string ForeSoundFolder, ForeSoundName;
  uint8_t Animate = 0;
  uint8_t Spare = 0;  // before 7.0
  uint8_t Overlay = 0;
  uint8_t Rotation = 0;
  uint8_t StyleSheetOptions = 0;
  std::vector<uint8_t> Thumbnail;          // a BMP file; empty: none
  std::optional<int32_t> ThumbnailLength;  // stored length instead of Thumbnail's size
  // From 8.0 on.
  std::array<int32_t, 4> CropRect{}, TransitionRect{};
  uint8_t TransitionOnPicture = 0, Spacer = 0;
  // From 8.2 on.
  uint8_t BorderWidth = 0;
  uint32_t BorderColor = 0;

  // The old 1116-byte record (before 6.0) only.
  uint8_t OldTransitionCode = 0;
  int16_t OldBlockSize = 0;
  int16_t OldTimeSteps = 0;  // Additional_Time = 3000 + 1000 x this
  uint8_t OldUnusedByte = 0;
  uint8_t OldSpare = 0;      // the byte after the record from 5.2 on
  std::optional<uint8_t> OldCaptionFlag;    // default: whether Captions is empty
  std::optional<int32_t> OldThumbnailFlag;  // default: whether Thumbnail is empty
  // Bytes of the record to overwrite after it is laid out (offset -> byte).
  std::map<int, uint8_t> OldRecordPatches;
};

struct WShow {
  ShowVersion Version = ShowVersion::V8_3;
  std::optional<std::string> Signature;        // instead of the version's
  std::optional<uint8_t> SignatureLength;      // instead of the signature's
  uint8_t SignatureFill = 0;                   // bytes after the signature
  uint8_t Loop = 0;
  uint8_t RelativePaths = 0;
  uint8_t ThumbnailSize = 60;                  // from 8.0 on
  std::array<uint8_t, 5> Skipped{};            // from 4.0 on
  int32_t DesignX = 0, DesignY = 0;            // from 5.0 on
  uint8_t ShowCursor = 0;                      // from 7.0 on
  WStyleSheet StyleSheet;                      // from 6.0 on
  std::vector<WSlide> Slides;
};

enum class WFieldKind { Fixed, List, Block };
// One written field: the records' fields in file order, with a dotted name
// such as "slide1.caption0.Lines".
struct WField {
  std::string Name;
  size_t Offset;
  size_t Size;
  WFieldKind Kind;
};
struct WLayout {
  std::vector<WField> Fields;
  std::vector<size_t> SlideOffsets;  // where each slide record starts
  size_t SlidesEnd = 0;
  const WField* Find(const std::string& name) const;  // nullptr when absent
  std::vector<const WField*> FieldsOfSlide(size_t slide) const;
};

std::vector<uint8_t> WriteShow(const WShow& show, WLayout* layout = nullptr);
void SaveBytes(const std::vector<uint8_t>& bytes, const std::string& fileName);

// Bitmap files. The colour function answers 0x00BBGGRR for (x, y), y = 0 at
// the top.
std::vector<uint8_t> MakeBitmapFile(int width, int height,
                                    const std::function<uint32_t(int x, int y)>& color);
// A 24-bit BMP that states the given size but carries only its headers.
std::vector<uint8_t> MakeBitmapHeaderOnly(int32_t width, int32_t height);

// Damage.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t length);
std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t offset, uint8_t value);
std::vector<uint8_t> WithInt32(std::vector<uint8_t> bytes, size_t offset, int32_t value);
// The first string of the list field as 0x0C with the given 4-byte length
// (its characters left as they were).
std::vector<uint8_t> WithHugeString(std::vector<uint8_t> bytes, const WField& list, uint32_t length);

}  // namespace showwriter
