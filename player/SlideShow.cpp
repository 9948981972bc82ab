/*
 * Builds slides, captions, schedules and style sheets with their defaults, copies them from one to
 * another, and keeps the list of slides in a show. A slide to be played passes through
 * TSlide::ApplyStyleSheet, which first copies the stored slide whole and then overwrites the items
 * that the slide, and each caption for itself, leaves to the style sheet. Slides enter a show
 * through AddToShow, which puts a name and pointer into FSlides and the ownership into
 * FOwnedSlides. Inserting does not renumber, so NumberSlides has to run after the last insertion.
 */
#include "player/SlideShow.h"

#include <algorithm>
#include <cmath>

#include "player/AsmTrunc.h"
#include "player/QVLB_Common.h"
#include "player/ScreenMetrics.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"

using namespace vcl;

int ShowCounter = 0;

// File-name parts ------------------------------------------------------------

namespace {

// Index of the first character after the last backslash or colon: 5 for "C:\a\b.jpg", 2 for
// "C:b.jpg", 0 without either. For a path that ends in a separator it equals the length, where
// substr still answers an empty string.
size_t NameStart(const std::string& Path) {
  size_t p = Path.find_last_of("\\:");
  return p == std::string::npos ? 0 : p + 1;
}

int ScreenWidth() { return ScreenMetrics().ScreenSize().X; }

// Dest becomes a copy of Source but for the member Kept, which stays; a field
// added to a part is then copied without a line of its own.
template <class T, class M>
void AssignKeeping(T& Dest, const T& Source, M T::*Kept) {
  // Saved first because the whole-object assignment overwrites it.
  M kept = Dest.*Kept;
  Dest = Source;
  Dest.*Kept = kept;
}

}  // namespace

std::string FilePathPartOf(const std::string& Path) { return LowerCase(Path.substr(0, NameStart(Path))); }
std::string FileNamePartOf(const std::string& Path) { return LowerCase(Path.substr(NameStart(Path))); }

// The folder must bring its own trailing separator: "C:\a\b.jpg" with "D:\x\" gives "D:\x\b.jpg",
// but with "D:\x" it gives "D:\xb.jpg".
std::string WithFilePathPart(const std::string& Path, const std::string& Folder) {
  return Folder + Path.substr(NameStart(Path));
}

std::string WithFileNamePart(const std::string& Path, const std::string& Name) {
  return Path.substr(0, NameStart(Path)) + Name;
}

// Slide parts ------------------------------------------------------------------

TSlideCaption::TSlideCaption() : FWidth(static_cast<int16_t>(ScreenWidth() / 4)) {
  FFont.Name = "Times New Roman";
  FFont.SetSize(10);
  FFont.Color = 0;
  FFont.Style = {};
}

void TSlideCaption::Assign(const TSlideCaption* Source) {
  if (Source) AssignKeeping(*this, *Source, &TSlideCaption::FPosStored);
}

void TSlideCaption::ApplyStyleSheet(const TSlideCaption* Source, const TStyleSheet* StyleSheet) {
  // Has to come first: it brings in Source's FStyleSheetOptions, which the tests below read from
  // this caption.
  Assign(Source);
  if (!StyleSheet || !StyleSheet->FCaption) return;
  const TSlideCaption& C = *StyleSheet->FCaption;
  if (FStyleSheetOptions.Contains(ssCaptionFont)) FFont.Assign(&C.FFont);
  if (FStyleSheetOptions.Contains(ssCaptionJustification)) {
    FAlignment = C.FAlignment;
    FHorzPlacement = C.FHorzPlacement;
    FVertPlacement = C.FVertPlacement;
  }
  if (FStyleSheetOptions.Contains(ssCaptionBorder)) {
    FBorderWidth = C.FBorderWidth;
    FBorderColor = C.FBorderColor;
  }
  if (FStyleSheetOptions.Contains(ssCaptionBackground)) {
    FBackColor = C.FBackColor;
    FTransparent = C.FTransparent;
  }
}

void TBackground::Assign(const TBackground* Source) {
  // FSlide names the owner of this background, so taking Source's would tie it to another slide.
  if (Source) AssignKeeping(*this, *Source, &TBackground::FSlide);
}

void TSlideSound::Assign(const TSlideSound* Source) {
  if (Source) AssignKeeping(*this, *Source, &TSlideSound::FSoundKind);
}

// Schedule ---------------------------------------------------------------------

namespace {

long double TruncDate(TDateTime v) { return static_cast<long double>(TruncExtended(v)); }
// The part of the day that has passed: 45000.75 splits into day 45000 and 0.75, which is 18:00 or
// 64800000 ms.
long double FracDate(TDateTime v) { return static_cast<long double>(v) - TruncDate(v); }

// The time of day in whole milliseconds. Adding a time to a date rounds the
// sum to the date's precision, so comparing the fractions directly could put
// 22:00 on a given day a hair past a window ending at 22:00.
int64_t MillisecondOfDay(TDateTime v) { return vcl::Round(FracDate(v) * 86400000.0L); }

}  // namespace

// The defaults shut out no weekday and span the years 1901 to 9999. The end values carry
// 23:59:59.999 because the bounds are inclusive; a plain end date would stop at its midnight and
// lose the last day.
TSchedule::TSchedule()
    : FStart(EncodeDate(1901, 1, 1)),
      FEnd(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999)),
      DlyStartTime(0),
      DlyEndTime(EncodeTime(23, 59, 59, 999)),
      DayMask{Sun, Mon, Tue, Wed, Thu, Fri, Sat} {}

void TSchedule::Assign(const TSchedule* Source) {
  if (Source) *this = *Source;
}

TDateTime TSchedule::StartDate() const { return static_cast<TDateTime>(TruncDate(FStart)); }
TDateTime TSchedule::EndDate() const { return static_cast<TDateTime>(TruncDate(FEnd)); }
TDateTime TSchedule::StartTime() const { return static_cast<TDateTime>(FracDate(FStart)); }
TDateTime TSchedule::EndTime() const { return static_cast<TDateTime>(FracDate(FEnd)); }
// Each of these four setters swaps one half of the value and keeps the other: with FStart at
// 45000.25, setting the date 45010.9 gives 45010.25, the time in the argument being dropped.
void TSchedule::SetStartDate(TDateTime V) { FStart = static_cast<TDateTime>(TruncDate(V) + FracDate(FStart)); }
void TSchedule::SetEndDate(TDateTime V) { FEnd = static_cast<TDateTime>(TruncDate(V) + FracDate(FEnd)); }
void TSchedule::SetStartTime(TDateTime V) { FStart = static_cast<TDateTime>(FracDate(V) + TruncDate(FStart)); }
void TSchedule::SetEndTime(TDateTime V) { FEnd = static_cast<TDateTime>(FracDate(V) + TruncDate(FEnd)); }

bool TSchedule::IsActiveNow() const { return IsActiveAt(vcl::Now()); }

bool TSchedule::IsActiveAt(TDateTime At) const {
  // DayOfWeek counts from 1 for Sunday, the enumeration from 0. The day tested is that of At
  // itself, so in a window from 22:00 to 02:00 the moment Saturday 01:00 needs Sat in the mask,
  // not Fri.
  if (!DayMask.Contains(static_cast<TDayOfWeek>(DayOfWeek(At) - 1))) return false;
  // Compares full moments, so the time held in FStart and FEnd limits only the first and last day;
  // the daily window is tested separately below.
  if (At < FStart || At > FEnd) return false;
  const int64_t t = MillisecondOfDay(At);
  const int64_t s = MillisecondOfDay(DlyStartTime);
  const int64_t e = MillisecondOfDay(DlyEndTime);
  if (s <= e) return s <= t && t <= e;
  // For 22:00 to 02:00, s is 79200000 and e is 7200000: 23:30 (84600000) passes the first test,
  // 01:00 (3600000) the second, and noon (43200000) fails both.
  return t >= s || t <= e;  // the window runs over midnight
}

// Style sheet ------------------------------------------------------------------

TStyleSheet::TStyleSheet()
    : FBackground(std::make_unique<TBackground>(nullptr)), FTransition(std::make_unique<TTransition>()) {
  FCaption = std::make_unique<TSlideCaption>();
  for (auto& c : FExtraCaptions) {
    c = std::make_unique<TSlideCaption>();
    // Centred at the top edge, unlike the main caption, which keeps the free placement of a new
    // TSlideCaption.
    c->FHorzPlacement = 1;
    c->FVertPlacement = 2;
    c->FSingleLine = true;
  }
  // Starts with every transition index allowed, each once. An entry is one byte, so indexes stay
  // distinct only up to a table of 256.
  FRandomTransitions.resize(TransitionTableCount);
  for (int i = 0; i < TransitionTableCount; ++i) FRandomTransitions[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
}

// Slide ------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS(TSlide, vcl::TObject)
VCL_IMPLEMENT_CLASS(TClipBoardSlide, TSlide)

TSlide::TSlide(TSlideShow* Show)
    : FSlideShow(Show),
      FBackground(std::make_unique<TBackground>(this)),
      FTransition(std::make_unique<TTransition>()),
      FForeSound(std::make_unique<TSlideSound>(0)),
      FBackSound(std::make_unique<TSlideSound>(1)),
      FSchedule(std::make_unique<TSchedule>()) {
  // Additional_Time is still 0 here, so a new slide gets at least the length of its default
  // transition. Assign later replaces both values without repeating this check.
  if (FTransition->Milliseconds > Additional_Time) Additional_Time = FTransition->Milliseconds;
}

TSlide::~TSlide() = default;

std::unique_ptr<TSlide> TSlide::CreateWorkCopy() {
  // The copy has no show until Assign takes over the source's FSlideShow; it never enters the
  // show's list, so the caller alone owns it.
  auto s = std::make_unique<TSlide>(nullptr);
  s->FRunTransitionRect = TRect();
  return s;
}

void TSlide::AddToShow(TSlideShow* Show, int Index) {
  // From here on the show deletes the slide, so the caller must give up its own ownership. A bad
  // index raises first, leaving the slide with the caller and FModified untouched.
  Show->InsertSlide(Index, this);
  Show->FModified = true;
}

void TSlide::Assign(const TSlide* Source, bool WithThumbnail, bool AttributesOnly) {
  // Must stand before the captions are cleared, or a slide assigned to itself would lose them.
  if (!Source || Source == this) return;
  FCaptions.clear();
  if (!AttributesOnly) {
    FFileName = Source->FFileName;
    FPicHeight = Source->FPicHeight;
    FPicWidth = Source->FPicWidth;
    FPicTop = Source->FPicTop;
    FPicLeft = Source->FPicLeft;
    Center = Source->Center;
    Overlay = Source->Overlay;
    Spacer = Source->Spacer;
    BorderWidth = Source->BorderWidth;
    BorderColor = Source->BorderColor;
    for (const auto& c : Source->FCaptions) {
      auto copy = std::make_unique<TSlideCaption>();
      copy->Assign(c.get());
      FCaptions.push_back(std::move(copy));
    }
    FForeSound->Assign(Source->FForeSound.get());
    FBackSound->Assign(Source->FBackSound.get());
    FSchedule->Assign(Source->FSchedule.get());
    FCropRect = Source->FCropRect;
    FTransitionRect = Source->FTransitionRect;
    FTransitionOnPicture = Source->FTransitionOnPicture;
    Rotation = Source->Rotation;
  }
  FBackground->Assign(Source->FBackground.get());
  FTransition->Assign(Source->FTransition.get());
  Duration = Source->Duration;
  Additional_Time = Source->Additional_Time;
  Style_Sheet_Options = Source->Style_Sheet_Options;

  // A clipboard slide has cut its link to a show, so this slide then keeps its own FSlideShow,
  // which the thumbnail step below needs.
  const auto* clipSource = dynamic_cast<const TClipBoardSlide*>(Source);
  FImageIndex = -1;
  if (!clipSource) FSlideShow = Source->FSlideShow;
  if (WithThumbnail && !dynamic_cast<TClipBoardSlide*>(this)) {
    FImageIndex = Source->FImageIndex;
    // A clipboard source's index only says that it has a bitmap, so the bitmap is added to this
    // slide's show and gets a new index there. Between ordinary slides the index can be copied, as
    // both now refer to the same show.
    if (FImageIndex >= 0 && clipSource)
      FImageIndex = FSlideShow ? static_cast<int16_t>(FSlideShow->AddThumbnail(clipSource->Thumbnail.get())) : -1;
  }
  FSlideNumber = Source->FSlideNumber;
}

void TSlide::ApplyStyleSheet(const TSlide* Source, const TStyleSheet* StyleSheet, bool WithThumbnail) {
  Assign(Source, WithThumbnail, false);
  // Without a style sheet the result is the plain copy made above.
  if (!Source || Source == this || !StyleSheet) return;
  const SStyleSheetOptions& o = Source->Style_Sheet_Options;
  if (o.Contains(ssTransition)) FTransition->Assign(StyleSheet->FTransition.get());
  if (o.Contains(ssBackground)) {
    FBackground->Assign(StyleSheet->FBackground.get());
    FBackground->FSlide = this;
  }
  if (o.Contains(ssDuration)) {
    Duration = StyleSheet->FDuration;
    Additional_Time = StyleSheet->FAdditionalTime;
  }
  // The full Assign has just rebuilt FCaptions in Source's order, so equal indexes are the same
  // caption. Each goes by its own options, not by the slide's.
  for (size_t i = 0; i < Source->FCaptions.size() && i < FCaptions.size(); ++i)
    FCaptions[i]->ApplyStyleSheet(Source->FCaptions[i].get(), StyleSheet);
  if (o.Contains(ssImageBorder)) {
    BorderWidth = StyleSheet->FBorderWidth;
    BorderColor = StyleSheet->FBorderColor;
  }
}

TClipBoardSlide::TClipBoardSlide(TSlideShow* Show) : TSlide(Show), Thumbnail(std::make_unique<TBitmap>()) {}

void TClipBoardSlide::Assign(const TSlide* Source, bool WithThumbnail, bool AttributesOnly) {
  TSlide::Assign(Source, WithThumbnail, AttributesOnly);
  // Only after the base Assign, which may have set it to the source's show; the clipboard slide
  // must not depend on that show staying alive.
  FSlideShow = nullptr;
  if (WithThumbnail && Source && Source != this && Source->FImageIndex >= 0) {
    GetSlideThumbnail(Source, Thumbnail.get());
    // Marks that Thumbnail is filled; it is not a position in an image list.
    FImageIndex = 0;
  }
}

// Show -------------------------------------------------------------------------

TSlideShow::TSlideShow(TStringList* Slides, TImageList* Thumbnails) { Initialize(Slides, Thumbnails); }

void TSlideShow::Initialize(TStringList* Slides, TImageList* Thumbnails) {
  ++ShowCounter;
  FFileName = GetMyDocumentsFolder() + "\\My Slide Shows\\" + "SlideShow" + IntToStr(ShowCounter) + ".sho";
  FLoaded = false;
  const TMetricPoint screen = ScreenMetrics().ScreenSize();
  FDesignSize = TPoint(screen.X, screen.Y);
  // Height over width, so 1920 x 1080 gives 0.5625.
  FAspectRatio = static_cast<float>(static_cast<double>(screen.Y) / screen.X);
  const TMetricPoint hiMetric = ScreenMetrics().DeviceToLogical(screen);
  FDesignSizeHiMetric = TPoint(hiMetric.X, hiMetric.Y);
  FStyleSheet = std::make_unique<TStyleSheet>();
  FExternalSlides = Slides != nullptr;
  if (!Slides) FOwnSlideList = std::make_unique<TStringList>();
  // The rest of the class goes through FSlides alone and need not know whose list it is.
  FSlides = Slides ? Slides : FOwnSlideList.get();
  FThumbnails = Thumbnails;
  if (FThumbnails) {
    // The creator's list is taken over: images already in it are lost and its cells become 60 x
    // 60.
    FThumbnails->Clear();
    FThumbnails->SetWidth(60);
    FThumbnails->SetHeight(60);
    FThumbnails->AllocBy = 64;
    FThumbnails->SetMasked(false);
  }
  FThumbnailSize = 60;
}

TSlideShow::~TSlideShow() {
  // First slide first while the list still names them all, then the list
  // emptied in one step: removing the entries one by one from the front
  // moves all the rest each time.
  for (auto& slide : FOwnedSlides) slide.reset();
  // The entries point to deleted slides by now, so nothing may read them before this, and a list
  // that outlives the show is left without them.
  FSlides->Clear();
  FModified = false;
  if (FThumbnails) FThumbnails->Clear();
}

void TSlideShow::InsertSlide(int Index, TSlide* Slide) {
  FSlides->Insert(Index, Slide->FileNamePart());  // a bad index raises before the show takes the slide
  // Slides() casts this object to TSlide without a check, so an entry is usable only once it is
  // set.
  FSlides->SetObject(Index, Slide);
  // In show order as long as only the show fills the list; entries its
  // creator put in by itself are not the show's, hence the bound.
  const size_t at = std::min(static_cast<size_t>(Index), FOwnedSlides.size());
  // Takes ownership of the raw pointer. With two foreign entries in the list and no owned slide,
  // Index 2 is cut to 0 and the insertion stays within the vector.
  FOwnedSlides.emplace(FOwnedSlides.begin() + static_cast<std::ptrdiff_t>(at), Slide);
}

void TSlideShow::NumberSlides() {
  // Writes through each entry's object, so an entry without a slide must not be in the list.
  for (int i = 0; i < SlideCount(); ++i) Slides(i)->FSlideNumber = i + 1;
}
