// The small types a transition's settings are expressed in. They stand apart
// from the effect classes because the player's transition record stores them
// too.
#pragma once
#include <cstdint>
#include <functional>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

// Stored enumeration bytes come from files: a value past the last one reads
// as the given default, so no table is ever indexed out of range.
template <typename E>
constexpr E EnumFromByte(uint8_t b, E Last, E Default) {
  return b <= static_cast<uint8_t>(Last) ? static_cast<E>(b) : Default;
}

enum TTEEffectDirection : uint8_t {
  tedNone,
  tedRight,
  tedLeft,
  tedDown,
  tedUp,
  tedDownRight,
  tedDownLeft,
  tedUpRight,
  tedUpLeft,
  tedIn,
  tedOut,
};
constexpr TTEEffectDirection DirectionFromByte(uint8_t b) { return EnumFromByte(b, tedOut, tedNone); }

enum TTEPassSettingType : uint8_t {
  teOnePass,           // old picture to new
  teTwoPasses,         // old to an intermediate picture, then to new
  tePaletteDependent,  // two passes on an 8-bit palette display, else one
};
constexpr TTEPassSettingType PassSettingFromByte(uint8_t b) { return EnumFromByte(b, tePaletteDependent, teOnePass); }

class TTransitionEffect;

// Asked while an effect runs; the handler sets Abort to stop it. The effect
// passes itself as Sender and Transition.
using TTEAbortQueryEvent = std::function<void(vcl::TObject* Sender, TTransitionEffect* Transition, bool& Abort)>;

// Takes one composed frame (a full-size bitmap, valid during the call).
using TTEFrameEvent = std::function<void(vcl::TBitmap* Frame)>;

// Options of the second pass of a two-pass transition.
class TTEPass2OptionsType : public vcl::TPersistent {
  VCL_DECLARE_CLASS(TTEPass2OptionsType)
 public:
  // Copies the four options from another options object; any other source
  // raises the conversion error of the base.
  void Assign(const vcl::TPersistent* Source) override;

  bool DistributedTime = false;  // each pass gets half of the time
  bool Reversed = false;         // the first pass runs reversed
  bool UseSolidColor = true;     // the intermediate picture is SolidColor
  vcl::TColor SolidColor = vcl::clNone;  // clNone: the control's own colour
};
