// Programs that exec starts by name ("debug", "console", demos). Each runs on a thread of its
// own as a new client task; the task ends when the entry function returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using host_program_entry = void (*)();

// Adds or replaces the program `name`; the registry outlives kernel restarts.
void host_program_register(const char* name, host_program_entry entry);

// The kernel table's exec: starts the program, or does nothing (0) for an unknown name and once
// the kernel's stop has begun.
uint64_t host_exec(const char* name, uint64_t name_length, uint64_t, uint64_t);
// A kernel starts: exec starts programs.
void host_programs_start();
// The kernel's stop begins: exec starts nothing from now on, so that a program that starts
// another while it is asked to end cannot keep the stop going.
void host_programs_refuse();
// Joins every program thread whose task has finished; the names of the programs still running,
// whose threads are left as they are.
std::vector<std::string> host_programs_join();
// Program threads not joined yet: the running ones, and those that finished since the last exec.
uint64_t host_programs_threads();
