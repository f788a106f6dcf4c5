// Tasks and the cooperative scheduler (see tasks.h). A task's pages hold, from the bottom: its
// vector state, its thread-local block and its stack. Start reading at task_block.
#include "baremetal/tasks.h"

#include <cstring>

#include "baremetal/machine.h"
#include "baremetal/memory.h"
#include "baremetal/serial.h"

using namespace tessera;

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
  uint64_t wake_at;  // runnable once microtime reaches it
  bool waiting;      // for a message: runnable once one arrives or the task is asked to end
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
uint64_t next_id = TASK_SYSTEM;
bool xsave_enabled;

uint64_t now() {
  return __atomic_load_n(&table->microtime, __ATOMIC_RELAXED);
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
  bool mail = t.mail_head != __atomic_load_n(&t.mail_tail, __ATOMIC_ACQUIRE);
  return now() >= t.wake_at || (t.waiting && (mail || t.close_requested));
}

// The next runnable task after the current one in slot order, the current one last; or null.
task* pick() {
  uint32_t start = current == &boot_task ? 0 : uint32_t(current - tasks) + 1;
  for (uint32_t i = 0; i < TASK_CAPACITY; i++) {
    task& t = tasks[(start + i) % TASK_CAPACITY];
    if (runnable(t)) return &t;
  }
  return nullptr;
}

// Returns the pages of tasks that ended; never those of the running task.
void reap() {
  for (task& t : tasks) {
    if (t.id && t.ended && &t != current) {
      memory_release_page(t.pages, t.page_count);
      t.id = 0;
    }
  }
}

void switch_to(task* next) {
  task* previous = current;
  if (next == previous) return;
  vector_save(previous->vector_state);
  current = next;
  msr_write(MSR_FS_BASE, next->thread_pointer);
  task_switch(&previous->stack_pointer, next->stack_pointer);
  vector_restore(current->vector_state);
  reap();
}

// Gives the CPU away until the calling task is runnable again (at once when it already is and
// no other task is). With nothing to run the CPU halts until the next interrupt.
void task_block() {
  for (;;) {
    task* next = pick();
    if (next) {
      switch_to(next);
      if (runnable(*current)) return;
      continue;
    }
    interrupts_disable();
    if (!pick()) interrupts_enable_and_wait();
    interrupts_enable();
  }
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
  task* t = slot_free();
  uint64_t tls_pages = (tls_block_bytes() + 8 + PAGE_BYTES - 1) / PAGE_BYTES;
  uint64_t page_count = 1 + tls_pages + TASK_STACK_PAGES;
  uint8_t* pages = t ? static_cast<uint8_t*>(memory_alloc_page(page_count)) : nullptr;
  if (!pages) return 0;
  *t = task{};
  t->id = next_id++;
  t->record[TASK_RECORD_FLAGS_OFFSET] = TASK_RECORD_FLAG_SHARED_SPACE;
  t->pages = pages;
  t->page_count = page_count;
  t->vector_state = pages;
  vector_save(t->vector_state);  // the creator's control words: SIMD exceptions stay masked
  t->thread_pointer = thread_block_prepare(pages + PAGE_BYTES);
  t->stack_pointer = stack_prepare(*t, entry, argument);
  table->task_count = table->task_count + 1;
  return t->id;
}

void tasks_run() {
  interrupts_enable();
  task_block();
  cpu_halt_forever();  // the boot context is never runnable again
}

void task_exit() {
  uint64_t id = current->id;
  hook_release_task_function release = kernel_read(table->hook_release_task);
  if (release) release(id);
  heap_release_all(&current->heap);
  current->ended = true;
  table->task_count = table->task_count - 1;
  interrupts_enable();  // a fault ends the task from its handler, with interrupts off
  task_block();
  cpu_halt_forever();
}

bool task_is_program() {
  return current != &boot_task && current->id != TASK_SYSTEM;
}

task_heap* task_heap_current() {
  return &current->heap;
}

void task_yield() {
  if (current == &boot_task) return;  // before tasks_run there is no one to yield to
  current->wake_at = now();
  task_block();
}

void task_sleep(uint64_t milliseconds) {
  current->wake_at = now() + milliseconds;
  task_block();
}

uint64_t task_id_current() {
  return current->id;
}

uint8_t* task_current() {
  return current->record;
}

uint64_t task_ipc_send(uint64_t id, const void* message) {
  for (task& t : tasks) {
    if (t.id != id || t.ended) continue;
    if (t.mail_tail - t.mail_head >= TASK_MAILBOX_CAPACITY) return 0;
    memcpy(t.mailbox[t.mail_tail % TASK_MAILBOX_CAPACITY], message, TASK_MESSAGE_BYTES);
    __atomic_store_n(&t.mail_tail, t.mail_tail + 1, __ATOMIC_RELEASE);
    return 1;
  }
  return 0;
}

uint64_t task_close(uint64_t id) {
  for (task& t : tasks) {
    if (t.id == id && id != TASK_SYSTEM && !t.ended) t.close_requested = true;
  }
  return 0;
}

task_wait_result task_wait(uint8_t* message, uint64_t timeout_ms) {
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

bool tasks_others_runnable() {
  for (const task& t : tasks) {
    if (&t != current && runnable(t)) return true;
  }
  return false;
}
