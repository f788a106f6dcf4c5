// The window service: the four hooks through which client tasks create, rename and show their
// windows, and through which the kernel releases every object of a task that ended.
#pragma once

#include <cstddef>
#include <cstdint>

struct client_descriptor {
  int16_t x;  // not used: a new window is always centred
  int16_t y;
  uint16_t width;         // in: content width; out (with an interface): full width
  uint16_t height;        // in: content height; out (with an interface): full height
  uint64_t base_address;  // out: the pixels as the client sees them
  uint64_t reserved_16;
  uint64_t id;          // out: the window's object id
  uint64_t properties;  // in: address of the interface text, or 0
};
static_assert(sizeof(client_descriptor) == 40);
static_assert(offsetof(client_descriptor, width) == 4);
static_assert(offsetof(client_descriptor, base_address) == 8);
static_assert(offsetof(client_descriptor, id) == 24);
static_assert(offsetof(client_descriptor, properties) == 32);

void hook_create(client_descriptor* descriptor);
void hook_rename(uint64_t id, uint8_t* name, uint64_t length);
void hook_flush(uint64_t id);
void hook_release_task(uint64_t task_id);

// Start-up: the create, rename and flush hooks into entries 1, 2 and 3 of the kernel's hook
// table, then all four into the kernel's hook slots.
void hooks_install();
// The end of a run: the four slots and the three hook table entries back to 0.
void hooks_remove();
