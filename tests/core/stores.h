// Fresh stores on the test kernel, as start-up leaves them before it creates the system's own
// objects: an empty arena, list and zone list, a clear double buffer, the screen size set.
#pragma once

#include "support/test_kernel.h"

inline test_kernel& stores_start(uint16_t width, uint16_t height) {
  test_kernel& k = test_kernel_start(width, height);
  screen_width = width;
  screen_height = height;
  auto* arena = static_cast<object*>(kernel->memory_alloc_page(OBJECT_ARENA_PAGES));
  auto* list = static_cast<object**>(kernel->memory_alloc_page(OBJECT_LIST_PAGES));
  object_reset(arena, list);
  zone_reset(static_cast<zone*>(kernel->memory_alloc_page(ZONE_LIST_PAGES)));
  uint64_t bytes = uint64_t(width) * height * 4;
  compose_reset(static_cast<uint32_t*>(kernel->memory_alloc_page(pages_for_bytes(bytes))));
  return k;
}

// An object with pixel pages from the kernel, every pixel set to `color`.
inline object* object_with_pixels(int16_t x, int16_t y, uint16_t width, uint16_t height,
                                  uint16_t flags, uint32_t color = 0) {
  object* o = object_create(x, y, width, height, flags);
  if (o && o->size_byte) {
    o->base_address =
        static_cast<uint32_t*>(kernel->memory_alloc_page(pages_for_bytes(o->size_byte)));
    for (uint64_t i = 0; i < uint64_t(width) * height; i++) o->base_address[i] = color;
  }
  return o;
}

inline std::vector<object*> list_snapshot() {
  return std::vector<object*>(object_list, object_list + object_list_count);
}
