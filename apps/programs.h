// The programs that come with Tessera, and their registration with the hosted kernel.
#pragma once

// "debug": a window with every kind of interface element and live figures.
void debug_main();
// "console": a terminal with a few built-in commands.
void console_main();

// Registers every program above under its name, for the kernel's exec.
void apps_register();
