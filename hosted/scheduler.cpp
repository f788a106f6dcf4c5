// One mutex and one condition variable for every program task: there are few tasks, and every
// change (a wake, a wait, a turn, an end) is a reason for someone to look again.
#include "hosted/scheduler.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

#include "hosted/clock.h"

namespace {

enum class schedule_mode : uint8_t {
  real,           // real time: everyone runs, waits count real milliseconds
  deterministic,  // virtual time: one task at a time, only while the system settles
  free_virtual,   // virtual time after a task kept busy too long: everyone runs
};

enum class run_state : uint8_t { starting, running, waiting };

using real_clock = std::chrono::steady_clock;

struct scheduled_task {
  run_state state = run_state::starting;
  uint64_t generation = 0;         // counts wakes
  uint64_t wait_generation = 0;    // the generation the current wait started from
  uint64_t deadline = UINT64_MAX;  // virtual time: the wait's end in kernel milliseconds
};

std::mutex mutex;
std::condition_variable changed;
std::map<uint64_t, scheduled_task> tasks;  // ordered by id: turns go to the lowest id first
schedule_mode mode = schedule_mode::real;
const uint64_t* microtime_field;
uint64_t turn;  // deterministic mode: the one task that may run, 0 for none

uint64_t now_ms() {
  return __atomic_load_n(microtime_field, __ATOMIC_RELAXED);
}

bool woken(const scheduled_task& t) {
  return t.generation != t.wait_generation;
}

bool has_work(const scheduled_task& t) {
  if (t.state == run_state::starting) return true;
  if (t.state != run_state::waiting) return false;
  return woken(t) || (mode != schedule_mode::real && now_ms() >= t.deadline);
}

bool may_run(uint64_t id) {
  return mode != schedule_mode::deterministic || turn == id;
}

// Idle: blocked with nothing to do, or gone.
bool idle(uint64_t id) {
  auto found = tasks.find(id);
  return found == tasks.end() ||
         (found->second.state == run_state::waiting && !has_work(found->second));
}

bool calling_thread_is_task() {
  return tasks.count(host_task_id_current()) != 0;
}

void leave_determinism() {
  std::fprintf(stderr,
               "tessera: a client task kept busy for over %llu ms; from here on this run is not "
               "deterministic\n",
               static_cast<unsigned long long>(HOST_SETTLE_LIMIT_MS));
  mode = schedule_mode::free_virtual;
  turn = 0;
  changed.notify_all();
}

uint64_t virtual_deadline(uint64_t timeout_ms) {
  uint64_t now = now_ms();
  return timeout_ms > UINT64_MAX - now ? UINT64_MAX : now + timeout_ms;
}

// Blocks the calling task until it is woken or its deadline passes (and, in deterministic mode,
// until it has the turn). False when the deadline passed without a wake.
bool block(uint64_t id, uint64_t generation, uint64_t deadline, real_clock::time_point real_end,
           bool forever) {
  std::unique_lock<std::mutex> lock(mutex);
  scheduled_task& t = tasks[id];
  t.state = run_state::waiting;
  t.wait_generation = generation;
  t.deadline = deadline;
  changed.notify_all();
  auto ready = [&] { return may_run(id) && has_work(t); };
  if (mode == schedule_mode::real && !forever) {
    changed.wait_until(lock, real_end, ready);
  } else {
    changed.wait(lock, ready);
  }
  t.state = run_state::running;
  return woken(t);
}

uint64_t generation_of(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex);
  return tasks[id].generation;
}

}  // namespace

void host_scheduler_start(bool virtual_time, const uint64_t* microtime) {
  std::lock_guard<std::mutex> lock(mutex);
  tasks.clear();
  mode = virtual_time ? schedule_mode::deterministic : schedule_mode::real;
  microtime_field = microtime;
  turn = 0;
}

void host_scheduler_task_added(uint64_t task) {
  std::lock_guard<std::mutex> lock(mutex);
  tasks[task] = scheduled_task{};
}

void host_scheduler_task_begin(uint64_t task) {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return may_run(task); });
  tasks[task].state = run_state::running;
}

// The system's thread looks at once: the task's windows go when it ends. The wake may call the
// front end's poke, so it comes after the scheduler's lock is given back.
void host_scheduler_task_finished(uint64_t task) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    tasks.erase(task);
    changed.notify_all();
  }
  host_clock_wake();
}

bool host_scheduler_has_task(uint64_t task) {
  std::lock_guard<std::mutex> lock(mutex);
  return tasks.count(task) != 0;
}

void host_scheduler_wake(uint64_t task) {
  std::lock_guard<std::mutex> lock(mutex);
  auto found = tasks.find(task);
  if (found == tasks.end()) return;
  found->second.generation++;
  changed.notify_all();
}

// The generation is read before the mailbox and the close request are looked at, so a wake
// that comes between the look and the block is never lost.
// A task that comes to wait has done what it had to do (drawn and flushed its windows, most
// likely), so the system's thread looks at once.
host_wait_result host_task_wait(host_message* message, uint64_t timeout_ms) {
  uint64_t id = host_task_id_current();
  if (!host_scheduler_has_task(id)) return HOST_WAIT_ENDING;  // no thread of its own to block
  host_clock_wake();
  bool forever = timeout_ms == UINT64_MAX;
  uint64_t deadline = virtual_deadline(timeout_ms);
  real_clock::time_point real_end =
      real_clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_ms);
  for (;;) {
    uint64_t generation = generation_of(id);
    if (host_task_close_requested()) return HOST_WAIT_ENDING;
    if (host_task_message_take(message)) return HOST_WAIT_MESSAGE;
    if (!block(id, generation, deadline, real_end, forever)) return HOST_WAIT_TIMEOUT;
  }
}

void host_scheduler_settle() {
  std::unique_lock<std::mutex> lock(mutex);
  if (mode == schedule_mode::free_virtual) changed.notify_all();  // deadlines may have passed
  if (mode != schedule_mode::deterministic || calling_thread_is_task()) return;
  real_clock::time_point limit =
      real_clock::now() + std::chrono::milliseconds(HOST_SETTLE_LIMIT_MS);
  for (;;) {
    auto next = tasks.begin();
    while (next != tasks.end() && !has_work(next->second)) ++next;
    if (next == tasks.end()) break;
    uint64_t id = next->first;
    turn = id;
    changed.notify_all();
    if (!changed.wait_until(lock, limit, [&] { return idle(id); })) {
      leave_determinism();
      return;
    }
  }
  turn = 0;
}

void host_scheduler_sleep(uint64_t milliseconds) {
  host_clock_sleep(milliseconds);
  host_scheduler_settle();
}

void host_scheduler_release_all() {
  std::unique_lock<std::mutex> lock(mutex);
  if (mode == schedule_mode::deterministic) mode = schedule_mode::free_virtual;
  turn = 0;
  for (auto& [id, t] : tasks) t.generation++;
  changed.notify_all();
  changed.wait_for(lock, std::chrono::milliseconds(HOST_STOP_LIMIT_MS),
                   [] { return tasks.empty(); });
}

bool host_scheduler_deterministic() {
  std::lock_guard<std::mutex> lock(mutex);
  return mode != schedule_mode::free_virtual;
}
