// The entry point, start-up and the main loop. Start reading at system_entry in system.cpp.
#pragma once

#include <cstdint>

struct object;
struct kernel_interface;

extern uint64_t own_task_id;
extern uint16_t screen_width;   // W, copied from the kernel at start-up
extern uint16_t screen_height;  // H
extern object* workbench;
extern object* overlay;
extern object* taskbar;
extern object* cursor;

// Start-up from a clean state: every global of the core takes its start value here.
void system_init();
// Ends a run that system_init started: removes the hooks from the kernel table, releases every
// object (client windows with their element lists and submenu windows, then the system's own)
// and returns every fixed store, so that no page stays in use. The kernel calls it on the
// system's own task between iterations, once no client is inside a hook any more; system_init
// may then start a new run. Clients' tasks are the kernel's to end.
void system_end();
[[noreturn]] void system_entry(kernel_interface* table);

// What the loop keeps between iterations: the pointer as the previous iteration read it.
extern uint16_t main_loop_pointer_x;
extern uint16_t main_loop_pointer_y;

// One main-loop iteration; main_loop repeats it forever. main_loop_reset reads the loop's start
// values from the kernel, once start-up is done.
void main_loop_reset();
void main_loop_iterate();
[[noreturn]] void main_loop();
