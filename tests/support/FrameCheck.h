// Checks a composed full-size frame: the old picture outside the effect's
// area, an expected colour per pixel inside it.
#pragma once
#include <cstdio>
#include <string>

#include "tests/support/CodedPictures.h"

namespace testpics {

// The first pixel of Frame (rows from the top) that is not OldFull's outside
// Area or Inside(x, y) within it, as "x,y: got #rrggbb, want #rrggbb".
template <class F>
std::string AreaDifference(vcl::TBitmap* Frame, vcl::TBitmap* OldFull, const vcl::TRect& Area, F Inside) {
  for (int y = 0; y < Frame->Height(); ++y)
    for (int x = 0; x < Frame->Width(); ++x) {
      bool in = x >= Area.Left && x < Area.Right && y >= Area.Top && y < Area.Bottom;
      vcl::TColor want = in ? Inside(x, y) : PixelAt(OldFull, x, y);
      vcl::TColor got = PixelAt(Frame, x, y);
      if (got != want) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%d,%d: got #%06x, want #%06x", x, y, static_cast<unsigned>(got),
                      static_cast<unsigned>(want));
        return buf;
      }
    }
  return {};
}

}  // namespace testpics
