// The system above the subsystems: the entry point, start-up and the main loop, and the steps
// of an object's life that involve several subsystems. Start reading at system_entry in
// startup.cpp.
#pragma once

#include <cstdint>

#include "core/system.h"

namespace tessera {

struct kernel_interface;

// Start-up from a clean state: every global of the core takes its start value here.
void system_init();
// Ends a run that system_init started: removes the hooks from the kernel table, releases every
// object (client windows with their element lists and submenu windows, then the system's own)
// and returns every fixed store, so that no page stays in use. The kernel calls it on the
// system's own task between iterations, once no client is inside a hook any more; system_init
// may then start a new run. Clients' tasks are the kernel's to end.
void system_end();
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

}  // namespace tessera
