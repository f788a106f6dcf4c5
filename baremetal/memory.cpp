// The page allocator: a bitmap (bit set = in use) and a next-fit search for contiguous runs.
// Start reading at memory_alloc_page.
#include "baremetal/memory.h"

#include <cstring>

#include "baremetal/serial.h"

namespace {

constexpr uint64_t PAGE_BYTES = 4096;
constexpr uint64_t MEMORY_PAGES = (4ull << 30) / PAGE_BYTES;  // what boot.S maps

uint64_t page_bits[MEMORY_PAGES / 64];
uint64_t* available;  // the kernel table's page_available
uint64_t search_from;

bool page_used(uint64_t page) {
  return page_bits[page / 64] >> (page % 64) & 1;
}
void page_mark(uint64_t page, bool used) {
  uint64_t bit = 1ull << (page % 64);
  page_bits[page / 64] = used ? page_bits[page / 64] | bit : page_bits[page / 64] & ~bit;
}

void mark_run(uint64_t first, uint64_t count, bool used) {
  for (uint64_t page = first; page < first + count; page++) page_mark(page, used);
  __atomic_store_n(available, *available + (used ? -count : count), __ATOMIC_RELAXED);
}

// The first page of a run of `pages` free pages at or after `from`, or 0 (page 0 is never free).
uint64_t find_run(uint64_t from, uint64_t pages) {
  uint64_t run = 0;
  for (uint64_t page = from; page < MEMORY_PAGES; page++) {
    run = page_used(page) ? 0 : run + 1;
    if (run == pages) return page + 1 - pages;
  }
  return 0;
}

}  // namespace

void memory_init(const boot_information& boot, uint64_t first_free, uint64_t* page_available) {
  available = page_available;
  *available = 0;
  memset(page_bits, 0xFF, sizeof page_bits);
  uint64_t low = (first_free + PAGE_BYTES - 1) / PAGE_BYTES;
  for (uint32_t i = 0; i < boot.region_count; i++) {
    const boot_region& region = boot.regions[i];
    uint64_t first = (region.address + PAGE_BYTES - 1) / PAGE_BYTES;
    uint64_t last = (region.address + region.length) / PAGE_BYTES;
    if (first < low) first = low;
    if (last > MEMORY_PAGES) last = MEMORY_PAGES;
    if (first < last) mark_run(first, last - first, false);
  }
  search_from = low;
  log_line("memory: %u pages free", *available);
}

void* memory_alloc_page(uint64_t pages) {
  if (pages == 0) return nullptr;
  uint64_t first = find_run(search_from, pages);
  if (!first) first = find_run(1, pages);
  if (!first) {
    log_line("memory: no run of %u free pages", pages);
    return nullptr;
  }
  mark_run(first, pages, true);
  search_from = first + pages;
  void* address = reinterpret_cast<void*>(first * PAGE_BYTES);
  memset(address, 0, pages * PAGE_BYTES);
  return address;
}

uint64_t memory_release_page(void* address, uint64_t pages) {
  uint64_t first = reinterpret_cast<uint64_t>(address) / PAGE_BYTES;
  bool in_use = reinterpret_cast<uint64_t>(address) % PAGE_BYTES == 0 && first &&
                first + pages <= MEMORY_PAGES;
  for (uint64_t page = first; in_use && page < first + pages; page++) in_use = page_used(page);
  if (!in_use || pages == 0) {
    log_line("memory: refused to release %u pages at 0x%x: not in use", pages, uint64_t(address));
    return 0;
  }
  mark_run(first, pages, false);
  return pages;
}

void* memory_map_device(uint64_t address, uint64_t) {
  return reinterpret_cast<void*>(address);  // below 4 GiB, identity-mapped by boot.S
}

void memory_map_framebuffer(uint64_t, uint64_t) {}
