/*
 * Turns a step into pixels: 100 over 8, step 3, gives 38.
 */
#include "effects/teRects.h"

#include "vcl/System.h"

int ScaledStep(int Size, int TotalSteps, int Step) {
  return static_cast<int>(vcl::Round(static_cast<long double>(Size) / TotalSteps * Step));
}
