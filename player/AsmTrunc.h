#pragma once
#include <cstdint>

// Truncates toward zero in 64-bit precision; out of range or NaN gives -2^63.
// Runs with its own control word and gives the caller's back.
int64_t TruncExtended(long double value);
