// The kernel the frame benchmarks run the core on, in the benchmark's own process: pages from the
// C heap, a framebuffer in memory, files from a map, and a microtime that moves only when the
// core sleeps, so no benchmark ever waits. Start each run with bench_kernel_start.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessera.h"

struct bench_kernel {
  kernel_interface table;
  uint64_t hook_table_entries[8];
  storage_record storage[2];
  uint8_t task_record[128];
  std::vector<uint32_t> framebuffer;
  std::map<std::string, std::vector<uint8_t>> files;  // content only; the header is added on load
  std::vector<std::vector<uint8_t>> loaded;           // what loads handed out (kept alive)
  std::map<void*, uint64_t> allocations;              // address -> pages
};

// Frees everything the previous run allocated, then sets up a kernel for a screen of
// width x height and points the core's `kernel` at its table. The calling thread is task 1.
bench_kernel& bench_kernel_start(uint16_t width, uint16_t height);
