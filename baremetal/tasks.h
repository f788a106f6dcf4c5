// Tasks: kernel threads in the one address space, each with its stack, thread-local block, vector
// state, heap and a bounded mailbox. The scheduler preempts: a program's task runs for a turn of
// TASK_SLICE_MS, or less when the system's task has something to do, so a program that computes
// without waiting cannot freeze the desktop. The system's task is never preempted; it sleeps once
// per main-loop iteration until something happens. With nothing to run the CPU halts until the
// next deadline or input (tickless). Start reading at task_block and tasks_interrupted in
// tasks.cpp.
//
// What keeps shared data whole on this one CPU:
// - the scheduler's data and the mailboxes change with interrupts off, so neither the timer nor a
//   device's interrupt comes in between;
// - the kernel's own shared services (the page bitmap, the serial log) hold preemption off for
//   their length (task_preempt_hold): the timer then only notes that the turn is over;
// - the core's object_lock is never held by a preempted task: the timer leaves a program that
//   holds it running until it lets go. A task that finds the lock taken therefore cannot exist,
//   and its spin never runs on.
#pragma once

#include <cstdint>

#include "baremetal/heap.h"
#include "baremetal/preempt.h"
#include "kernel/kernel_interface.h"

using namespace tessera;

constexpr uint64_t TASK_SYSTEM = 1;  // the system's own task, started first
constexpr uint32_t TASK_CAPACITY = 32;
constexpr uint32_t TASK_MAILBOX_CAPACITY = 64;  // a full mailbox drops what comes next
constexpr uint64_t TASK_MESSAGE_BYTES = 64;

constexpr uint64_t TASK_SLICE_MS = 5;           // a program's turn before the next one's
constexpr uint64_t TASK_CLOSE_GRACE_MS = 500;   // a closed task that does not wait is ended then
constexpr uint64_t TASK_YIELD_LIMIT_MS = 5000;  // a busy task holds a yield up this long at most

enum task_wait_result : uint8_t { TASK_WAIT_TIMEOUT, TASK_WAIT_MESSAGE, TASK_WAIT_ENDING };

// Fills the table's task services; call before the first task_start.
void tasks_init(kernel_interface* table);
// A new task running entry(argument); its id, or 0 when there is no room.
uint64_t task_start(void (*entry)(uint64_t), uint64_t argument);
// Leaves the boot stack for good and runs the tasks started so far.
[[noreturn]] void tasks_run();

// The calling task ends: the system's release hook runs for it, its pages go back.
extern "C" [[noreturn]] void task_exit();
// The same from a fault's handler. The page fault, double fault and NMI run on interrupt stacks of
// their own, which the next such fault, in another task, starts again from the top; so the ending
// (whose release hook runs with interrupts on, and may be preempted) goes on at the top of the
// task's own stack instead, whose contents are no longer needed.
[[noreturn]] void task_exit_from_fault();
bool task_is_program();  // the calling task is a program's (not the system's)
task_heap* task_heap_current();

// Lets the other tasks run until each of them waits (as the hosted kernel's exec does, so that a
// program's first window is there for the system's next frame), or for TASK_YIELD_LIMIT_MS.
void task_yield();

// After every interrupt, on the interrupted task's stack with interrupts off: ends the turn of
// a program whose slice is over or when the system's task has something to do, and ends a
// program that did not follow a close request within TASK_CLOSE_GRACE_MS.
void tasks_interrupted();

// Something the system's main loop should look at happened (input, the clock's second, a
// program that came to wait or ended): its sleep under way ends, or the next one at once.
void task_wake_system();
// The system's sleep: until microtime reaches `deadline` or task_wake_system.
void task_sleep_until(uint64_t deadline);

// The kernel table's services.
void task_sleep(uint64_t milliseconds);
uint64_t task_id_current();
uint8_t* task_current();
uint64_t task_ipc_send(uint64_t id, const void* message);
uint64_t task_close(uint64_t id);
// The receiving side of the calling task's mailbox.
task_wait_result task_wait(uint8_t* message, uint64_t timeout_ms);

// The task whose stack's guard page holds `address`, or 0.
uint64_t task_guard_owner(uint64_t address);

// True when a task other than the calling one could run now.
bool tasks_others_runnable();
