// The programs the bare-metal kernel starts by name: "debug", "console" and "gradient", the same
// sources as on Linux, each run as a task of its own through this kernel's binding of the SDK.
#pragma once

#include <cstdint>

#include "kernel/kernel_interface.h"

using namespace tessera;

void programs_init(kernel_interface* table);
// The kernel table's exec: starts the program as a new task; an unknown name does nothing.
uint64_t program_exec(const char* name, uint64_t name_length, uint64_t, uint64_t);
// A test build's extra program ("fault" or "spin"), started once the first frame is composed;
// nothing in the regular build.
void programs_test_start();
// The test builds' runaway recursion ("overflow"), which the overflow build also runs on the
// system's own task.
void program_recurse_without_end();
