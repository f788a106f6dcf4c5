// A started system on the test kernel, and client windows made through the kernel's hook slots,
// as a client task makes them. Shared by the hook, taskbar, input and stress suites.
#pragma once

#include <cstring>
#include <vector>

#include "support/test_kernel.h"

constexpr uint64_t SYSTEM_TASK = 1;
constexpr uint64_t DESCRIPTOR_UNTOUCHED = 0xA5A5A5A5A5A5A5A5;

// Start-up on a screen of width x height with the default wallpaper and cursor.
inline test_kernel& scene_start(uint16_t width = 1024, uint16_t height = 768) {
  test_kernel& k = test_kernel_start(width, height);
  test_kernel_add_default_files(width, height);
  system_init();
  return k;
}

inline void scene_iterate(int count = 1) {
  for (int i = 0; i < count; i++) main_loop_iterate();
}

// A descriptor asking for a content of width x height; the out fields hold a pattern, so that a
// hook that does not answer leaves them recognisably untouched.
inline client_descriptor descriptor_for(uint16_t width, uint16_t height) {
  client_descriptor d{};
  d.width = width;
  d.height = height;
  d.base_address = DESCRIPTOR_UNTOUCHED;
  d.id = DESCRIPTOR_UNTOUCHED;
  return d;
}

// hook_create on behalf of `task`, through the kernel's slot; the text (null: none) is copied
// into a buffer of the client's own first. The calling thread is the system's task again
// afterwards.
inline client_descriptor window_create_as(uint64_t task, uint16_t width, uint16_t height,
                                          const char* text = nullptr, uint8_t record_flags = 0) {
  client_descriptor d = descriptor_for(width, height);
  std::vector<uint8_t> buffer;
  if (text) {
    buffer.assign(text, text + std::strlen(text) + 1);
    d.properties = reinterpret_cast<uint64_t>(buffer.data());
  }
  test_kernel_set_task(task, record_flags);
  kernel->hook_create(&d);
  test_kernel_set_task(SYSTEM_TASK);
  return d;
}

// The object hook_create made, or null.
inline object* window_object(const client_descriptor& d) {
  return d.id == DESCRIPTOR_UNTOUCHED ? nullptr : object_find_by_id(d.id);
}

inline object* window_open(uint64_t task, uint16_t width, uint16_t height,
                           const char* text = nullptr) {
  return window_object(window_create_as(task, width, height, text));
}

inline std::vector<object*> scene_list() {
  std::vector<object*> list;
  for (uint64_t i = 0; i < object_list_count; i++) list.push_back(object_list[i]);
  return list;
}

inline bool scene_has_object_of(uint64_t task) {
  for (object* o : scene_list())
    if (o->pid == task) return true;
  return false;
}

// Ends a task as the kernel does (hook_release_task) and runs the main loop until its objects
// are freed; a hidden object goes in one pass, a shown one in two or more.
inline void scene_task_end(uint64_t task, int iterations_max = 8) {
  kernel->hook_release_task(task);
  for (int i = 0; i < iterations_max && scene_has_object_of(task); i++) scene_iterate();
}

// The bytes between the end of an object's pixels and the end of its last page: nothing may
// be written there.
inline bool pixel_slack_is_zero(const object* o) {
  uint64_t end = pages_for_bytes(o->size_byte) * PAGE_BYTES;
  const auto* bytes = reinterpret_cast<const uint8_t*>(o->base_address);
  for (uint64_t i = o->size_byte; i < end; i++)
    if (bytes[i] != 0) return false;
  return true;
}

inline uint32_t pixel_at(const object* o, int x, int y) {
  return o->base_address[uint64_t(y) * o->width + x];
}
