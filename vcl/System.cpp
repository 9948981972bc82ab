/*
 * Supplies rounding, a seeded random generator and x87 control word access, with Random and
 * RandomFloat both stepping the shared RandSeed.
 */
#include "System.h"
#include <windows.h>
#include <cmath>

namespace vcl {

uint32_t RandSeed = 0;

int64_t Round(long double x) {
  long double f = floorl(x);
  long double d = x - f;
  int64_t r = static_cast<int64_t>(f);
  // An odd floor moves up on an exact half: 2.5 stays 2, 3.5 becomes 4, and -2.5 floors to -3 and
  // becomes -2.
  if (d > 0.5L || (d == 0.5L && (r & 1) != 0)) ++r;
  return r;
}

int64_t Trunc(long double x) { return static_cast<int64_t>(truncl(x)); }

static inline void NextSeed() { RandSeed = RandSeed * 134775813u + 1u; }

int32_t Random(int32_t n) {
  NextSeed();
  return static_cast<int32_t>((static_cast<uint64_t>(RandSeed) * static_cast<uint32_t>(n)) >> 32);
}

double RandomFloat() {
  NextSeed();
  return static_cast<double>(RandSeed) / 4294967296.0;
}

void Randomize() {
  SYSTEMTIME st;
  GetSystemTime(&st);
  RandSeed = ((st.wHour * 60u + st.wMinute) * 60u + st.wSecond) * 1000u + st.wMilliseconds;
}

uint16_t Get8087CW() {
  uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}

void Set8087CW(uint16_t cw) {
  // Pending exceptions are cleared first, since loading a word that unmasks one would raise it.
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(cw));
}

}  // namespace vcl
