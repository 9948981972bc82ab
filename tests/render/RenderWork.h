// Counting the work that drawing asks of the system, through the test
// program's own imports: characters measured; characters laid out times the
// lines DrawText walked through them (it scans the rest of its text for
// every line); path points times the height they span when a path becomes a
// region (the region is built scan line by scan line from all the edges);
// DrawText calls that paint; bitmap copies.
#pragma once
#include <cstdint>
#include <memory>

namespace rendertest {

struct TWork {
  int64_t Measured = 0, LaidOut = 0, PathArea = 0;
  int Paints = 0, Blits = 0;
};

// Counts from its creation to its end; one at a time.
class TCounting {
 public:
  TCounting();
  ~TCounting();
  TWork Work() const;

 private:
  struct THooks;
  std::unique_ptr<THooks> FHooks;
};

}  // namespace rendertest
