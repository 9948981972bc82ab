// Test executables start like the program does: all floating-point exceptions
// masked under one process-wide control word, the generator seeded.
#include <gtest/gtest.h>

#include "vcl/System.h"

int main(int argc, char** argv) {
  vcl::Set8087CW(vcl::Default8087CW);
  vcl::Randomize();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
