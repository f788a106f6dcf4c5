#include "test_programs.h"

#include <thread>

#include "hosted/programs.h"
#include "hosted/sdk_binding.h"
#include "hosted/tasks.h"
#include "sdk/tessera_client.h"

using namespace tessera;

probe_report probe;
timer_report timer;
exiter_report exiter;
std::atomic<bool> spinner_release{false};
chain_report chain;

namespace {

// A plain window filled with PROBE_PIXEL, then every message counted until the task is asked
// to end.
void probe_main() {
  probe.task = host_task_id_current();
  const uint8_t* record = host_task_current();
  uint64_t space;
  __builtin_memcpy(&space, record + TASK_RECORD_SPACE_OFFSET, sizeof space);
  probe.record_space = space;
  probe.record_flags = record[TASK_RECORD_FLAGS_OFFSET];
  client_window window;
  if (!client_window_create(&window, PROBE_WIDTH, PROBE_HEIGHT, nullptr)) return;
  for (uint32_t i = 0; i < uint32_t(window.width) * window.height; i++) {
    window.pixels[i] = PROBE_PIXEL;
  }
  probe.width = window.width;
  probe.height = window.height;
  probe.pixels = window.pixels;
  client_window_flush(&window);
  client_message message;
  while (client_wait(&message, CLIENT_WAIT_FOREVER) == CLIENT_WAIT_MESSAGE) {
    probe.last_type = message.type;
    probe.last_key = message.key;
    probe.messages++;
  }
  probe.ending_seen = true;
}

void timer_main() {
  uint64_t start = client_time_ms();
  client_message message;
  timer.result = client_wait(&message, TIMER_TIMEOUT_MS);
  timer.elapsed = client_time_ms() - start;
  timer.done = true;
  while (client_wait(&message, CLIENT_WAIT_FOREVER) != CLIENT_WAIT_ENDING) {
  }
}

struct unwind_mark {
  ~unwind_mark() { exiter.unwound = true; }
};

void exit_deep() {
  client_exit();
}

void exiter_main() {
  unwind_mark mark;
  client_window window;
  client_window_create(&window, 40, 40, R"({"header":"Exit"})");
  exit_deep();
  exiter.continued = true;
}

// Never waits: it keeps its thread busy until the test lets it go.
void spinner_main() {
  while (!spinner_release) std::this_thread::yield();
}

// Asked to end, it starts a program, as one that restarts itself would.
void wait_then_exec(const char* name) {
  client_message message;
  while (client_wait(&message, CLIENT_WAIT_FOREVER) != CLIENT_WAIT_ENDING) {
  }
  if (client_exec(name) == 0) chain.refused++;
}

void exec_on_end_main() {
  chain.started++;
  wait_then_exec("exec-on-end");
}

// Each starts the next at once, until CHAIN_LENGTH run; each starts another when asked to end.
void chain_main() {
  if (++chain.started < CHAIN_LENGTH) client_exec("chain");
  wait_then_exec("chain");
}

}  // namespace

void test_programs_register() {
  probe.task = 0;
  probe.pixels = nullptr;
  probe.messages = 0;
  probe.last_type = 0;
  probe.last_key = 0;
  probe.ending_seen = false;
  timer.done = false;
  timer.result = 0xFF;
  exiter.unwound = false;
  exiter.continued = false;
  spinner_release = false;
  chain.started = 0;
  chain.refused = 0;
  host_program_register("probe", client_host_program<probe_main>);
  host_program_register("timer", client_host_program<timer_main>);
  host_program_register("exiter", client_host_program<exiter_main>);
  host_program_register("spinner", client_host_program<spinner_main>);
  host_program_register("exec-on-end", client_host_program<exec_on_end_main>);
  host_program_register("chain", client_host_program<chain_main>);
}
