#include "AsmTrunc.h"

int64_t TruncExtended(long double value) {
  // fistp stores the "integer indefinite" (-2^63) for NaN and out-of-range
  // values once the invalid-operation exception is masked, which $1F3F does.
  static const uint16_t kTruncCW = 0x1F3F;
  uint16_t saved;
  int64_t result;
  __asm__ __volatile__(
      "fnstcw %[saved]\n\t"
      "fldcw %[cw]\n\t"
      "fldt %[v]\n\t"
      "fistpll %[r]\n\t"
      "fnclex\n\t"
      "fldcw %[saved]\n\t"
      : [saved] "=m"(saved), [r] "=m"(result)
      : [cw] "m"(kTruncCW), [v] "m"(value));
  return result;
}
