// Pages: one memfd-backed pool mapped once for the system. Allocation is first fit over a page
// bitmap; released pages are punched out of the memfd, so they come back zero-filled and the host
// gets the memory back. A share maps the same memfd pages a second time, the way a client's own
// address space would see them; views are kept per address space and removed when its task ends.
#pragma once

#include <cstdint>

// A fresh pool of `pages` pages; page_available (the table's field) is kept current from here.
// Returns false (with a message on stderr) when the host refuses the pool.
bool host_memory_start(uint64_t pages, uint64_t* page_available);
void host_memory_stop();

// The kernel table's three memory services.
void* host_memory_alloc_page(uint64_t pages);
uint64_t host_memory_release_page(void* address, uint64_t pages);
void* host_memory_share(uint64_t space, void* address, uint64_t pages);

// Unmaps every view made for `space` (its task ended).
void host_memory_release_views(uint64_t space);
uint64_t host_memory_view_count(uint64_t space);

uint64_t host_memory_pages_in_use();
