// Time: microtime in milliseconds and the wall clock. In real time microtime counts the
// milliseconds since start and the wall clock is the host's local time. In virtual time (headless
// runs and tests) microtime grows only by what time_sleep is asked to wait, which makes one
// count per main-loop iteration, and the wall clock stands still at the time it was last set.
#pragma once

#include <cstdint>

void host_clock_start(bool virtual_time, uint32_t wall_seconds, uint64_t* microtime);

// The kernel table's services.
void host_clock_sleep(uint64_t milliseconds);
uint32_t host_clock_rtc();

// Virtual time: sets the wall clock (seconds since midnight).
void host_clock_set_wall(uint32_t seconds);

// "HH:MM:SS" -> seconds since midnight; false for anything else.
bool host_clock_parse(const char* text, uint32_t* seconds);
