#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

// Truncates toward zero in 64-bit precision; out of range or NaN gives -2^63.
// Runs with its own control word and gives the caller's back.
int64_t TruncExtended(long double value);

// TruncExtended kept inside T's range, for sizes scaled from a show's values,
// whose products may be anything: NaN gives 0, a value past either end of the
// range gives that end.
template <typename T>
T TruncTo(double v) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "the clamped value must be exact in a double");
  if (!(v == v)) return 0;
  v = std::clamp(v, static_cast<double>(std::numeric_limits<T>::min()),
                 static_cast<double>(std::numeric_limits<T>::max()));
  return static_cast<T>(TruncExtended(v));
}
