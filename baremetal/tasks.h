// Tasks: kernel threads in the one address space, each with its stack, thread-local block, vector
// state, heap and a bounded mailbox. The scheduler is cooperative: a task runs until it sleeps,
// waits for a message or ends, so nothing is ever interrupted while it holds the system's object
// lock and a spinning object_lock cannot deadlock. The CPU idles with `hlt` when no task can run.
// Start reading at task_block in tasks.cpp.
#pragma once

#include <cstdint>

#include "baremetal/heap.h"
#include "kernel/kernel_interface.h"

constexpr uint64_t TASK_SYSTEM = 1;  // the system's own task, started first
constexpr uint32_t TASK_CAPACITY = 32;
constexpr uint32_t TASK_MAILBOX_CAPACITY = 64;  // a full mailbox drops what comes next
constexpr uint64_t TASK_MESSAGE_BYTES = 64;

enum task_wait_result : uint8_t { TASK_WAIT_TIMEOUT, TASK_WAIT_MESSAGE, TASK_WAIT_ENDING };

// Fills the table's task services; call before the first task_start.
void tasks_init(tessera::kernel_interface* table);
// A new task running entry(argument); its id, or 0 when there is no room.
uint64_t task_start(void (*entry)(uint64_t), uint64_t argument);
// Leaves the boot stack for good and runs the tasks started so far.
[[noreturn]] void tasks_run();

// The calling task ends: the system's release hook runs for it, its pages go back.
extern "C" [[noreturn]] void task_exit();
bool task_is_program();  // the calling task is a program's (not the system's)
task_heap* task_heap_current();

// Lets every other runnable task run until it blocks, then returns.
void task_yield();

// The kernel table's services.
void task_sleep(uint64_t milliseconds);
uint64_t task_id_current();
uint8_t* task_current();
uint64_t task_ipc_send(uint64_t id, const void* message);
uint64_t task_close(uint64_t id);
// The receiving side of the calling task's mailbox.
task_wait_result task_wait(uint8_t* message, uint64_t timeout_ms);

// True when a task other than the calling one could run now.
bool tasks_others_runnable();
