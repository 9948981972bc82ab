// The run-time library's numeric core: rounding, the process-wide random
// generator and the x87 control word.
#pragma once
#include <cstdint>

namespace vcl {

// Nearest integer, halves to the even neighbour.
int64_t Round(long double x);
// Toward zero.
int64_t Trunc(long double x);

// Process-wide linear congruential generator. The seed is a plain variable so
// tests (and effects that reseed) can set it directly.
extern uint32_t RandSeed;
// Advances the seed, then answers the high 32 bits of seed * n: 0..n-1.
int32_t Random(int32_t n);
// Advances the seed and answers a value in [0, 1).
double RandomFloat();
// Seeds from the UTC time of day in milliseconds.
void Randomize();

// x87 control word; the start-up sets $133F for the whole run.
uint16_t Get8087CW();
void Set8087CW(uint16_t cw);
constexpr uint16_t Default8087CW = 0x133F;

}  // namespace vcl
