// The patterns the picture fixtures hold, as make_fixtures.sh computes them.
// Free of windows.h: the native fuzz seeds use them too.
#pragma once

namespace fixtures {

struct TRGB {
  int R, G, B;
  bool operator==(const TRGB&) const = default;
};

inline TRGB Pattern(int x, int y) { return {20 + 30 * x, 15 + 40 * y, (7 * x * y + 9) % 256}; }
inline int GrayPattern(int x, int y) { return 10 + 30 * x + 5 * y; }
inline bool BitPatternBlack(int x, int y) { return (3 * x + 5 * y) % 7 < 3; }

}  // namespace fixtures
