// The end of a run: see stop.h.
#include "host/stop.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosted/kernel.h"

// Returns to the caller only when host_kernel_stop names no programs left over; otherwise the
// process ends here and `status` is dropped.
int host_run_end(int status) {
  std::vector<std::string> left = host_kernel_stop();
  if (left.empty()) return status;
  std::string names;
  for (const std::string& name : left) names += (names.empty() ? "" : ", ") + name;
  std::fprintf(stderr, "tessera: %zu program(s) did not end when asked: %s; exiting without them\n",
               left.size(), names.c_str());
  // _Exit runs no exit handlers and need not flush.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(HOST_EXIT_PROGRAMS_LEFT);
}
