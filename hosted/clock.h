// Time: microtime in milliseconds, the wall clock and the system's sleep. In real time microtime
// counts the milliseconds since start, the wall clock is the host's local time, and a sleep lasts
// until the next thing can happen (see host_clock_sleep). In virtual time (headless runs and
// tests) microtime grows only by what time_sleep is asked to wait, which makes one count per
// main-loop iteration, and the wall clock stands still at the time it was last set.
#pragma once

#include <cstdint>
#include <functional>

// Real time: the longest sleep, one frame of a 60 Hz display, so that nothing the core polls
// (the input fields, its own timers) is ever more than a frame late.
constexpr uint64_t HOST_CLOCK_SLEEP_CAP_MS = 16;

void host_clock_start(bool virtual_time, uint32_t wall_seconds, uint64_t* microtime);

// The kernel table's services. In real time the sleep ignores the length asked for: it ends at
// once when host_clock_wake was called since the last sleep, otherwise at the first of a wake,
// input the sleeper's wait saw, the next second of the wall clock (the taskbar's clock), the
// sleeper's longest sleep and HOST_CLOCK_SLEEP_CAP_MS.
void host_clock_sleep(uint64_t milliseconds);
uint32_t host_clock_rtc();

// Real time: something the system should look at happened (input, a window call, a task that
// ended): ends the sleep under way, or the next one. Any thread; no effect in virtual time.
void host_clock_wake();

// How a live run sleeps. `wait` blocks up to timeout_ms, or until the front end's input arrives
// or `poke` is called from another thread, and says whether it was cut short; `longest` gives
// the longest the system may sleep from now, in milliseconds (UINT64_MAX: no limit of its own).
// Without a sleeper (tests, or after host_clock_set_sleeper({})) the clock waits for wakes alone.
// Set on the system's thread only.
struct host_clock_sleeper {
  std::function<bool(uint64_t timeout_ms)> wait;
  std::function<void()> poke;
  std::function<uint64_t()> longest;
};
void host_clock_set_sleeper(const host_clock_sleeper& sleeper);

// Real-time sleeps since start: all of them, and those that a wake or input ended early.
struct host_clock_counts {
  uint64_t sleeps;
  uint64_t woken;
};
host_clock_counts host_clock_sleep_counts();

// Virtual time: sets the wall clock (seconds since midnight).
void host_clock_set_wall(uint32_t seconds);

// "HH:MM:SS" -> seconds since midnight; false for anything else.
bool host_clock_parse(const char* text, uint32_t* seconds);
