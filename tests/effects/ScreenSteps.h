// Runs a probed effect on screen and checks what the screen shows between
// steps: as each step begins, sampled pixels of the render window must be
// the frame of the step before.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "tests/engine/Stage.h"

namespace testpics {

// Prepares Effect over Area of Stage's image, puts NewPicture on the image
// and executes; answers the first sampled pixel (every XStep-th column of
// every YStep-th row from row 1) that differs from Expected (step, x, y).
template <class Probe>
std::string CheckScreenSteps(Probe& Effect, enginetest::Stage& Stage, const vcl::TRect& Area,
                             vcl::TBitmap* NewPicture, int XStep, int YStep,
                             const std::function<vcl::TColor(int Step, int X, int Y)>& Expected) {
  if (!Effect.Prepare(Stage.Image, Area)) return "not prepared";
  Stage.Image->Picture()->SetGraphic(NewPicture);
  std::string firstWrong;
  int previous = 0;
  Effect.BeforeStep = [&](int Step) {
    if (previous > 0 && firstWrong.empty()) {
      HDC dc = Effect.RenderWindow()->Canvas()->Handle();
      for (int y = 1; y < Area.Height() && firstWrong.empty(); y += YStep)
        for (int x = 0; x < Area.Width() && firstWrong.empty(); x += XStep)
          if (static_cast<vcl::TColor>(GetPixel(dc, x, y)) != Expected(previous, x, y))
            firstWrong = "step " + std::to_string(previous) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
    previous = Step;
  };
  Effect.Execute();
  return firstWrong;
}

}  // namespace testpics
