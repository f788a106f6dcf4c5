// The programs that come with Tessera: their entries (host/apps.cpp registers them).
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

// A program that comes with Tessera: its name for exec, a line on what it is, and its entry.
struct app_program {
  std::string_view name;
  std::string_view about;
  void (*entry)();
};

// Every program that comes with Tessera, in the order the console's `programs` lists them; the
// tessera program registers each under its name (host/apps.cpp).
inline constexpr app_program APP_PROGRAMS[] = {
    {"debug", "every kind of element, live figures", debug_main},
    {"console", "this terminal", console_main},
    {"gradient", "a window painted by its program", gradient_main},
    {"hello", "the client guide's example program", hello_main},
};
inline constexpr size_t APP_PROGRAM_COUNT = sizeof APP_PROGRAMS / sizeof APP_PROGRAMS[0];
