// An in-process kernel for unit and scenario tests, the frame benchmarks and the interface fuzz
// target: pages with accounting (from the C heap unless its user brings its own), a framebuffer in
// memory, files from a map, manual time, and logs of everything the core asks of it (exec,
// messages, task_close, memory_share). Start each test with test_kernel_start.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tessera.h"

using namespace tessera;

struct test_kernel_message {
  uint64_t task_id;
  uint8_t bytes[64];
};

struct test_kernel_share {
  uint64_t space;
  void* address;
  uint64_t pages;
};

// Where a kernel's pages come from and go back to, zero-filled and page-aligned.
struct test_page_source {
  void* (*take)(uint64_t bytes);
  void (*give)(void* address, uint64_t bytes);
};

struct test_kernel {
  kernel_interface table;
  uint64_t hook_table_entries[8];
  storage_record storage[2];
  std::vector<uint32_t> framebuffer;
  std::map<std::string, std::vector<uint8_t>> files;  // content only; the header is added on load
  std::vector<std::vector<uint8_t>> loaded;           // what loads handed out (kept alive)
  std::vector<std::string> exec_calls;
  std::vector<test_kernel_message> messages;
  std::vector<uint64_t> closed_tasks;
  std::vector<test_kernel_share> shares;
  std::deque<uint16_t> keys;
  uint32_t rtc = 0;
  uint64_t pages_in_use = 0;
  uint64_t page_limit = UINT64_MAX;  // allocations that would pass it fail (return null)
  // Called with the page count at the start of every memory_alloc_page, on the caller's thread:
  // a test's way in between two steps of the core (a client changing its memory, say).
  std::function<void(uint64_t pages)> before_alloc;
  uint64_t sleeps = 0;
  std::map<void*, uint64_t> allocations;  // address -> pages
  test_page_source pages;                 // the C heap; set it before the first allocation
};

// Resets the kernel for a screen of width x height and points the core's `kernel` at its table.
// The calling thread becomes task 1, the system's own.
test_kernel& test_kernel_start(uint16_t width, uint16_t height);
test_kernel& test_kernel_current();
// Gives every page back to its source and leaves no kernel current (test_kernel_start does this
// for the kernel before it).
void test_kernel_stop();

// How a misuse of the kernel (releasing pages it never gave, say) is reported; each user of the
// kernel defines it: the tests through GoogleTest, the fuzz target by aborting.
void test_kernel_misuse(const char* what);

// The calling thread acts as task `id`; `record_flags` is byte 82 of its task record.
void test_kernel_set_task(uint64_t id, uint8_t record_flags = 0);

// An uncompressed 32-bit TGA (type 2, top row first) of the given pixels.
std::vector<uint8_t> test_tga(uint16_t width, uint16_t height, const std::vector<uint32_t>& pixels);

// Puts a wallpaper of width x height (pixel (x, y) = 0xFF000000 | y << 8 | x, low bytes) and a
// cursor of cursor_width x cursor_height into the kernel's files, as start-up loads them.
void test_kernel_add_default_files(uint16_t width, uint16_t height, uint16_t cursor_width = 12,
                                   uint16_t cursor_height = 20);
uint32_t test_wallpaper_pixel(uint16_t x, uint16_t y);
uint32_t test_cursor_pixel(uint16_t x, uint16_t y);
