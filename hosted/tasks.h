// Tasks: the system's own task (id 1, every thread that was not started as a task) and client
// tasks, each with a task record (address-space value at byte 0, flags at byte 82), a bounded
// mailbox and a close request. When a task ends, the system's release hook runs for it and the
// views shared into its address space are removed. Programs run as client tasks (programs.h).
#pragma once

#include <cstdint>

#include "kernel/kernel_interface.h"

constexpr uint64_t HOST_SYSTEM_TASK = 1;
constexpr uint64_t HOST_TASK_RECORD_BYTES = 128;
constexpr uint64_t HOST_MESSAGE_BYTES = 64;
constexpr uint64_t HOST_MAILBOX_CAPACITY = 64;  // a full mailbox drops what comes next

struct host_message {
  uint8_t bytes[HOST_MESSAGE_BYTES];
};

// Only the system task exists afterwards.
void host_tasks_start(tessera::kernel_interface* table);
// Asks every client task to end (the kernel is stopping), and every task added from now on as
// soon as it is added.
void host_tasks_close_all();
// Ends every client task that is still there.
void host_tasks_stop();

// A new client task: its id, record space value = id, flags 0. task_count follows.
uint64_t host_task_add();
// Ends a client task: release hook, shared views, record. Unknown ids and task 1: nothing.
void host_task_end(uint64_t id);
bool host_task_exists(uint64_t id);
// The calling thread acts as task `id` from now on (HOST_SYSTEM_TASK for the system's own).
void host_task_bind_thread(uint64_t id);

// The kernel table's task services.
uint64_t host_task_id_current();
uint8_t* host_task_current();
uint64_t host_ipc_send(uint64_t task_id, const void* message);
uint64_t host_task_close(uint64_t task_id);

// The receiving side, for the calling task: false when its mailbox is empty.
bool host_task_message_take(host_message* message);
// True once task_close asked the calling task to end.
bool host_task_close_requested();
// Messages dropped since start: unknown task or full mailbox.
uint64_t host_ipc_dropped();
