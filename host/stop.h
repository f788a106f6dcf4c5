// The end of a run on the hosted kernel, shared by the front ends: the kernel stops, or the
// programs that would not end are named and the process ends without them.
#pragma once

// The exit status of a run whose programs did not end when asked.
constexpr int HOST_EXIT_PROGRAMS_LEFT = 3;

// Stops the hosted kernel and answers `status`. When programs did not end when asked, names them
// on stderr and ends the process at once with HOST_EXIT_PROGRAMS_LEFT: their threads may still
// use the kernel, so nothing is torn down and nothing waits for them.
int host_run_end(int status);
