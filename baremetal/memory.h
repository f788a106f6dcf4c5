// Physical pages for the system, the tasks' stacks and heaps: one bit per 4 KiB page of the first
// 4 GiB (the identity-mapped part), taken from the multiboot memory map.
#pragma once

#include <cstdint>

#include "baremetal/multiboot.h"

// Marks free every available page of the map above `first_free` (the end of the kernel and the
// modules); page_available counts them from now on.
void memory_init(const boot_information& boot, uint64_t first_free, uint64_t* page_available);

// The kernel table's services: contiguous zero-filled pages, or null when there is no run that
// long; a release of pages that are not all in use is refused and reported (result 0).
void* memory_alloc_page(uint64_t pages);
uint64_t memory_release_page(void* address, uint64_t pages);

// Device memory (a BAR's registers) mapped uncached; the address to reach it at.
void* memory_map_device(uint64_t address, uint64_t bytes);
// The framebuffer mapped write-combining where the CPU has PAT.
void memory_map_framebuffer(uint64_t address, uint64_t bytes);
