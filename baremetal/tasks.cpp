// Tasks and the preemptive scheduler (see tasks.h for what protects what). A task's pages hold,
// from the bottom: its vector state, its thread-local block, a guard page left unmapped (a stack
// that overflows faults there instead of writing over the block) and its stack. Every function
// that reads or changes the tasks runs with interrupts off. Start reading at task_block.
#include "baremetal/tasks.h"

#include <cstring>

#include "baremetal/devices.h"
#include "baremetal/machine.h"
#include "baremetal/memory.h"
#include "baremetal/serial.h"
#include "core/object/object.h"

// The first thread-local variable: its offset from the thread pointer is minus the size of the
// thread-local block (the linker script puts it at the start of the image).
asm(".section .tdata.tls_probe, \"awT\", @progbits\n"
    ".global tls_probe\n"
    "tls_probe: .quad 0\n"
    ".previous");

extern "C" uint8_t tls_image_start[], tls_image_end[];
extern "C" void task_switch(uint64_t* save_stack_pointer, uint64_t stack_pointer);
extern "C" void task_trampoline();

namespace {

constexpr uint64_t TASK_STACK_PAGES = 16;
constexpr uint64_t TASK_RECORD_BYTES = 128;
constexpr uint32_t MSR_FS_BASE = 0xC0000100;
constexpr uint64_t CR4_OSXSAVE = 1u << 18;
constexpr uint64_t FLAGS_INTERRUPTS = 0x202;

struct task {
  uint8_t record[TASK_RECORD_BYTES];  // the task record of task_current
  uint64_t id;                        // 0: a free slot
  uint64_t stack_pointer;             // while switched out
  uint8_t* pages;
  uint64_t page_count;
  uint64_t thread_pointer;
  uint8_t* vector_state;
  uint64_t wake_at;    // runnable once microtime reaches it
  uint64_t slice_end;  // a program's turn ends here
  uint64_t close_at;   // a close request not followed by then ends the task
  uint32_t holds;      // task_preempt_hold minus task_preempt_give
  bool turn_over;      // the timer found the turn over while preemption was held
  bool waiting;        // for a message: runnable once one arrives or the task is asked to end
  bool woken;          // the system's sleep ends at once (task_wake_system)
  bool yielding;       // in task_yield: runnable, but the others go first
  bool close_requested;
  bool ended;
  uint32_t mail_head, mail_tail;
  uint8_t mailbox[TASK_MAILBOX_CAPACITY][TASK_MESSAGE_BYTES];
  task_heap heap;
};

kernel_interface* table;
task tasks[TASK_CAPACITY];
task boot_task;  // the boot stack's context, left for good by tasks_run
task* current = &boot_task;
task* system_task;  // the task of TASK_SYSTEM, once started
uint64_t next_id = TASK_SYSTEM;
bool xsave_enabled;
bool idle;                               // the CPU halts in task_block: the interrupt only wakes it
uint32_t turn_last = TASK_CAPACITY - 1;  // the slot pick_in_turn gave the CPU last

uint64_t now() {
  return time_now();
}

uint64_t tls_block_bytes() {
  int64_t offset;
  asm("movq $tls_probe@tpoff, %0" : "=r"(offset));
  return uint64_t(-offset);
}

void vector_save(uint8_t* area) {
  if (xsave_enabled) {
    asm volatile("xsave64 (%0)" : : "r"(area), "a"(-1), "d"(-1) : "memory");
  } else {
    asm volatile("fxsave64 (%0)" : : "r"(area) : "memory");
  }
}
void vector_restore(const uint8_t* area) {
  if (xsave_enabled) {
    asm volatile("xrstor64 (%0)" : : "r"(area), "a"(-1), "d"(-1) : "memory");
  } else {
    asm volatile("fxrstor64 (%0)" : : "r"(area) : "memory");
  }
}

bool runnable(const task& t) {
  if (t.id == 0 || t.ended) return false;
  bool mail = t.mail_head != t.mail_tail;
  return now() >= t.wake_at || t.woken || (t.waiting && (mail || t.close_requested));
}

// The next runnable task in slot order after the last one picked here, or null. The system's
// task, which preempts out of turn, does not move the turn on: a program that computes without
// end, preempted for the system every millisecond, must not keep the next turn for itself.
task* pick_in_turn() {
  for (uint32_t i = 1; i <= TASK_CAPACITY; i++) {
    uint32_t slot = (turn_last + i) % TASK_CAPACITY;
    if (runnable(tasks[slot])) {
      turn_last = slot;
      return &tasks[slot];
    }
  }
  return nullptr;
}

// The unmapped page right below the stack.
uint8_t* stack_guard(const task& t) {
  return t.pages + (t.page_count - TASK_STACK_PAGES - 1) * PAGE_BYTES;
}

// Returns the pages of tasks that ended; never those of the running task.
void reap() {
  for (task& t : tasks) {
    if (t.id && t.ended && &t != current) {
      memory_guard(stack_guard(t), false);
      memory_release_page(t.pages, t.page_count);
      t.id = 0;
    }
  }
}

// The nearest time a sleeping task wakes, if none wakes earlier by a message or an interrupt.
uint64_t deadline_nearest() {
  uint64_t nearest = UINT64_MAX;
  for (const task& t : tasks) {
    if (t.id && !t.ended && t.wake_at < nearest) nearest = t.wake_at;
  }
  return nearest;
}

// A program's turns need the tick; the system's task is never preempted, so while it runs the
// timer stays quiet (microtime is read from the time-stamp counter, not counted in ticks).
void switch_to(task* next) {
  task* previous = current;
  next->slice_end = now() + TASK_SLICE_MS;
  next->turn_over = false;
  if (next == system_task) {
    time_wake_at(UINT64_MAX);
  } else {
    time_busy();
  }
  if (next == previous) return;
  vector_save(previous->vector_state);
  current = next;
  msr_write(MSR_FS_BASE, next->thread_pointer);
  task_switch(&previous->stack_pointer, next->stack_pointer);
  vector_restore(current->vector_state);
  reap();
}

// Gives the CPU away until the calling task is runnable again (at once when it already is and
// no other task is); interrupts are off. With nothing to run the timer is set for the nearest
// deadline and the CPU halts until then or an interrupt; while a program runs it ticks each
// millisecond, which keeps the turns.
void task_block() {
  for (;;) {
    task* next = pick_in_turn();
    if (next) {
      switch_to(next);
      if (runnable(*current)) return;
      continue;
    }
    time_wake_at(deadline_nearest());
    idle = true;
    interrupts_enable_and_wait();
    interrupts_disable();
    idle = false;
  }
}

// A program that holds the object lock or a kernel service keeps the CPU until it lets go.
bool preemptible() {
  return current->holds == 0 && __atomic_load_n(&object_lock, __ATOMIC_ACQUIRE) == 0;
}

// The system's task has something to do: its sleep ended (not a yield of its own).
bool system_due() {
  return system_task && !system_task->yielding && runnable(*system_task);
}

// The current program's turn ends; it stays runnable. The system's task goes first when due.
void turn_end() {
  current->wake_at = now();
  switch_to(system_due() ? system_task : pick_in_turn());
}

bool others_runnable() {
  for (const task& t : tasks) {
    if (&t != current && runnable(t)) return true;
  }
  return false;
}

// Another task runs, other than one that yields too: two yields must not wait for each other.
bool others_busy() {
  for (const task& t : tasks) {
    if (&t != current && !t.yielding && runnable(t)) return true;
  }
  return false;
}

// The rest of the turn goes to the next task; the caller stays runnable.
void turn_give() {
  interrupts_off off;
  current->wake_at = now();
  task_block();
}

// The thread-local block gets a copy of the image; the thread pointer points just past it, at a
// word that holds its own address (the x86-64 TLS layout).
uint64_t thread_block_prepare(uint8_t* block) {
  uint64_t bytes = tls_block_bytes();
  memcpy(block, tls_image_start, uint64_t(tls_image_end - tls_image_start));
  uint64_t pointer = reinterpret_cast<uint64_t>(block) + bytes;
  *reinterpret_cast<uint64_t*>(pointer) = pointer;
  return pointer;
}

// The stack as task_switch leaves it: r15 r14 r13 r12 rbp rbx rflags, then the return address.
uint64_t stack_prepare(task& t, void (*entry)(uint64_t), uint64_t argument) {
  auto* top = reinterpret_cast<uint64_t*>(t.pages + t.page_count * PAGE_BYTES);
  const uint64_t frame[] = {0, 0, argument,         reinterpret_cast<uint64_t>(entry),
                            0, 0, FLAGS_INTERRUPTS, reinterpret_cast<uint64_t>(task_trampoline)};
  uint64_t* bottom = top - sizeof frame / sizeof frame[0];
  memcpy(bottom, frame, sizeof frame);
  return reinterpret_cast<uint64_t>(bottom);
}

task* slot_free() {
  for (task& t : tasks) {
    if (t.id == 0) return &t;
  }
  return nullptr;
}

}  // namespace

void tasks_init(kernel_interface* kernel_table) {
  table = kernel_table;
  uint64_t cr4;
  asm volatile("mov %%cr4, %0" : "=r"(cr4));
  xsave_enabled = cr4 & CR4_OSXSAVE;
  table->time_sleep = task_sleep;
  table->task_id_current = task_id_current;
  table->task_current = task_current;
  table->ipc_send = task_ipc_send;
  table->task_close = task_close;
  alignas(64) static uint8_t boot_vector_state[PAGE_BYTES];
  boot_task.vector_state = boot_vector_state;
  boot_task.ended = true;
  log_line("tasks: vector state saved with %s", xsave_enabled ? "xsave" : "fxsave");
}

uint64_t task_start(void (*entry)(uint64_t), uint64_t argument) {
  interrupts_off off;
  task* t = slot_free();
  uint64_t tls_pages = (tls_block_bytes() + 8 + PAGE_BYTES - 1) / PAGE_BYTES;
  uint64_t page_count = 1 + tls_pages + 1 + TASK_STACK_PAGES;
  uint8_t* pages = t ? static_cast<uint8_t*>(memory_alloc_page(page_count)) : nullptr;
  if (!pages) return 0;
  *t = task{};
  t->id = next_id++;
  if (t->id == TASK_SYSTEM) system_task = t;
  t->record[TASK_RECORD_FLAGS_OFFSET] = TASK_RECORD_FLAG_SHARED_SPACE;
  t->pages = pages;
  t->page_count = page_count;
  memory_guard(stack_guard(*t), true);
  t->vector_state = pages;
  vector_save(t->vector_state);  // the creator's control words: SIMD exceptions stay masked
  t->thread_pointer = thread_block_prepare(pages + PAGE_BYTES);
  t->stack_pointer = stack_prepare(*t, entry, argument);
  table->task_count = table->task_count + 1;
  return t->id;
}

void tasks_run() {
  interrupts_disable();
  task_block();
  cpu_halt_forever();  // the boot context is never runnable again
}

// The release hook runs in the task, preemptible like the task's own code; then, with interrupts
// off, its heap goes back and it never runs again (its stack pages go back once another task
// runs: reap).
void task_exit() {
  current->close_at = UINT64_MAX;  // the release hook is not cut short by a forced end
  interrupts_enable();  // a fault or the timer ends the task from its handler, with them off
  uint64_t id = current->id;
  hook_release_task_function release = kernel_read(table->hook_release_task);
  if (release) release(id);
  interrupts_disable();
  heap_release_all(&current->heap);
  current->ended = true;
  table->task_count = table->task_count - 1;
  task_wake_system();
  task_block();
  cpu_halt_forever();
}

void task_exit_from_fault() {
  uint64_t top = reinterpret_cast<uint64_t>(current->pages + current->page_count * PAGE_BYTES);
  asm volatile("mov %0, %%rsp; call task_exit" : : "r"(top) : "memory");
  __builtin_unreachable();
}

bool task_is_program() {
  return current != &boot_task && current->id != TASK_SYSTEM;
}

task_heap* task_heap_current() {
  return &current->heap;
}

void task_yield() {
  if (current == &boot_task) return;  // before tasks_run there is no one to yield to
  interrupts_off off;
  uint64_t give_up = now() + TASK_YIELD_LIMIT_MS;
  current->yielding = true;
  do {
    current->wake_at = now();
    task_block();
  } while (others_busy() && now() < give_up);
  current->yielding = false;
}

void task_preempt_hold() {
  current->holds++;
}

void task_preempt_give() {
  if (--current->holds == 0 && current->turn_over && interrupts_enabled()) turn_give();
}

void tasks_interrupted() {
  if (idle || !task_is_program()) return;
  task& t = *current;
  uint64_t time = now();
  t.turn_over = t.turn_over || time >= t.slice_end || system_due();
  if (!preemptible()) return;
  if (t.close_requested && time >= t.close_at) {
    log_line("tasks: task %u did not end when closed; the kernel ends it", t.id);
    task_exit();
  }
  if (t.turn_over) turn_end();
}

void task_wake_system() {
  interrupts_off off;
  if (system_task) system_task->woken = true;
}

void task_sleep_until(uint64_t deadline) {
  interrupts_off off;
  task& t = *current;
  if (!t.woken) {
    t.wake_at = deadline;
    task_block();
  }
  t.woken = false;
}

void task_sleep(uint64_t milliseconds) {
  task_sleep_until(now() + milliseconds);
}

uint64_t task_id_current() {
  return current->id;
}

uint8_t* task_current() {
  return current->record;
}

uint64_t task_ipc_send(uint64_t id, const void* message) {
  interrupts_off off;
  for (task& t : tasks) {
    if (t.id != id || t.ended) continue;
    if (t.mail_tail - t.mail_head >= TASK_MAILBOX_CAPACITY) return 0;
    memcpy(t.mailbox[t.mail_tail % TASK_MAILBOX_CAPACITY], message, TASK_MESSAGE_BYTES);
    t.mail_tail++;
    return 1;
  }
  return 0;
}

uint64_t task_close(uint64_t id) {
  interrupts_off off;
  for (task& t : tasks) {
    if (t.id == id && id != TASK_SYSTEM && !t.ended && !t.close_requested) {
      t.close_requested = true;
      t.close_at = now() + TASK_CLOSE_GRACE_MS;
    }
  }
  return 0;
}

// A program that comes to wait has done what it had to (drawn and flushed its windows, most
// likely), so the system looks at once.
task_wait_result task_wait(uint8_t* message, uint64_t timeout_ms) {
  task_wake_system();
  interrupts_off off;
  task& t = *current;
  if (t.mail_head == t.mail_tail && !t.close_requested && timeout_ms) {
    uint64_t start = now();
    t.wake_at = timeout_ms > UINT64_MAX - start ? UINT64_MAX : start + timeout_ms;
    t.waiting = true;
    task_block();
    t.waiting = false;
  }
  if (t.close_requested) return TASK_WAIT_ENDING;
  if (t.mail_head == t.mail_tail) return TASK_WAIT_TIMEOUT;
  memcpy(message, t.mailbox[t.mail_head % TASK_MAILBOX_CAPACITY], TASK_MESSAGE_BYTES);
  t.mail_head++;
  return TASK_WAIT_MESSAGE;
}

uint64_t task_guard_owner(uint64_t address) {
  for (const task& t : tasks) {
    uint64_t guard = t.id ? reinterpret_cast<uint64_t>(stack_guard(t)) : 0;
    if (guard && address - guard < PAGE_BYTES) return t.id;
  }
  return 0;
}

bool tasks_others_runnable() {
  interrupts_off off;
  return others_runnable();
}
