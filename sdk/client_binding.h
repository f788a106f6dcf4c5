// For kernels that run client programs: what the client API needs from the kernel it runs on,
// and how a kernel starts a program on a task's thread. Programs include tessera_client.h only.
#pragma once

#include <cstdint>

#include "kernel/kernel_interface.h"
#include "sdk/tessera_client.h"

// The kernel services behind the client API. The window calls go through the table's hook
// slots (hook_create, hook_rename, hook_flush), read afresh at every call and made on the
// client's thread, so that the system sees the client as the calling task. Before the system
// has installed its hooks, window calls do nothing (and creation fails).
struct client_binding {
  tessera::kernel_interface* table;
  // Waits up to timeout_ms of kernel time for the calling task's next 64-byte message and
  // copies it to `message`; CLIENT_WAIT_ENDING once the task was asked to end.
  client_wait_result (*wait)(uint8_t* message, uint64_t timeout_ms);
};

// Runs `entry` on the calling thread with `binding` as this thread's kernel; returns when the
// program returns from entry or calls client_exit.
void client_run(const client_binding* binding, void (*entry)());
