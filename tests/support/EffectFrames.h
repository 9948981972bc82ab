// Runs an effect over a stage image as composed frames and hands back the
// transition area of every frame, for frame-by-frame checks of an effect.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/TransEff.h"

namespace testpics {

// A 32-bit copy of the rectangle R of Full.
std::unique_ptr<vcl::TBitmap> Crop(vcl::TBitmap* Full, const vcl::TRect& R);

// The first pixel of the Width x Height area at the top-left of Dc (every
// RowStep-th row) that is not Want(x, y), as "x,y"; empty when all match.
// Reads a window's DC too, i.e. what the screen shows there.
std::string FirstWrongPixel(HDC Dc, int Width, int Height, int RowStep,
                            const std::function<vcl::TColor(int X, int Y)>& Want);

struct AreaFrames {
  std::vector<std::unique_ptr<vcl::TBitmap>> Areas;  // the area of each frame, in order
  // The first frame whose pixels outside the area are not OldFull's, as
  // "frame n: x,y ..."; empty when every frame leaves them alone.
  std::string Outside;
  bool Prepared = false;
};

// Prepares Effect over Area of Control and runs it to frames at Fps from
// OldFull to NewFull (full-size pictures of the control).
AreaFrames RunToAreaFrames(TTransitionEffect& Effect, vcl::TControl* Control, const vcl::TRect& Area,
                           vcl::TBitmap* OldFull, vcl::TBitmap* NewFull, int Fps);

}  // namespace testpics
