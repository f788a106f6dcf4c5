// The real-time sleep of the system's thread: what ends it early. The sleep runs in a sleeper
// whose wait lasts until it is poked (or a generous ten seconds, which fails the test), so each
// case shows that its waker pokes a sleep under way; no case depends on how long anything takes.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "hosted/clock.h"
#include "hosted/kernel.h"
#include "hosted/scheduler.h"

using namespace tessera;

namespace {

constexpr auto GIVE_UP = std::chrono::seconds(10);

struct poked_sleeper {
  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false;
  bool poked = false;
  int waits = 0;
  bool gave_up = false;

  bool wait() {
    std::unique_lock<std::mutex> lock(mutex);
    waiting = true;
    waits++;
    changed.notify_all();
    gave_up = !changed.wait_for(lock, GIVE_UP, [this] { return poked; });
    waiting = poked = false;
    return !gave_up;
  }
  void poke() {
    std::lock_guard<std::mutex> lock(mutex);
    poked = true;
    changed.notify_all();
  }
  void until_waiting() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, GIVE_UP, [this] { return waiting; });
  }
  host_clock_sleeper sleeper() {
    return {[this](uint64_t) { return wait(); }, [this] { poke(); }, {}};
  }
};

void waiting_program() {
  host_message message;
  host_task_wait(&message, UINT64_MAX);
}
void ending_program() {}

class RealTimeSleep : public ::testing::Test {
 protected:
  void SetUp() override {
    host_kernel_config config;
    config.width = 64;
    config.height = 64;
    config.virtual_time = false;
    table = host_kernel_start(config);
    ASSERT_NE(table, nullptr);
    host_program_register("waiting", waiting_program);
    host_program_register("ending", ending_program);
    host_clock_set_sleeper(fake.sleeper());
  }
  void TearDown() override {
    host_clock_set_sleeper({});
    host_kernel_stop();
  }
  kernel_interface* table = nullptr;
  poked_sleeper fake;
};

TEST_F(RealTimeSleep, EachWakerEndsASleepUnderWay) {
  const struct {
    const char* name;
    std::function<void(kernel_interface*)> wake;
  } cases[] = {
      {"a key", [](kernel_interface*) { host_input_key(65); }},
      {"a pointer move", [](kernel_interface*) { host_input_pointer(3, 4); }},
      {"the button", [](kernel_interface*) { host_input_button(true); }},
      {"the move key", [](kernel_interface*) { host_input_move_key(true); }},
      {"a task that comes to wait", [](kernel_interface* t) { t->exec("waiting", 7, 0, 0); }},
      {"a task that ends", [](kernel_interface* t) { t->exec("ending", 6, 0, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::thread system([] { host_clock_sleep(1); });
    fake.until_waiting();
    c.wake(table);
    system.join();
    EXPECT_FALSE(fake.gave_up);
    EXPECT_EQ(host_clock_sleep_counts().sleeps, 1u);
    EXPECT_EQ(host_clock_sleep_counts().woken, 1u);
  }
}

// A wake that comes between two sleeps is kept: the next sleep ends at once, and only that one.
TEST_F(RealTimeSleep, AWakeBeforeTheSleepEndsItWithoutWaiting) {
  host_input_key(65);
  host_clock_sleep(1);
  EXPECT_EQ(fake.waits, 0);
  EXPECT_EQ(host_clock_sleep_counts().woken, 1u);
  host_clock_set_sleeper({{}, {}, [] { return uint64_t{0}; }});
  host_clock_sleep(1);
  EXPECT_EQ(host_clock_sleep_counts().sleeps, 2u);
  EXPECT_EQ(host_clock_sleep_counts().woken, 1u);
}

// The sleeper's longest sleep bounds the wait: none at all when it says 0.
TEST_F(RealTimeSleep, TheLongestSleepBoundsIt) {
  host_clock_sleeper sleeper = fake.sleeper();
  sleeper.longest = [] { return uint64_t{0}; };
  host_clock_set_sleeper(sleeper);
  host_clock_sleep(1);
  EXPECT_EQ(fake.waits, 0);
  EXPECT_EQ(host_clock_sleep_counts().sleeps, 1u);
  EXPECT_EQ(host_clock_sleep_counts().woken, 0u);
}

}  // namespace
