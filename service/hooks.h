// The window service: the four hooks through which client tasks create, rename and show their
// windows, and through which the kernel releases every object of a task that ended.
#pragma once

#include <cstdint>

#include "kernel/abi.h"

namespace tessera {

void hook_create(client_descriptor* descriptor);
void hook_rename(uint64_t id, uint8_t* name, uint64_t length);
void hook_flush(uint64_t id);
void hook_release_task(uint64_t task_id);

// Start-up: the create, rename and flush hooks into entries 1, 2 and 3 of the kernel's hook
// table, then all four into the kernel's hook slots.
void hooks_install();
// The end of a run: the four slots and the three hook table entries back to 0.
void hooks_remove();

}  // namespace tessera
