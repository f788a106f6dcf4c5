// The programs that come with Tessera, and their registration with the hosted kernel.
#pragma once

#include <cstdint>

// "debug": a window with every kind of interface element and live figures.
void debug_main();
// "console": a terminal with a few built-in commands.
void console_main();
// "gradient": a plain window without interface, painted by the program; escape ends it.
void gradient_main();
// "hello": the client guide's example program (examples/hello).
void hello_main();
// The gradient's pixel (x, y) at a phase (one step per 100 ms of kernel time).
uint32_t gradient_pixel(uint32_t x, uint32_t y, uint32_t phase);

// Registers every program above under its name, for the kernel's exec.
void apps_register();
