// Physical memory and its mapping. Pages for the system, the tasks' stacks and heaps come from a
// bitmap with one bit per 4 KiB page up to the end of the highest usable region of the memory map
// (below 1 TiB). Every address is its own virtual address: boot.S maps the first 4 GiB (page 0
// left out, so that a null pointer faults), memory_init adds the usable memory above, and devices
// and the framebuffer are mapped wherever they lie with the caching they need.
#pragma once

#include <cstdint>

#include "baremetal/multiboot.h"

constexpr uint64_t MEMORY_PAGE_BYTES = 4096;
constexpr uint64_t MEMORY_TOP_MAX = 1ull << 40;  // usable memory above 1 TiB is left out

// The pages the bitmap covers: up to the end of the highest usable region, at most MEMORY_TOP_MAX.
inline uint64_t memory_page_count(const boot_information& boot) {
  uint64_t top = 0;
  for (uint32_t i = 0; i < boot.region_count; i++) {
    uint64_t end = boot.regions[i].address + boot.regions[i].length;
    if (end > top) top = end;
  }
  return (top < MEMORY_TOP_MAX ? top : MEMORY_TOP_MAX) / MEMORY_PAGE_BYTES;
}
// The bitmap's size: one bit per page, in whole 64-bit words.
inline uint64_t memory_bitmap_bytes(uint64_t page_count) {
  return (page_count + 63) / 64 * 8;
}

// Marks free every usable page of the map from `first_free` on (the end of the kernel's image),
// but for the modules' pages, and maps the usable memory above 4 GiB; page_available counts the
// free pages from now on. False, said on serial, when there is no room for the bitmap.
bool memory_init(const boot_information& boot, uint64_t first_free, uint64_t* page_available);

// The kernel table's services: contiguous zero-filled pages, or null when there is no run that
// long; a release of pages that are not all in use is refused and reported (result 0).
void* memory_alloc_page(uint64_t pages);
uint64_t memory_release_page(void* address, uint64_t pages);

// Device memory (a BAR's registers) mapped uncached, wherever it lies; the address to reach it at.
void* memory_map_device(uint64_t address, uint64_t bytes);
// The framebuffer mapped write-combining where the CPU has PAT (write-through where it has not).
void memory_map_framebuffer(uint64_t address, uint64_t bytes);
// Takes the page at `page` out of the mapping (a guard page: any access faults), or puts it back.
void memory_guard(void* page, bool guarded);
