// Sample shows with every field set away from its default, for the reading
// tests and the damaged-file tests.
#pragma once
#include "tests/support/ShowWriter.h"

namespace showsamples {

std::vector<uint8_t> SmallBitmap(int w, int h, uint32_t color);
// An 800 x 600 show of the version with one all-default slide.
showwriter::WShow OneSlide(showwriter::ShowVersion v);
// Field-by-field versions: a rich slide and an all-default one.
showwriter::WShow RichShow(showwriter::ShowVersion v);
// Old-record versions: a slide with caption and thumbnail and a bare one.
showwriter::WShow OldShow(showwriter::ShowVersion v);

}  // namespace showsamples
