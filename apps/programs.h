// The programs that come with Tessera, and their registration with the hosted kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// "debug": a window with every kind of interface element and live figures.
void debug_main();
// "console": a terminal with a few built-in commands; `run NAME` starts a program.
void console_main();
// "gradient": a window without header or controls, painted by the program; escape ends it.
void gradient_main();
// "hello": the client guide's example program (examples/hello).
void hello_main();
// The gradient's pixel (x, y) at a phase (one step per 100 ms of kernel time).
uint32_t gradient_pixel(uint32_t x, uint32_t y, uint32_t phase);

// A program of the list below: its name for exec and a line on what it is.
struct app_program {
  std::string_view name;
  std::string_view about;
  void (*run)();  // the entry as the hosted kernel starts it
};

// Every program that comes with Tessera, in the order the console's `programs` lists them.
extern const app_program APP_PROGRAMS[];
extern const size_t APP_PROGRAM_COUNT;

// Registers every program above under its name, for the kernel's exec.
void apps_register();
