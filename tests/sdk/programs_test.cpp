// Client tasks on the hosted kernel: exec, task records, close and the return of every page and
// view, mailboxes, waits in kernel time and the SDK's exit.
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/programs.h"
#include "host/apps.h"
#include "host/stop.h"
#include "hosted/scheduler.h"
#include "hosted/sdk_binding.h"
#include "kernel/keys.h"
#include "sdk/tessera_client.h"
#include "task_fixture.h"
#include "test_programs.h"

namespace {

constexpr uint32_t INTERIOR = 0xFF202020;
constexpr uint32_t HEADER_BAND = 0xFF282828;

bool mapped(const void* address) {
  unsigned char residence;
  return mincore(const_cast<void*>(address), PAGE_BYTES, &residence) == 0 || errno != ENOMEM;
}

using TasksTest = task_fixture;

TEST_F(TasksTest, StartUpShowsTheDebugWindowCentred) {
  std::vector<object*> windows = windows_of(DEBUG_TASK);
  ASSERT_EQ(windows.size(), 3u);  // the window and its File and View submenus
  object* window = nullptr;
  for (object* o : windows) {
    if (!(object_flags(o) & OBJECT_FLAG_MENU)) window = o;
  }
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->x, DEBUG_WINDOW_X);
  EXPECT_EQ(window->y, DEBUG_WINDOW_Y);
  EXPECT_EQ(window->height, DEBUG_WINDOW_HEIGHT);
  EXPECT_TRUE(object_flags(window) & OBJECT_FLAG_VISIBLE);
  iterate(1);
  EXPECT_EQ(screen_pixel(DEBUG_WINDOW_X + 250, DEBUG_WINDOW_Y + 120), INTERIOR);
  EXPECT_EQ(screen_pixel(DEBUG_WINDOW_X + 150, DEBUG_WINDOW_Y + 10), HEADER_BAND);
}

// The debug window's figures stand in rows 20 pixels apart from (121, 47): time in seconds, keys
// received, last key. Equal texts give equal pixels, so the rows are compared with each other.
std::vector<uint32_t> debug_figure(const object* window, int row) {
  std::vector<uint32_t> pixels;
  for (int y = 47 + 20 * row; y < 63 + 20 * row; y++) {
    const uint32_t* line = window->base_address + y * window->width;
    pixels.insert(pixels.end(), line + 121, line + 121 + 64);
  }
  return pixels;
}

TEST_F(TasksTest, TheDebugWindowShowsTimeAndKeys) {
  object* window = windows_of(DEBUG_TASK)[0];
  ASSERT_EQ(window->width, DEBUG_WINDOW_WIDTH);
  std::vector<uint32_t> no_key = debug_figure(window, 2);
  EXPECT_EQ(debug_figure(window, 0), debug_figure(window, 1));  // 0 seconds, 0 keys
  host_input_key(65);
  iterate(1);
  EXPECT_NE(debug_figure(window, 0), debug_figure(window, 1));  // 0 seconds, 1 key
  EXPECT_NE(debug_figure(window, 2), no_key);
  iterate(998);
  EXPECT_NE(debug_figure(window, 0), debug_figure(window, 1));
  iterate(1);  // kernel time 1000: 1 second, 1 key
  EXPECT_EQ(debug_figure(window, 0), debug_figure(window, 1));
}

TEST_F(TasksTest, ExecOfAnUnknownNameDoesNothing) {
  uint64_t tasks = kernel_read(kernel->task_count);
  uint64_t objects = object_count();
  EXPECT_EQ(exec("nonesuch"), 0u);
  EXPECT_EQ(exec("debu"), 0u);
  iterate(3);
  EXPECT_EQ(kernel_read(kernel->task_count), tasks);
  EXPECT_EQ(object_count(), objects);
  EXPECT_FALSE(host_task_exists(DEBUG_TASK + 1));
}

TEST_F(TasksTest, ExecStartsATaskWhoseWindowAppears) {
  uint64_t task = exec("console");
  EXPECT_EQ(task, DEBUG_TASK + 1);
  EXPECT_EQ(kernel_read(kernel->task_count), 3u);  // the system, debug and the console
  iterate(2);
  std::vector<object*> windows = windows_of(task);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(object_flags(windows[0]) & OBJECT_FLAG_VISIBLE);
  EXPECT_EQ(
      screen_pixel(windows[0]->x + windows[0]->width - 10, windows[0]->y + windows[0]->height - 10),
      INTERIOR);
}

TEST_F(TasksTest, TaskRecordsAnswerForTheCallingThread) {
  EXPECT_EQ(kernel->task_id_current(), HOST_SYSTEM_TASK);
  EXPECT_TRUE(kernel->task_current()[TASK_RECORD_FLAGS_OFFSET] & TASK_RECORD_FLAG_SHARED_SPACE);
  uint64_t task = exec("probe");
  EXPECT_EQ(probe.task, task);
  EXPECT_EQ(probe.record_space, task);
  EXPECT_EQ(probe.record_flags & TASK_RECORD_FLAG_SHARED_SPACE, 0);
  EXPECT_EQ(kernel->task_id_current(), HOST_SYSTEM_TASK);
}

TEST_F(TasksTest, TaskCloseEndsTheTaskAndReturnsEveryPage) {
  iterate(2);
  uint64_t pages = host_memory_pages_in_use();
  uint64_t objects = object_count();
  uint64_t task = exec("console");
  iterate(2);
  EXPECT_GT(host_memory_pages_in_use(), pages);
  EXPECT_EQ(kernel->task_close(task), 1u);
  iterate(ITERATIONS_TO_FREE);
  EXPECT_FALSE(host_task_exists(task));
  EXPECT_TRUE(windows_of(task).empty());
  EXPECT_EQ(object_count(), objects);
  EXPECT_EQ(host_memory_pages_in_use(), pages);
  EXPECT_EQ(kernel_read(kernel->task_count), 2u);
}

TEST_F(TasksTest, FinishedProgramThreadsAreJoinedAtTheNextExec) {
  for (int round = 0; round < 3; round++) {
    kernel->task_close(exec("console"));
    iterate(ITERATIONS_TO_FREE);
  }
  EXPECT_EQ(host_programs_threads(), 2u);  // debug, and the console that ended last
  exec("console");
  EXPECT_EQ(host_programs_threads(), 2u);  // debug and the new console
}

void nothing_main() {}

// The start-up figure is taken on a run whose "debug" does nothing: after the real programs
// have run and ended, every page and object they had is back.
TEST_F(TasksTest, ClosingEveryClientTaskReturnsToTheStartUpFigure) {
  host_program_register("debug", client_host_program<nothing_main>);
  start();
  iterate(1);
  uint64_t objects = object_count();
  uint64_t pages = host_memory_pages_in_use();
  apps_register();
  uint64_t debug = exec("debug"), console = exec("console"), gradient = exec("gradient");
  iterate(2);
  EXPECT_EQ(object_count(), objects + 5);  // debug's window and two submenus, two more windows
  EXPECT_GT(host_memory_pages_in_use(), pages);
  for (uint64_t task : {debug, console, gradient}) kernel->task_close(task);
  iterate(ITERATIONS_TO_FREE);
  EXPECT_EQ(object_count(), objects);
  EXPECT_EQ(host_memory_pages_in_use(), pages);
  EXPECT_EQ(kernel_read(kernel->task_count), 1u);
}

TEST_F(TasksTest, SharedViewsSeeTheSameBytesAndGoWithTheTask) {
  uint64_t task = exec("probe");
  std::vector<object*> windows = windows_of(task);
  ASSERT_EQ(windows.size(), 1u);
  uint32_t* client = probe.pixels;
  uint32_t* system = windows[0]->base_address;
  ASSERT_NE(client, nullptr);
  EXPECT_NE(client, system);
  uint64_t count = uint64_t(probe.width) * probe.height;
  EXPECT_EQ(system[0], PROBE_PIXEL);
  EXPECT_EQ(system[count - 1], PROBE_PIXEL);
  system[7] = 0xFFABCDEF;
  EXPECT_EQ(client[7], 0xFFABCDEF);
  EXPECT_EQ(host_memory_view_count(task), 1u);
  kernel->task_close(task);
  iterate(1);
  EXPECT_TRUE(probe.ending_seen);
  EXPECT_EQ(host_memory_view_count(task), 0u);
  EXPECT_FALSE(mapped(client));
}

TEST_F(TasksTest, KeysReachTheActiveWindowsOwnerDecoded) {
  exec("probe");
  host_input_key(65);
  iterate(1);
  EXPECT_EQ(probe.messages, 1);
  EXPECT_EQ(probe.last_type, CLIENT_MESSAGE_KEY);
  EXPECT_EQ(probe.last_key, 65);
  host_input_key(KEY_BACKSLASH);  // starts the console instead of reaching the probe
  iterate(1);
  EXPECT_EQ(probe.messages, 1);
  EXPECT_EQ(kernel_read(kernel->task_count), 4u);
}

TEST_F(TasksTest, AFullMailboxDropsAndCounts) {
  uint64_t task = host_task_add();
  uint64_t dropped = host_ipc_dropped();
  uint8_t message[HOST_MESSAGE_BYTES] = {};
  for (uint64_t i = 0; i <= HOST_MAILBOX_CAPACITY; i++) {
    message[0] = uint8_t(i);
    EXPECT_EQ(kernel->ipc_send(task, message), i < HOST_MAILBOX_CAPACITY ? 1u : 0u) << i;
  }
  EXPECT_EQ(host_ipc_dropped(), dropped + 1);
  EXPECT_EQ(kernel->ipc_send(task + 100, message), 0u);  // no such task
  EXPECT_EQ(host_ipc_dropped(), dropped + 2);
  host_task_bind_thread(task);
  host_message received;
  for (uint64_t i = 0; i < HOST_MAILBOX_CAPACITY; i++) {
    ASSERT_TRUE(host_task_message_take(&received));
    EXPECT_EQ(received.bytes[0], uint8_t(i));  // oldest first; the newest was the one dropped
  }
  EXPECT_FALSE(host_task_message_take(&received));
  host_task_bind_thread(HOST_SYSTEM_TASK);
}

TEST_F(TasksTest, WaitsTimeOutInKernelTime) {
  exec("timer");
  iterate(int(TIMER_TIMEOUT_MS) - 1);
  EXPECT_FALSE(timer.done);
  iterate(1);
  ASSERT_TRUE(timer.done);
  EXPECT_EQ(timer.result, CLIENT_WAIT_TIMEOUT);
  EXPECT_EQ(timer.elapsed, TIMER_TIMEOUT_MS);
}

TEST_F(TasksTest, ClientExitEndsTheTaskAtOnce) {
  uint64_t task = exec("exiter");
  EXPECT_FALSE(host_task_exists(task));
  EXPECT_TRUE(exiter.unwound);
  EXPECT_FALSE(exiter.continued);
  EXPECT_EQ(windows_of(task).size(), 1u);  // released by the main loop, not by the task
  iterate(ITERATIONS_TO_FREE);
  EXPECT_TRUE(windows_of(task).empty());
}

TEST_F(TasksTest, ConsoleExitEndsItsTask) {
  uint64_t task = exec("console");
  for (char c : std::string("exit")) host_input_key(uint16_t(c));
  host_input_key(KEY_ENTER);
  iterate(5);  // one key per iteration
  EXPECT_FALSE(host_task_exists(task));
  iterate(ITERATIONS_TO_FREE);
  EXPECT_TRUE(windows_of(task).empty());
}

// Colour channel c (16: red, 8: green) of a pixel.
int channel(uint32_t pixel, int shift) {
  return int((pixel >> shift) & 0xFF);
}

// Neighbouring pixels differ by at most one step of their channel (red 1 per column, green 2 per
// row) at every phase, up to the window's right and bottom edges: the colours never jump.
TEST_F(TasksTest, TheGradientHasNoSeam) {
  for (uint32_t phase : {0u, 1u, 200u, 300u}) {
    for (uint32_t y = 0; y < 130; y++) {
      for (uint32_t x = 0; x < 258; x++) {
        uint32_t p = gradient_pixel(x, y, phase);
        uint32_t right = gradient_pixel(std::min(x + 1, 257u), y, phase);
        uint32_t below = gradient_pixel(x, std::min(y + 1, 129u), phase);
        ASSERT_LE(std::abs(channel(right, 16) - channel(p, 16)), 1) << x << ", " << y;
        ASSERT_LE(std::abs(channel(below, 8) - channel(p, 8)), 2) << x << ", " << y;
      }
    }
  }
}

TEST_F(TasksTest, TheGradientPaintsANamedWindowAndEndsOnEscape) {
  uint64_t task = exec("gradient");
  std::vector<object*> windows = windows_of(task);
  ASSERT_EQ(windows.size(), 1u);
  object* window = windows[0];
  EXPECT_TRUE(object_flags(window) & OBJECT_FLAG_VISIBLE);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(window->name), window->name_length),
            "Gradient");
  const uint32_t x = 200, y = 100;
  const uint32_t* pixel = window->base_address + y * window->width + x;
  EXPECT_EQ(*pixel, gradient_pixel(x, y, 0));
  iterate(99);
  EXPECT_EQ(*pixel, gradient_pixel(x, y, 0));
  iterate(1);  // 100 ms of kernel time: one step
  EXPECT_EQ(*pixel, gradient_pixel(x, y, 1));
  host_input_key(KEY_ESCAPE);
  iterate(1);
  EXPECT_FALSE(host_task_exists(task));
}

// A task that never waits holds up one settling for the limit, then the run goes on without
// it, says so once, and the task is not killed by a close request.
TEST_F(TasksTest, ATaskThatNeverBlocksDoesNotStallTheRun) {
  testing::internal::CaptureStderr();
  uint64_t task = exec("spinner");
  EXPECT_FALSE(host_scheduler_deterministic());
  iterate(5);
  kernel->task_close(task);
  iterate(5);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(host_task_exists(task));
  spinner_release = true;
  size_t first = said.find("not deterministic");
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("not deterministic", first + 1), std::string::npos) << said;
}

// A program that starts another when it is asked to end: the stop began, so nothing starts, and
// the stop ends with every task gone.
TEST_F(TasksTest, AProgramStartingAnotherWhenAskedToEndDoesNotHoldUpTheStop) {
  exec("exec-on-end");
  iterate(2);
  EXPECT_EQ(host_kernel_stop(), std::vector<std::string>{});
  EXPECT_EQ(chain.started, 1);
  EXPECT_EQ(chain.refused, 1);
  EXPECT_EQ(host_programs_threads(), 0u);
}

// Three hundred such programs, each started by the one before: all are asked to end, none
// starts another, and the stop ends.
TEST_F(TasksTest, AChainOfProgramsStartingOthersEndsWithTheStop) {
  testing::internal::CaptureStderr();  // so many starts may take the run out of determinism
  exec("chain");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (chain.started < CHAIN_LENGTH && std::chrono::steady_clock::now() < deadline) iterate(1);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(chain.started, CHAIN_LENGTH);
  EXPECT_EQ(host_kernel_stop(), std::vector<std::string>{});
  EXPECT_EQ(chain.started, CHAIN_LENGTH);
  EXPECT_EQ(chain.refused, CHAIN_LENGTH);
  EXPECT_EQ(host_programs_threads(), 0u);
}

// A program that never looks at its close request: the stop waits a bounded time, names it and
// tears nothing down under it; once it has ended, a later stop completes.
TEST_F(TasksTest, AProgramThatDoesNotEndIsNamedAndTheStopStillReturns) {
  testing::internal::CaptureStderr();
  exec("spinner");
  EXPECT_EQ(host_kernel_stop(), std::vector<std::string>{"spinner"});
  EXPECT_EQ(exec("probe"), 0u) << "nothing starts once the stop began";
  spinner_release = true;
  EXPECT_EQ(host_kernel_stop(), std::vector<std::string>{});
  EXPECT_EQ(host_programs_threads(), 0u);
  testing::internal::GetCapturedStderr();
}

// The front ends end a run whose programs did not end with their names and a status of its own,
// without waiting for them.
TEST_F(TasksTest, ARunWhoseProgramsDoNotEndExitsWithItsOwnStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        exec("spinner");
        host_run_end(0);
      },
      testing::ExitedWithCode(HOST_EXIT_PROGRAMS_LEFT),
      "tessera: 1 program\\(s\\) did not end when asked: spinner; exiting without them\n");
}

}  // namespace
