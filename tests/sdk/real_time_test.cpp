// Client tasks in real time: programs run as soon as exec starts them, without any main-loop
// iteration, and waits block for real milliseconds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "apps/programs.h"
#include "host/apps.h"
#include "hosted/kernel.h"
#include "sdk/tessera_client.h"
#include "tessera.h"
#include "test_programs.h"

using namespace tessera;

namespace {

// Looks at `done` every millisecond for up to ten seconds.
template <typename F>
bool eventually(F done) {
  // The steady clock does not jump when the system time is set, so the limit stays ten seconds.
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

uint64_t exec(const char* name) {
  return kernel->exec(name, std::strlen(name), 0, 0);
}

// No test here calls the main loop, so whatever a program does, it does on its own thread while
// the test polls with eventually().
class RealTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apps_register();
    test_programs_register();
    host_kernel_config config;
    config.virtual_time = false;
    kernel = host_kernel_start(config);
    // A fatal failure here leaves SetUp before system_init, and the test body is then skipped.
    ASSERT_NE(kernel, nullptr);
    system_init();
  }
  void TearDown() override { host_kernel_stop(); }
};

TEST_F(RealTimeTest, ProgramsRunAndReceiveWithoutTheMainLoop) {
  uint64_t task = exec("probe");
  // Waits until the probe has published its pixels before sending it a key.
  ASSERT_TRUE(eventually([] { return probe.pixels.load() != nullptr; }));
  key_message message{};
  message.type = MESSAGE_TYPE_KEY;
  message.key = 66;
  EXPECT_EQ(kernel->ipc_send(task, &message), 1u);
  // The 1 from ipc_send means accepted, not yet handled, so the count is polled before last_key is
  // read.
  ASSERT_TRUE(eventually([] { return probe.messages.load() == 1; }));
  EXPECT_EQ(probe.last_key, 66);
  EXPECT_EQ(kernel->task_close(task), 1u);
  // ending_seen is read only once the task is gone.
  ASSERT_TRUE(eventually([task] { return !host_task_exists(task); }));
  EXPECT_TRUE(probe.ending_seen);
}

TEST_F(RealTimeTest, WaitsTimeOutInRealTime) {
  exec("timer");
  ASSERT_TRUE(eventually([] { return timer.done.load(); }));
  // Only the result is compared: a real wait can outlast its timeout.
  EXPECT_EQ(timer.result, CLIENT_WAIT_TIMEOUT);
}

}  // namespace
