// The page allocator (a bitmap, bit set = in use, with a next-fit search for contiguous runs) and
// the identity mapping: boot.S's tables for the first 4 GiB, extended here with tables taken from
// the allocator. Start reading at memory_init, then memory_alloc_page.
#include "baremetal/memory.h"

#include <cstring>

#include "baremetal/machine.h"
#include "baremetal/preempt.h"
#include "baremetal/serial.h"

namespace {

constexpr uint64_t PAGE_BYTES = MEMORY_PAGE_BYTES;
constexpr uint64_t LARGE_PAGE_BYTES = 2ull << 20;
constexpr uint64_t BOOT_MAPPED = 4ull << 30;  // what boot.S maps

// Page table entry bits. With PAT, entry 1 (PWT alone) is reprogrammed to write-combining;
// PCD with PWT is entry 3, uncached, with or without PAT.
constexpr uint64_t PTE_PRESENT = 1, PTE_WRITABLE = 2, PTE_WRITE_THROUGH = 8, PTE_NO_CACHE = 16,
                   PTE_LARGE = 128, PTE_FLAGS = 31;
constexpr uint64_t PTE_ADDRESS = 0x000FFFFFFFFFF000;
constexpr uint64_t MAP_MEMORY = PTE_PRESENT | PTE_WRITABLE;
constexpr uint64_t MAP_DEVICE = MAP_MEMORY | PTE_NO_CACHE | PTE_WRITE_THROUGH;
constexpr uint64_t MAP_FRAMEBUFFER = MAP_MEMORY | PTE_WRITE_THROUGH;

constexpr uint32_t MSR_PAT = 0x277;
constexpr uint64_t PAT_WITH_WRITE_COMBINING = 0x0007040600070106;  // the default, PA1 = WC
constexpr uint32_t CPUID_EDX_PAT = 1u << 16;

uint64_t* page_bits;  // placed in usable memory below 4 GiB by bitmap_place
uint64_t page_count;
uint64_t* available;  // the kernel table's page_available
uint64_t search_from;

bool page_used(uint64_t page) {
  return page_bits[page / 64] >> (page % 64) & 1;
}
void page_mark(uint64_t page, bool used) {
  uint64_t bit = 1ull << (page % 64);
  page_bits[page / 64] = used ? page_bits[page / 64] | bit : page_bits[page / 64] & ~bit;
}

// Marks pages [first, end) and keeps page_available in step with the bits that changed.
void mark_run(uint64_t first, uint64_t end, bool used) {
  uint64_t changed = 0;
  for (uint64_t page = first; page < end && page < page_count; page++) {
    changed += page_used(page) != used;
    page_mark(page, used);
  }
  __atomic_store_n(available, *available + (used ? -changed : changed), __ATOMIC_RELAXED);
}

// The first page of a run of `pages` free pages at or after `from`, or 0 (page 0 is never free).
uint64_t find_run(uint64_t from, uint64_t pages) {
  uint64_t run = 0;
  for (uint64_t page = from; page < page_count; page++) {
    if (page % 64 == 0 && page_bits[page / 64] == ~0ull) {  // a word all in use
      run = 0;
      page += 63;
      continue;
    }
    run = page_used(page) ? 0 : run + 1;
    if (run == pages) return page + 1 - pages;
  }
  return 0;
}

bool overlaps_module(const boot_information& boot, uint64_t first, uint64_t end,
                     uint64_t* module_end) {
  for (uint32_t i = 0; i < boot.module_count; i++) {
    if (first < boot.modules[i].end && boot.modules[i].start < end) {
      *module_end = boot.modules[i].end;
      return true;
    }
  }
  return false;
}

// The bitmap's place: the first page-aligned stretch of usable memory from `first_free` on, below
// 4 GiB (it is written before anything else is mapped), that no module occupies; or 0.
uint64_t bitmap_place(const boot_information& boot, uint64_t first_free, uint64_t bytes) {
  for (uint32_t i = 0; i < boot.region_count; i++) {
    const boot_region& region = boot.regions[i];
    uint64_t start = region.address > first_free ? region.address : first_free;
    uint64_t end = region.address + region.length;
    end = end < BOOT_MAPPED ? end : BOOT_MAPPED;
    for (uint64_t at = (start + PAGE_BYTES - 1) & ~(PAGE_BYTES - 1); at + bytes <= end;) {
      uint64_t module_end;
      if (!overlaps_module(boot, at, at + bytes, &module_end)) return at;
      at = (module_end + PAGE_BYTES - 1) & ~(PAGE_BYTES - 1);
    }
  }
  return 0;
}

uint64_t* page_tables_root() {
  uint64_t cr3;
  asm volatile("mov %%cr3, %0" : "=r"(cr3));
  return reinterpret_cast<uint64_t*>(cr3 & PTE_ADDRESS);
}
void page_tables_reload() {
  asm volatile("mov %%cr3, %%rax; mov %%rax, %%cr3" ::: "rax", "memory");
}

// The table an entry points to, made (empty) when the entry is not present, or split from the
// 2 MiB page it maps (512 small pages with the same caching).
uint64_t* table_below(uint64_t& entry) {
  if (entry & PTE_PRESENT && !(entry & PTE_LARGE)) {
    return reinterpret_cast<uint64_t*>(entry & PTE_ADDRESS);
  }
  auto* table = static_cast<uint64_t*>(memory_alloc_page(1));
  if (!table) {
    log_line("memory: no page left for a page table: halted");
    cpu_halt_forever();
  }
  if (entry & PTE_PRESENT) {
    for (uint64_t i = 0; i < 512; i++)
      table[i] = ((entry & PTE_ADDRESS) + i * PAGE_BYTES) | (entry & PTE_FLAGS);
  }
  entry = reinterpret_cast<uint64_t>(table) | MAP_MEMORY;
  return table;
}

// The page directory entry that maps `address` (2 MiB), with the tables above it made.
uint64_t& directory_entry(uint64_t address) {
  uint64_t* pdpt = table_below(page_tables_root()[address >> 39 & 511]);
  uint64_t* directory = table_below(pdpt[address >> 30 & 511]);
  return directory[address >> 21 & 511];
}

// Maps [first, end) (page-aligned) to itself with `flags`: 2 MiB pages where a whole one fits and
// no small-page table is there already, 4 KiB pages elsewhere.
void map_range(uint64_t first, uint64_t end, uint64_t flags) {
  for (uint64_t at = first; at < end;) {
    uint64_t& pde = directory_entry(at);
    bool table = pde & PTE_PRESENT && !(pde & PTE_LARGE);
    if (at % LARGE_PAGE_BYTES == 0 && end - at >= LARGE_PAGE_BYTES && !table) {
      pde = at | flags | PTE_LARGE;
      at += LARGE_PAGE_BYTES;
      continue;
    }
    table_below(pde)[at >> 12 & 511] = at | flags;
    at += PAGE_BYTES;
  }
  page_tables_reload();
}

// Maps every page that [address, end) touches.
void map_bytes(uint64_t address, uint64_t end, uint64_t flags) {
  map_range(address & ~(PAGE_BYTES - 1), (end + PAGE_BYTES - 1) & ~(PAGE_BYTES - 1), flags);
}

bool pat_enable() {
  if (!(cpuid(1).edx & CPUID_EDX_PAT)) return false;
  msr_write(MSR_PAT, PAT_WITH_WRITE_COMBINING);
  return true;
}

}  // namespace

bool memory_init(const boot_information& boot, uint64_t first_free, uint64_t* page_available) {
  available = page_available;
  *available = 0;
  page_count = memory_page_count(boot);
  uint64_t bitmap_bytes = memory_bitmap_bytes(page_count);
  uint64_t bitmap = bitmap_place(boot, first_free, bitmap_bytes);
  if (!bitmap) {
    log_line("memory: no room for the page bitmap (%u bytes): halted", bitmap_bytes);
    return false;
  }
  page_bits = reinterpret_cast<uint64_t*>(bitmap);
  memset(page_bits, 0xFF, bitmap_bytes);
  uint64_t low = (first_free + PAGE_BYTES - 1) / PAGE_BYTES;
  for (uint32_t i = 0; i < boot.region_count; i++) {
    const boot_region& region = boot.regions[i];
    uint64_t first = (region.address + PAGE_BYTES - 1) / PAGE_BYTES;
    mark_run(first > low ? first : low, (region.address + region.length) / PAGE_BYTES, false);
  }
  for (uint32_t i = 0; i < boot.module_count; i++) {
    const boot_module& module = boot.modules[i];
    mark_run(module.start / PAGE_BYTES, (module.end + PAGE_BYTES - 1) / PAGE_BYTES, true);
  }
  mark_run(bitmap / PAGE_BYTES, (bitmap + bitmap_bytes + PAGE_BYTES - 1) / PAGE_BYTES, true);
  search_from = low;
  for (uint32_t i = 0; i < boot.region_count; i++) {  // above what boot.S mapped
    uint64_t first = boot.regions[i].address, end = first + boot.regions[i].length;
    if (end > BOOT_MAPPED) map_bytes(first > BOOT_MAPPED ? first : BOOT_MAPPED, end, MAP_MEMORY);
  }
  log_line("memory: %u pages free of %u; framebuffer %s", *available, page_count,
           pat_enable() ? "write-combining (PAT)" : "write-through (no PAT)");
  return true;
}

// The bitmap is every task's: its changes are not preempted.
void* memory_alloc_page(uint64_t pages) {
  const task_preempt_scope scope;
  if (pages == 0) return nullptr;
  uint64_t first = find_run(search_from, pages);
  if (!first) first = find_run(1, pages);
  if (!first) {
    log_line("memory: no run of %u free pages", pages);
    return nullptr;
  }
  mark_run(first, first + pages, true);
  search_from = first + pages;
  void* address = reinterpret_cast<void*>(first * PAGE_BYTES);
  memset(address, 0, pages * PAGE_BYTES);
  return address;
}

uint64_t memory_release_page(void* address, uint64_t pages) {
  const task_preempt_scope scope;
  uint64_t first = reinterpret_cast<uint64_t>(address) / PAGE_BYTES;
  bool in_use = reinterpret_cast<uint64_t>(address) % PAGE_BYTES == 0 && first &&
                pages <= page_count && first <= page_count - pages;
  for (uint64_t page = first; in_use && page < first + pages; page++) in_use = page_used(page);
  if (!in_use || pages == 0) {
    log_line("memory: refused to release %u pages at 0x%x: not in use", pages, uint64_t(address));
    return 0;
  }
  mark_run(first, first + pages, false);
  return pages;
}

void* memory_map_device(uint64_t address, uint64_t bytes) {
  map_bytes(address, address + bytes, MAP_DEVICE);
  return reinterpret_cast<void*>(address);
}

void memory_map_framebuffer(uint64_t address, uint64_t bytes) {
  map_bytes(address, address + bytes, MAP_FRAMEBUFFER);
}

void memory_guard(void* page, bool guarded) {
  uint64_t address = reinterpret_cast<uint64_t>(page);
  table_below(directory_entry(address))[address >> 12 & 511] = guarded ? 0 : address | MAP_MEMORY;
  asm volatile("invlpg (%0)" : : "r"(address) : "memory");
}
