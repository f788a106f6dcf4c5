// The system above the subsystems: the entry point, start-up and the main loop, and the steps
// of an object's life that involve several subsystems. Start reading at system_entry in
// startup.cpp.
#pragma once

#include <cstdint>

#include "core/system.h"

struct kernel_interface;

// Start-up from a clean state: every global of the core takes its start value here.
void system_init();
[[noreturn]] void system_entry(kernel_interface* table);

// One main-loop iteration; main_loop repeats it forever. main_loop_reset reads the loop's start
// values from the kernel, once start-up is done.
void main_loop_reset();
void main_loop_iterate();
[[noreturn]] void main_loop();

// Frees an object: out of the list, its pixels and element list back to the kernel, the taskbar
// asked to refresh. Only flag processing on the main loop gets here.
void object_release(object* o);
// Once per main-loop iteration: flags become zones, released objects are hidden, then freed.
void object_process_flags();
