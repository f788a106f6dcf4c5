// Time for the core. Start reading at host_clock_sleep.
#include "hosted/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

bool virtual_mode;
uint32_t virtual_wall;  // seconds since midnight
uint64_t* microtime_field;
std::chrono::steady_clock::time_point started;

void publish(uint64_t value) {
  __atomic_store_n(microtime_field, value, __ATOMIC_RELAXED);
}

uint32_t rtc_of(uint32_t hours, uint32_t minutes, uint32_t seconds) {
  return hours << 16 | minutes << 8 | seconds;
}

// Two decimal digits and nothing else.
bool parse_two_digits(const char* text, uint32_t limit, uint32_t* value) {
  if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
  *value = uint32_t(text[0] - '0') * 10 + uint32_t(text[1] - '0');
  return *value < limit;
}

}  // namespace

void host_clock_start(bool virtual_time, uint32_t wall_seconds, uint64_t* microtime) {
  virtual_mode = virtual_time;
  virtual_wall = wall_seconds;
  microtime_field = microtime;
  started = std::chrono::steady_clock::now();
  publish(0);
}

// Real time publishes the milliseconds since start after each sleep, so the core sees time move
// at its iteration boundaries; virtual time adds exactly what was asked for.
void host_clock_sleep(uint64_t milliseconds) {
  if (virtual_mode) {
    __atomic_fetch_add(microtime_field, milliseconds, __ATOMIC_RELAXED);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  auto elapsed = std::chrono::steady_clock::now() - started;
  publish(uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

uint32_t host_clock_rtc() {
  if (virtual_mode) {
    uint32_t wall = __atomic_load_n(&virtual_wall, __ATOMIC_RELAXED);
    return rtc_of(wall / 3600, wall / 60 % 60, wall % 60);
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return rtc_of(uint32_t(local.tm_hour), uint32_t(local.tm_min), uint32_t(local.tm_sec));
}

void host_clock_set_wall(uint32_t seconds) {
  __atomic_store_n(&virtual_wall, seconds, __ATOMIC_RELAXED);
}

bool host_clock_parse(const char* text, uint32_t* seconds) {
  uint32_t hours, minutes, secs;
  for (int i = 0; i < 8; i++) {
    if (text[i] == '\0') return false;
  }
  if (text[2] != ':' || text[5] != ':' || text[8] != '\0') return false;
  if (!parse_two_digits(text, 24, &hours) || !parse_two_digits(text + 3, 60, &minutes) ||
      !parse_two_digits(text + 6, 60, &secs)) {
    return false;
  }
  *seconds = hours * 3600 + minutes * 60 + secs;
  return true;
}
