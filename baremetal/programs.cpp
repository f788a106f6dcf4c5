// The SDK's binding on the bare-metal kernel: a program's waits go to its task's mailbox, its
// window calls through the kernel table, and it runs on its task's stack until it returns.
#include "baremetal/programs.h"

#include <string_view>

#include "apps/programs.h"
#include "baremetal/serial.h"
#include "baremetal/tasks.h"
#include "sdk/client_binding.h"

namespace {

static_assert(uint8_t(TASK_WAIT_TIMEOUT) == uint8_t(CLIENT_WAIT_TIMEOUT));
static_assert(uint8_t(TASK_WAIT_MESSAGE) == uint8_t(CLIENT_WAIT_MESSAGE));
static_assert(uint8_t(TASK_WAIT_ENDING) == uint8_t(CLIENT_WAIT_ENDING));
static_assert(TASK_MESSAGE_BYTES == sizeof(client_message::raw));

#ifdef BAREMETAL_FAULT_TEST
// The deliberate fault of the test build: a program that reads through a null pointer.
void fault_main() {
  volatile uint64_t* nowhere = nullptr;
  log_line("fault test: reading address 0 now");
  (void)*nowhere;
}
constexpr app_program FAULT_PROGRAM{"fault", "reads through a null pointer", fault_main};
#endif

// The programs that come with Tessera, and in the test build the fault.
const app_program* program_find(std::string_view name) {
  for (const app_program& p : APP_PROGRAMS) {
    if (p.name == name) return &p;
  }
#ifdef BAREMETAL_FAULT_TEST
  if (name == FAULT_PROGRAM.name) return &FAULT_PROGRAM;
#endif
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

}  // namespace

void programs_init(kernel_interface* kernel_table) {
  table = kernel_table;
  table->exec = program_exec;
}

uint64_t program_exec(const char* name, uint64_t name_length, uint64_t, uint64_t) {
  const app_program* p = program_find(std::string_view(name, name_length));
  if (!p) return 0;
  uint64_t id = task_start(program_task, reinterpret_cast<uint64_t>(p->entry));
  // The names are literals: zero-ended.
  if (id == 0) {
    log_line("exec: %s not started: no task is free", p->name.data());
    return 0;
  }
  log_line("exec: %s as task %u", p->name.data(), id);
  // The program runs until it first waits, as on the hosted kernel: a window it creates at once
  // is there for the system's next iteration.
  task_yield();
  return id;
}
