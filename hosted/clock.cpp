// Time for the core. Start reading at host_clock_sleep.
#include "hosted/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace {

bool virtual_mode;
uint32_t virtual_wall;  // seconds since midnight
uint64_t* microtime_field;
std::chrono::steady_clock::time_point started;

// The real-time sleep. A wake is kept until a sleep takes it, so one that comes just before the
// sleep begins still ends it; `sleeping` says when a wake must also poke the sleeper's wait.
std::mutex wake_mutex;
std::condition_variable wake_changed;
bool wake_pending;
bool sleeping;
host_clock_sleeper sleeper;
host_clock_counts counts;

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

uint64_t elapsed_ms() {
  auto elapsed = std::chrono::steady_clock::now() - started;
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The taskbar's clock moves on with the wall clock's seconds.
uint64_t ms_to_next_wall_second() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return 1000 -
         uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() %
                  1000);
}

// Under wake_mutex.
bool take_wake() {
  bool woken = wake_pending;
  wake_pending = false;
  return woken;
}

// One wait of up to timeout_ms, in the sleeper's wait or on the condition variable; true when a
// wake or input cut it short. The sleeper is set only on this thread, so it is called unlocked.
bool wait_once(uint64_t timeout_ms) {
  std::unique_lock<std::mutex> lock(wake_mutex);
  if (take_wake()) return true;
  if (!sleeper.wait) {
    wake_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [] { return wake_pending; });
    return take_wake();
  }
  sleeping = true;
  lock.unlock();
  bool cut = sleeper.wait(timeout_ms);
  lock.lock();
  sleeping = false;
  return take_wake() || cut;
}

uint64_t sleep_end(uint64_t now) {
  uint64_t longest = std::min(HOST_CLOCK_SLEEP_CAP_MS, ms_to_next_wall_second());
  if (sleeper.longest) longest = std::min(longest, sleeper.longest());
  return now + longest;
}

// Real time publishes the milliseconds since start after each sleep, so the core sees time move
// at its iteration boundaries.
void real_sleep() {
  uint64_t now = elapsed_ms();
  uint64_t end = sleep_end(now);
  bool woken = false;
  while (!woken && now < end) {
    woken = wait_once(end - now);
    now = elapsed_ms();
  }
  counts.sleeps++;
  counts.woken += woken ? 1 : 0;
  publish(now);
}

}  // namespace

void host_clock_start(bool virtual_time, uint32_t wall_seconds, uint64_t* microtime) {
  virtual_mode = virtual_time;
  virtual_wall = wall_seconds;
  microtime_field = microtime;
  started = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(wake_mutex);
  wake_pending = false;
  counts = host_clock_counts{};
  publish(0);
}

// Virtual time adds exactly what was asked for.
void host_clock_sleep(uint64_t milliseconds) {
  if (virtual_mode) {
    __atomic_fetch_add(microtime_field, milliseconds, __ATOMIC_RELAXED);
    return;
  }
  real_sleep();
}

void host_clock_wake() {
  std::lock_guard<std::mutex> lock(wake_mutex);
  wake_pending = true;
  wake_changed.notify_all();
  if (sleeping && sleeper.poke) sleeper.poke();
}

void host_clock_set_sleeper(const host_clock_sleeper& new_sleeper) {
  std::lock_guard<std::mutex> lock(wake_mutex);
  sleeper = new_sleeper;
}

host_clock_counts host_clock_sleep_counts() {
  return counts;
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
