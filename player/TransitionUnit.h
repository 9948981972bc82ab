// The transition setting of the show model: the constant table of transition
// rows, the transition record a slide or the style sheet owns, and the number
// of the plain cut that new records take.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "effects/TransEffTypes.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

enum TTransitionType : uint8_t {
  ttBlend,
  ttBlock,
  ttCircle,
  ttDiagonal,
  ttDrip,
  ttFlickerFree,
  ttFuse,
  ttPush,
  ttRadial,
  ttSlide,
  ttWipe,
  ttInterlaced,
  ttRoll,
  ttWaterfall,
  ttPan,
  ttFloat,
};

struct TTransitionTableRow {
  TTransitionType Kind;
  int32_t Style;
  int32_t SubStyle;
  uint32_t Options;  // kept as given; the player never reads it
};

constexpr int TransitionTableCount = 170;
extern const TTransitionTableRow TransitionTable[TransitionTableCount];

// The number that asks for a random row from the style sheet's list.
constexpr uint8_t RandomTransitionNumber = 255;

// The first flicker-free row (55); new records take its low byte. Set from the
// table before any code runs and again by InitTransitionUnit, so a test that
// changes it can put it back.
extern int DefaultTransitionNumber;

// Start-up of the module: finds DefaultTransitionNumber and seeds the
// process-wide generator from the clock.
void InitTransitionUnit();

// A stored number of 170..254 reads as 169; 0..169 and 255 stay.
constexpr uint8_t StoredTransitionNumber(uint8_t b) {
  return (b >= TransitionTableCount && b != RandomTransitionNumber) ? TransitionTableCount - 1 : b;
}

// The row of a number, never out of the table: 170..254 give row 169, and 255
// (random, no row of its own) gives the default row.
const TTransitionTableRow& TransitionRow(uint8_t Number);

// Draws one number from a random-transition list with the process-wide
// generator. An empty list gives DefaultTransitionNumber without a draw; an
// entry of 170..254 reads as 169; an entry of 255 gives DefaultTransitionNumber
// (no second draw). The answer always indexes TransitionTable.
uint8_t DrawRandomTransition(const std::vector<uint8_t>& RandomList);

class TSlide;
class TTransitionEffect;
namespace vcl {
class TImage;
}

class TTransition {
 public:
  TTransition();

  // Copies every stored field, Region included.
  void Assign(const TTransition* Source);
  // Reads the 26-byte record, 31 bytes with format bit 0x010. A record cut
  // short by the end of the stream keeps the fields it does not fully reach.
  void LoadFromStream(vcl::TStream& Stream, uint16_t FormatFlags);

  // A new effect without owner for the row of Settings.TransitionNumber,
  // configured from Settings; PanPicture goes to a pan effect. The caller
  // frees it.
  static TTransitionEffect* CreateEffect(const TTransition& Settings, vcl::TBitmap* PanPicture);
  // Makes the effects Run uses; tests put a recording factory here.
  using TEffectFactory = std::function<TTransitionEffect*(const TTransition& Settings, vcl::TBitmap* PanPicture)>;
  static TEffectFactory EffectFactory;

  // One slide change on Image: puts NewPicture in place and animates to it
  // from what Image shows. RandomList serves number 255; CheckInterval > 0
  // replaces the effect's abort-poll interval. With OldPicture given, the
  // effect composes frames instead (OnFrame, at CheckInterval frames a
  // second) and the frame count is answered; otherwise 0. With
  // ReleaseNewPicture the caller needs NewPicture no more once it is on the
  // image: Run then empties it there (unless the effect reads it later, as
  // a pan does), so that its memory serves the effect's own bitmaps.
  int Run(vcl::TBitmap* NewPicture, vcl::TImage* Image, const TSlide* Slide, TTEAbortQueryEvent OnAbortQuery,
          const std::vector<uint8_t>& RandomList, int CheckInterval, TTEFrameEvent OnFrame = nullptr,
          vcl::TBitmap* OldPicture = nullptr, bool ReleaseNewPicture = false) const;

  // ttBlend for 255, else the kind of the row.
  TTransitionType TransitionType() const;
  // The first ttSlide row (150); 170 when there is none.
  uint8_t TtSlideIndex() const;

  uint8_t TransitionNumber;
  int32_t Milliseconds = 3000;
  bool Pass2DistributedTime = true;
  bool Pass2Reversed = false;
  vcl::TColor Pass2SolidColor = 0;
  bool Pass2UseSolidColor = true;
  TTEPassSettingType PassSetting = teOnePass;
  uint16_t BlockHeight = 100;
  uint16_t BlockWidth = 100;
  bool Puzzle = false;
  bool Reversed = false;
  TTEEffectDirection Direction = tedNone;
  bool ElasticDst = false;
  bool ElasticSrc = false;
  int32_t BandWidth = 0;  // wipe band width, also the roll size
  bool Dual = false;
  uint8_t Smoothing = 0;
  bool Unroll = false;
  bool ThreeD = true;
  bool SlideOut = false;
  // Run-time only: the drawn region of the next slide, for the float effect.
  // Not owned; never stored.
  HRGN Region = nullptr;

 private:
  // The part of NewPicture that goes onto R of Image.
  vcl::TRect PanSource(const vcl::TRect& R, vcl::TBitmap* NewPicture, vcl::TImage* Image) const;
};
