// Programs that exec starts by name ("debug", "console", demos). Each runs on a thread of its
// own as a new client task; the task ends when the entry function returns.
#pragma once

#include <cstdint>

using host_program_entry = void (*)();

// Adds or replaces the program `name`; the registry outlives kernel restarts.
void host_program_register(const char* name, host_program_entry entry);

// The kernel table's exec: starts the program, or does nothing for an unknown name.
uint64_t host_exec(const char* name, uint64_t name_length, uint64_t, uint64_t);
// Waits for every program thread started so far to finish.
void host_programs_join();
// Program threads not joined yet: the running ones, and those that finished since the last exec.
uint64_t host_programs_threads();
