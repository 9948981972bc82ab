/*
 * Runs an effect to composed frames and splits each into the transition area, which is kept, and
 * the surroundings, which must still match the old picture. The frames are first collected by a
 * FrameRecorder and examined only after the run has ended.
 */
#include "tests/support/EffectFrames.h"

#include <functional>

#include "tests/support/CodedPictures.h"

using namespace vcl;

namespace testpics {

std::unique_ptr<TBitmap> Crop(TBitmap* Full, const TRect& R) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(R.Width(), R.Height());
  BitBlt(b->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), Full->Canvas()->Handle(), R.Left, R.Top, SRCCOPY);
  return b;
}

// RowStep must be positive, or the loop would not advance; with 4, rows 0, 4, 8 and so on are
// read.
std::string FirstWrongPixel(HDC Dc, int Width, int Height, int RowStep, const std::function<TColor(int X, int Y)>& Want) {
  for (int y = 0; y < Height; y += RowStep)
    for (int x = 0; x < Width; ++x)
      if (static_cast<TColor>(GetPixel(Dc, x, y)) != Want(x, y)) return std::to_string(x) + "," + std::to_string(y);
  return {};
}

AreaFrames RunToAreaFrames(TTransitionEffect& Effect, TControl* Control, const TRect& Area, TBitmap* OldFull,
                           TBitmap* NewFull, int Fps) {
  AreaFrames out;
  out.Prepared = Effect.Prepare(Control, Area);
  if (!out.Prepared) return out;
  FrameRecorder rec;
  // Passed by reference: the recorder holds unique_ptrs and cannot be copied, and the frames have
  // to land in rec.
  Effect.ExecuteToFrames(OldFull, NewFull, std::ref(rec), Fps);
  for (size_t i = 0; i < rec.Frames.size(); ++i) {
    TBitmap* f = rec.Frames[i].get();
    if (out.Outside.empty()) {
      auto inner = Crop(f, Area);
      // Pasting the frame's own area over OldFull makes the inside equal by construction, so a
      // difference can only lie outside.
      auto want = Overlay(OldFull, inner.get(), Area.Left, Area.Top);
      std::string d = FirstDifference(f, want.get());
      if (!d.empty()) out.Outside = "frame " + std::to_string(i) + ": " + d;
    }
    out.Areas.push_back(Crop(f, Area));
  }
  return out;
}

}  // namespace testpics
