// The hosted kernel: our replacement kernel that runs the unchanged core as a Linux program.
// host_kernel_start lays out the kernel_interface table and brings up its pieces, each in a
// file of its own: pages (memory.h), files (storage.h), time (clock.h), pointer and keys
// (input.h), tasks, mailboxes and programs (tasks.h, programs.h). A front end starts the kernel,
// then runs the core on the table on its own thread: system_init, then main_loop_iterate as often
// as it likes (headless: as the script says; live: polling the front end after each iteration).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosted/clock.h"
#include "hosted/input.h"
#include "hosted/memory.h"
#include "hosted/programs.h"
#include "hosted/storage.h"
#include "hosted/tasks.h"
#include "kernel/kernel_interface.h"

struct host_kernel_config {
  uint16_t width = 1024;
  uint16_t height = 768;
  std::string assets_dir;      // empty: the built-in assets, generated at the screen size
  bool virtual_time = false;   // headless runs and tests: time moves only with the main loop
  uint32_t clock = 12 * 3600;  // the virtual wall clock, seconds since midnight
};

// Builds the table for config (stopping a kernel started before: tests start many) and makes
// the calling thread the system's own task. The core's `kernel` global is left to the caller.
tessera::kernel_interface* host_kernel_start(const host_kernel_config& config);
// Asks every client task to end, no new program starting from then on, and waits a bounded time
// (HOST_STOP_LIMIT_MS) for them. Then ends every client task and returns every page and view to
// the host, and answers an empty list. When programs did not end, it answers their names and
// tears nothing down: their threads may still use the kernel, so the process must end without
// waiting for them (a later stop tries again).
std::vector<std::string> host_kernel_stop();

tessera::kernel_interface* host_kernel_table();
// The framebuffer: width x height pixels, row after row.
uint32_t* host_framebuffer();
