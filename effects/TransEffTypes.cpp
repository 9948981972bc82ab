/*
 * Copies the second-pass options between objects through a checked cast, handing a null or foreign
 * source to the base class.
 */
#include "effects/TransEffTypes.h"

VCL_IMPLEMENT_CLASS(TTEPass2OptionsType, vcl::TPersistent)

void TTEPass2OptionsType::Assign(const vcl::TPersistent* Source) {
  if (auto* src = dynamic_cast<const TTEPass2OptionsType*>(Source)) {
    DistributedTime = src->DistributedTime;
    Reversed = src->Reversed;
    UseSolidColor = src->UseSolidColor;
    SolidColor = src->SolidColor;
    return;
  }
  vcl::TPersistent::Assign(Source);
}
