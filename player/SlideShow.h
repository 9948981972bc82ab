// The in-memory model of one slide show: the show, its slides with the parts
// each slide owns, and the show-wide style sheet. The show-file reader fills
// it; the preview, the playback window, its load thread and the renderer read
// it. Players never play a stored slide: they make a working copy
// (TSlide::CreateWorkCopy) and merge the style sheet into it
// (TSlide::ApplyStyleSheet). Working copies touch no GDI object, so the
// next-slide worker thread can make them; what draws (thumbnails, rotation,
// caption regions) is in SlideShowPictures.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "effects/TransEffTypes.h"
#include "player/SlideShowPictures.h"
#include "player/TransitionUnit.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"

// A set of up to eight enumeration values in one byte, bit n for value n.
template <typename E>
class TByteSet {
 public:
  constexpr TByteSet() = default;
  constexpr TByteSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }
  static constexpr TByteSet FromByte(uint8_t b) {
    TByteSet s;
    s.FBits = b;
    return s;
  }
  constexpr uint8_t Byte() const { return FBits; }
  constexpr bool Contains(E v) const { return static_cast<uint8_t>(v) < 8 && (FBits >> static_cast<uint8_t>(v)) & 1; }
  constexpr void Include(E v) {
    if (static_cast<uint8_t>(v) < 8) FBits = static_cast<uint8_t>(FBits | (1u << static_cast<uint8_t>(v)));
  }
  constexpr void Exclude(E v) {
    if (static_cast<uint8_t>(v) < 8) FBits = static_cast<uint8_t>(FBits & ~(1u << static_cast<uint8_t>(v)));
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool operator==(const TByteSet&) const = default;

 private:
  uint8_t FBits = 0;
};

// What ends a slide.
enum TSlideDurationType : uint8_t {
  sdEnterPressed,
  sdTimeElapsed,
  sdForeSoundEnded,
  sdBackSoundEnded,
  sdForeSoundSync,
  sdBackSoundSync,
};
constexpr TSlideDurationType DurationFromByte(uint8_t b) { return EnumFromByte(b, sdBackSoundSync, sdTimeElapsed); }

// Clockwise rotation of the picture.
enum TRotation : uint8_t { r0, r90, r180, r270 };
constexpr TRotation RotationFromByte(uint8_t b) { return EnumFromByte(b, r270, r0); }

// One item of the style sheet that replaces the slide's own setting.
enum TStyleSheetOptions : uint8_t {
  ssTransition,
  ssBackground,
  ssCaptionFont,
  ssCaptionJustification,
  ssCaptionBorder,
  ssCaptionBackground,
  ssDuration,
  ssImageBorder,
};
using SStyleSheetOptions = TByteSet<TStyleSheetOptions>;

enum TFadeOption : uint8_t { foNone, foFadeUp, foFadeDown };
constexpr TFadeOption FadeOptionFromByte(uint8_t b) { return EnumFromByte(b, foFadeDown, foNone); }

enum TDayOfWeek : uint8_t { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
using SDayOfWeek = TByteSet<TDayOfWeek>;

constexpr vcl::TBrushStyle BrushStyleFromByte(uint8_t b) { return EnumFromByte(b, vcl::bsDiagCross, vcl::bsClear); }

class TSlide;
class TSlideShow;
class TStyleSheet;
namespace vcl {
class TZipMaster;
}

// The two halves of a full path as the model publishes them: the folder part
// runs up to and including the last backslash or colon. Getters answer lower
// case; setters keep the other half as stored and add no separator.
std::string FilePathPartOf(const std::string& Path);
std::string FileNamePartOf(const std::string& Path);
std::string WithFilePathPart(const std::string& Path, const std::string& Folder);
std::string WithFileNamePart(const std::string& Path, const std::string& Name);

// A block of caption text with its font, colours, position, placement and
// frame.
class TSlideCaption {
 public:
  TSlideCaption();
  virtual ~TSlideCaption() = default;
  TSlideCaption(const TSlideCaption&) = default;
  TSlideCaption& operator=(const TSlideCaption&) = default;  // Assign's copy

  // Copies everything but FPosStored.
  void Assign(const TSlideCaption* Source);
  // Assign, then take from the style sheet's caption the items this caption's
  // own options name.
  void ApplyStyleSheet(const TSlideCaption* Source, const TStyleSheet* StyleSheet);
  // One caption record of the show file; Slide (or nil) lends its options to
  // files that store none per caption.
  void LoadFromStream(vcl::TStream& Stream, uint16_t FormatFlags, TSlide* Slide);

  vcl::TStringList FLines;
  vcl::TFont FFont;
  vcl::TColor FBackColor = 0xFFFFFF;
  bool FTransparent = false;
  int16_t FTop = 0;
  int16_t FLeft = 0;
  int16_t FWidth;  // the screen width div 4
  struct {
    int32_t Top = 0, Left = 0, Width = 0;
  } FPosStored;  // as the show file stores it; used only while loading
  int16_t FBorderWidth = 0;
  vcl::TColor FBorderColor = 0;
  uint8_t FAlignment = 0;  // 0 left, 1 centre, 2 right
  uint8_t FHorzPlacement = 0;  // 0 at FLeft, 1 centred, 2 left edge, 3 right edge
  uint8_t FVertPlacement = 0;  // 0 at FTop, 1 middle, 2 top edge, 3 bottom edge
  SStyleSheetOptions FStyleSheetOptions;
  bool FVisible = true;
  bool FSingleLine = false;
  bool FTransitionOnCaption = false;
};

// Colour, hatch and texture behind a slide.
class TBackground {
 public:
  explicit TBackground(TSlide* Slide = nullptr) : FSlide(Slide) {}

  // Copies the five published items; FSlide stays.
  void Assign(const TBackground* Source);
  void LoadFromStream(vcl::TStream& Stream);
  // Colour, hatch and texture over a Width x Height area of Canvas (in the
  // renderer's module).
  void Paint(vcl::TCanvas* Canvas, int Width, int Height) const;

  vcl::TColor Color = 0;
  vcl::TBrushStyle Brush_Style = vcl::bsClear;
  std::string Texture;
  bool Use_Texture = false;
  bool Texture_Tiled = true;
  TSlide* FSlide;  // the owner slide, not owned; nil for the style sheet's
};

// A fore or back sound of a slide.
class TSlideSound {
 public:
  explicit TSlideSound(uint8_t SoundKind) : FSoundKind(SoundKind) {}

  // FSoundKind stays.
  void Assign(const TSlideSound* Source);
  void LoadFromStream(vcl::TStream& Stream, uint16_t FormatFlags);

  std::string FilePathPart() const { return FilePathPartOf(FFileName); }
  std::string FileNamePart() const { return FileNamePartOf(FFileName); }
  void SetFilePathPart(const std::string& V) { FFileName = WithFilePathPart(FFileName, V); }
  void SetFileNamePart(const std::string& V) { FFileName = WithFileNamePart(FFileName, V); }

  std::string FFileName;
  bool Play_Sound = false;
  TFadeOption FadeOption = foNone;
  int32_t FadeTime = 0;  // ms
  uint16_t Volume = 255;
  bool Loop = false;
  int32_t StartPoint = 0;  // ms
  int32_t StopPoint = 0;  // ms, 0 = at the end
  uint8_t FSoundKind;  // 0 fore, 1 back; never copied
};

// Dates, daily window and weekdays in which a slide may be shown.
class TSchedule {
 public:
  TSchedule();

  void Assign(const TSchedule* Source);
  void LoadFromStream(vcl::TStream& Stream);
  // Reads the clock through vcl::Now(). The daily window may run over
  // midnight; both of its ends and both date bounds count as inside.
  bool IsActiveNow() const;
  // The same answer for a moment the caller read once, for searches over
  // many schedules.
  bool IsActiveAt(vcl::TDateTime At) const;

  vcl::TDateTime StartDate() const;
  vcl::TDateTime EndDate() const;
  vcl::TDateTime StartTime() const;
  vcl::TDateTime EndTime() const;
  void SetStartDate(vcl::TDateTime V);
  void SetEndDate(vcl::TDateTime V);
  void SetStartTime(vcl::TDateTime V);
  void SetEndTime(vcl::TDateTime V);

  vcl::TDateTime FStart;
  vcl::TDateTime FEnd;
  vcl::TDateTime DlyStartTime;
  vcl::TDateTime DlyEndTime;
  SDayOfWeek DayMask;
};

// Show-wide defaults a slide adopts item by item, the three captions drawn on
// every slide and the numbers random transitions are drawn from.
class TStyleSheet {
 public:
  TStyleSheet();
  virtual ~TStyleSheet() = default;

  // The style-sheet block of the show file.
  void LoadFromStream(vcl::TStream& Stream, uint16_t FormatFlags);

  std::unique_ptr<TBackground> FBackground;
  std::unique_ptr<TSlideCaption> FCaption;
  std::array<std::unique_ptr<TSlideCaption>, 3> FExtraCaptions;
  std::unique_ptr<TTransition> FTransition;
  TSlideDurationType FDuration = sdTimeElapsed;
  int32_t FAdditionalTime = 5000;  // ms
  std::vector<uint8_t> FRandomTransitions;  // 0..255 entries
  uint8_t FBorderWidth = 0;
  vcl::TColor FBorderColor = 0;
};

// One slide.
class TSlide : public vcl::TObject {
  VCL_DECLARE_CLASS(TSlide)
 public:
  explicit TSlide(TSlideShow* Show);
  ~TSlide() override;
  TSlide(const TSlide&) = delete;
  TSlide& operator=(const TSlide&) = delete;

  // A slide without a show, for players to copy a stored slide into.
  static std::unique_ptr<TSlide> CreateWorkCopy();

  // Inserts this slide at Index of the show's list, hands it to the show
  // and marks the show modified; FSlideShow is not changed.
  void AddToShow(TSlideShow* Show, int Index);
  void Assign(const TSlide* Source, bool WithThumbnail, bool AttributesOnly);
  // This slide (a working copy) becomes Source as played, with the items of
  // Source's own style-sheet options taken from StyleSheet.
  void ApplyStyleSheet(const TSlide* Source, const TStyleSheet* StyleSheet, bool WithThumbnail);

  std::string FilePathPart() const { return FilePathPartOf(FFileName); }
  std::string FileNamePart() const { return FileNamePartOf(FFileName); }
  void SetFilePathPart(const std::string& V) { FFileName = WithFilePathPart(FFileName, V); }
  void SetFileNamePart(const std::string& V) { FFileName = WithFileNamePart(FFileName, V); }

  std::string FFileName;  // picture or video; empty for none
  bool Center = true;
  TSlideDurationType Duration = sdTimeElapsed;
  int32_t Additional_Time = 0;  // ms
  TRotation Rotation = r0;
  SStyleSheetOptions Style_Sheet_Options;
  bool Animate = false;  // read from the file; nothing acts on it
  bool Overlay = false;
  bool Spacer = false;
  uint8_t BorderWidth = 0;
  vcl::TColor BorderColor = 0;
  TSlideShow* FSlideShow;  // not owned
  std::unique_ptr<TBackground> FBackground;
  int16_t FPicHeight = 0;
  int16_t FPicWidth = 0;
  int16_t FPicTop = 0;
  int16_t FPicLeft = 0;
  struct {
    int32_t Height = 0, Width = 0, Top = 0, Left = 0;
  } FPicRectStored;  // as the show file stores it; used only while loading
  std::vector<std::unique_ptr<TSlideCaption>> FCaptions;  // in drawing order
  std::unique_ptr<TTransition> FTransition;
  std::unique_ptr<TSlideSound> FForeSound;
  std::unique_ptr<TSlideSound> FBackSound;
  std::unique_ptr<TSchedule> FSchedule;
  int16_t FImageIndex = -1;  // in the show's thumbnail list; -1 = none
  int32_t FSlideNumber = 0;  // 1-based, set before play
  vcl::TRect FCropRect;  // picture pixels; right <= 0 = the whole picture
  vcl::TRect FTransitionRect;  // design-screen pixels
  bool FTransitionOnPicture = false;
  vcl::TRect FRunTransitionRect;  // set by the renderer for the transition
};

// A slide that carries its own thumbnail. The player never makes one.
class TClipBoardSlide : public TSlide {
  VCL_DECLARE_CLASS(TClipBoardSlide)
 public:
  explicit TClipBoardSlide(TSlideShow* Show);

  void Assign(const TSlide* Source, bool WithThumbnail, bool AttributesOnly);

  std::unique_ptr<vcl::TBitmap> Thumbnail;
};

// The show.
class TSlideShow {
 public:
  // Slides: the list to use (not freed with the show, but emptied) or nil for
  // an own one; Thumbnails: the creator's image list or nil.
  TSlideShow(vcl::TStringList* Slides, vcl::TImageList* Thumbnails);
  virtual ~TSlideShow();
  TSlideShow(const TSlideShow&) = delete;
  TSlideShow& operator=(const TSlideShow&) = delete;

  int SlideCount() const { return FSlides->Count(); }
  TSlide* Slides(int i) const { return static_cast<TSlide*>(FSlides->Objects(i)); }

  // Adds a thumbnail drawn to the list's cell size and answers its index, or
  // -1. A full list is rebuilt once from the slides' thumbnails before the
  // second try; when that fails too, this and every later thumbnail is
  // dropped, with a message outside screen-saver runs (SlideShowPictures.cpp).
  int AddThumbnail(vcl::TBitmap* Bitmap);
  // Sets each slide's FSlideNumber to its 1-based position.
  void NumberSlides();
  // The modal full-screen playback (Archive, or nil, extracts files on
  // demand) and the modal preview (SlideShowPlay.cpp).
  void Play(int StartIndex, bool NoLoop, bool Windowed, bool ScreenSaver, bool Reserved, vcl::TZipMaster* Archive);
  void Preview();

  // Reads a show description file into this show (SlideShowFile.cpp). False
  // for a missing file or an unknown signature, each told to the user; a
  // damaged file raises EReadError with the slides read so far kept. When
  // OnLoadAbortQuery answers True between two slides, the reading stops
  // there with EAbort.
  bool LoadFromFile(const std::string& FileName);
  // Asked after every slide read; a screen saver ends on input even while a
  // long show is still being read. The query keeps its own pace.
  std::function<bool()> OnLoadAbortQuery;
  // One slide record, field by field or of the old fixed layout; the new
  // slide's FSlideShow is this show, but it is not in the list yet.
  std::unique_ptr<TSlide> ReadSlide(vcl::TStream& Stream, uint16_t FormatFlags);
  std::unique_ptr<TSlide> ReadSlideRecord(vcl::TStream& Stream, uint16_t FormatFlags);

  std::string FilePathPart() const { return FilePathPartOf(FFileName); }
  std::string FileNamePart() const { return FileNamePartOf(FFileName); }
  void SetFilePathPart(const std::string& V) { FFileName = WithFilePathPart(FFileName, V); }
  void SetFileNamePart(const std::string& V) { FFileName = WithFileNamePart(FFileName, V); }

  bool FModified = false;
  bool FLoop = false;
  std::string FFileName;
  bool FLoaded = false;
  // Text = the slide's FileNamePart, object = the TSlide, in show order. The
  // list only names the slides: the show owns them.
  vcl::TStringList* FSlides;
  vcl::TPoint FDesignSize;  // design screen size in pixels
  float FAspectRatio = 0;  // design height / width
  vcl::TPoint FDesignSizeHiMetric;  // 0.01 mm, Y negative
  std::unique_ptr<TStyleSheet> FStyleSheet;
  vcl::TImageList* FThumbnails;  // not owned; may be nil
  bool FShowCursor = false;
  uint8_t FThumbnailSize = 60;
  bool FExternalSlides;
  // Played or previewed as the screen saver, where no message may appear.
  bool FScreenSaver = false;

 private:
  friend class TSlide;
  // A rebuild of the thumbnail list could not make room.
  bool FThumbnailsFull = false;
  std::unique_ptr<vcl::TStringList> FOwnSlideList;  // when the creator gave none
  // The slides in show order, freed first slide first. A slide whose entry
  // the list's user takes out stays the show's.
  std::vector<std::unique_ptr<TSlide>> FOwnedSlides;
  void Initialize(vcl::TStringList* Slides, vcl::TImageList* Thumbnails);
  void InsertSlide(int Index, TSlide* Slide);
};

// Numbers the default names of new shows; a loaded show gives its number back.
extern int ShowCounter;
