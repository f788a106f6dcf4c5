// How the tests and the frame benchmarks hear of a misuse of the in-process kernel: as a failure
// of the test that is running, which goes on.
#include <gtest/gtest.h>

#include "support/test_kernel.h"

void test_kernel_misuse(const char* what) {
  ADD_FAILURE() << what;
}
