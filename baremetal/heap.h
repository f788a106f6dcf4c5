// Each task's heap, behind operator new and delete for the programs' strings and containers.
// Small blocks come from pages carved per size class, large ones take pages of their own; every
// page is on the task's region list and goes back whole when the task ends, so a program that
// faults or ends without unwinding loses nothing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t HEAP_CLASSES = 8;  // blocks of 16 << class bytes, header included

struct heap_region;

struct task_heap {
  void* free_blocks[HEAP_CLASSES];
  heap_region* regions;
};

void* heap_alloc(task_heap* heap, size_t bytes);
void heap_free(task_heap* heap, void* block);
// Returns every page of the heap; the heap is empty afterwards.
void heap_release_all(task_heap* heap);
