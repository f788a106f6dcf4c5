// The per-task heap (see heap.h). A block is preceded by a 16-byte header with its class; a
// region (one page for small blocks, or the pages of one large block) starts with a 32-byte
// header that links it into the task's list.
#include "baremetal/heap.h"

#include "baremetal/memory.h"

namespace {

constexpr uint64_t PAGE_BYTES = 4096;
constexpr uint64_t HEAP_LARGE = HEAP_CLASSES;  // the class of a block with a region of its own

struct block_header {
  uint64_t size_class;
  uint64_t reserved;
};

}  // namespace

struct heap_region {
  heap_region* next;
  heap_region* previous;
  uint64_t pages;
  uint64_t reserved;
};

namespace {

heap_region* region_add(task_heap* heap, uint64_t pages) {
  auto* region = static_cast<heap_region*>(memory_alloc_page(pages));
  if (!region) return nullptr;
  *region = heap_region{heap->regions, nullptr, pages, 0};
  if (heap->regions) heap->regions->previous = region;
  heap->regions = region;
  return region;
}

void region_remove(task_heap* heap, heap_region* region) {
  if (region->previous) region->previous->next = region->next;
  if (region->next) region->next->previous = region->previous;
  if (heap->regions == region) heap->regions = region->next;
  memory_release_page(region, region->pages);
}

// Carves a fresh page into blocks of one class and puts them on that class's free list.
bool class_refill(task_heap* heap, uint32_t size_class) {
  heap_region* region = region_add(heap, 1);
  if (!region) return false;
  uint64_t size = 16ull << size_class;
  auto* page = reinterpret_cast<uint8_t*>(region);
  for (uint64_t offset = sizeof(heap_region); offset + size <= PAGE_BYTES; offset += size) {
    *reinterpret_cast<void**>(page + offset) = heap->free_blocks[size_class];
    heap->free_blocks[size_class] = page + offset;
  }
  return true;
}

void* block_open(void* block, uint64_t size_class) {
  auto* header = static_cast<block_header*>(block);
  header->size_class = size_class;
  return header + 1;
}

}  // namespace

void* heap_alloc(task_heap* heap, size_t bytes) {
  uint32_t size_class = 0;
  while (size_class < HEAP_CLASSES && (16ull << size_class) - sizeof(block_header) < bytes) {
    size_class++;
  }
  if (size_class == HEAP_CLASSES) {
    uint64_t total = sizeof(heap_region) + sizeof(block_header) + bytes;
    heap_region* region = region_add(heap, (total + PAGE_BYTES - 1) / PAGE_BYTES);
    return region ? block_open(region + 1, HEAP_LARGE) : nullptr;
  }
  if (!heap->free_blocks[size_class] && !class_refill(heap, size_class)) return nullptr;
  void* block = heap->free_blocks[size_class];
  heap->free_blocks[size_class] = *static_cast<void**>(block);
  return block_open(block, size_class);
}

void heap_free(task_heap* heap, void* pointer) {
  if (!pointer) return;
  auto* header = static_cast<block_header*>(pointer) - 1;
  if (header->size_class == HEAP_LARGE) {
    region_remove(heap, reinterpret_cast<heap_region*>(header) - 1);
    return;
  }
  *reinterpret_cast<void**>(header) = heap->free_blocks[header->size_class];
  heap->free_blocks[header->size_class] = header;
}

void heap_release_all(task_heap* heap) {
  while (heap->regions) region_remove(heap, heap->regions);
  *heap = task_heap{};
}
