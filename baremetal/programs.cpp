// The SDK's binding on the bare-metal kernel: a program's waits go to its task's mailbox, its
// window calls through the kernel table, and it runs on its task's stack until it returns.
#include "baremetal/programs.h"

#include <span>
#include <string_view>

#include "apps/programs.h"
#include "baremetal/serial.h"
#include "baremetal/tasks.h"
#include "sdk/client_binding.h"
#include "sdk/tessera_client.h"

using namespace tessera;

namespace {

static_assert(uint8_t(TASK_WAIT_TIMEOUT) == uint8_t(CLIENT_WAIT_TIMEOUT));
static_assert(uint8_t(TASK_WAIT_MESSAGE) == uint8_t(CLIENT_WAIT_MESSAGE));
static_assert(uint8_t(TASK_WAIT_ENDING) == uint8_t(CLIENT_WAIT_ENDING));
static_assert(TASK_MESSAGE_BYTES == sizeof(client_message::raw));

// The test builds' extra programs: one reads through a null pointer, one recurses without end
// (each call keeps half a kilobyte on the stack, and is no tail call), and one computes forever
// without waiting in a window that has a close control.
[[maybe_unused]] void fault_main() {
  volatile uint64_t* nowhere = nullptr;
  log_line("fault test: reading address 0 now");
  (void)*nowhere;
}
uint64_t recurse(uint64_t depth) {
  volatile uint8_t frame[512];
  frame[0] = uint8_t(depth);
  return depth == UINT64_MAX ? 0 : recurse(depth + 1) + frame[0];
}
constexpr char SPIN_INTERFACE[] = R"({"header": "Spin", "management": 1})";
[[maybe_unused]] void spin_main() {
  client_window window;
  if (!client_window_create(&window, 200, 80, SPIN_INTERFACE)) return;
  log_line("spin test: the window is open; computing forever now");
  for (uint64_t turns = 0;; turns++) asm volatile("" : "+r"(turns));  // not optimised away
}
#if defined(BAREMETAL_FAULT_TEST)
constexpr app_program TEST_PROGRAMS[] = {
    {"fault", "reads through a null pointer", fault_main},
    {"overflow", "recurses until its stack runs out", program_recurse_without_end}};
#elif defined(BAREMETAL_SPIN_TEST)
constexpr app_program TEST_PROGRAMS[] = {{"spin", "computes forever", spin_main}};
#else
constexpr std::span<const app_program> TEST_PROGRAMS;  // the regular build has none
#endif

// The programs that come with Tessera, and in a test build its programs.
const app_program* program_find(std::string_view name) {
  for (auto programs :
       {std::span<const app_program>(APP_PROGRAMS), std::span<const app_program>(TEST_PROGRAMS)}) {
    for (const app_program& p : programs) {
      if (p.name == name) return &p;
    }
  }
  return nullptr;
}

kernel_interface* table;

client_wait_result program_wait(uint8_t* message, uint64_t timeout_ms) {
  return client_wait_result(task_wait(message, timeout_ms));
}

void program_task(uint64_t entry) {
  const client_binding binding{table, program_wait};
  client_run(&binding, reinterpret_cast<void (*)()>(entry));
}

uint64_t program_start(const app_program& p) {
  uint64_t id = task_start(program_task, reinterpret_cast<uint64_t>(p.entry));
  // The names are literals: zero-ended.
  if (id == 0) {
    log_line("exec: %s not started: no task is free", p.name.data());
  } else {
    log_line("exec: %s as task %u", p.name.data(), id);
  }
  return id;
}

}  // namespace

void program_recurse_without_end() {
  log_line("fault test: recursing without end now");
  recurse(0);
}

void programs_init(kernel_interface* kernel_table) {
  table = kernel_table;
  table->exec = program_exec;
}

uint64_t program_exec(const char* name, uint64_t name_length, uint64_t, uint64_t) {
  const app_program* p = program_find(std::string_view(name, name_length));
  if (!p) return 0;
  uint64_t id = program_start(*p);
  // The program runs until it first waits, as on the hosted kernel: a window it creates at once
  // is there for the system's next iteration.
  task_yield();
  return id;
}

// Without a yield: the system's task must not wait for a program that may never wait.
void programs_test_start() {
  for (const app_program& p : TEST_PROGRAMS) program_start(p);
}
