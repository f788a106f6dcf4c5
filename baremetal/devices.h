// The devices of QEMU's standard PC that the kernel drives: the standard VGA's linear framebuffer,
// the PS/2 keyboard and mouse, the PIT and the CMOS clock. Each has a file of its own.
#pragma once

#include <cstdint>

#include "kernel/kernel_interface.h"

// vga.cpp: finds the card on PCI (1234:1111), sets width x height x 32 through its registers and
// fills the table's framebuffer fields; false when there is no such card.
bool vga_init(tessera::kernel_interface* table, uint16_t width, uint16_t height);

// ps2.cpp: the 8042's keyboard (scan code set 1, translated) and mouse (relative packets, 1:1).
// The pointer starts at the screen's top-left corner and stays on the screen.
void ps2_init(tessera::kernel_interface* table);
void ps2_interrupt();
uint16_t ps2_key_read();

// time.cpp: the PIT at 1000 Hz counts milliseconds in microtime; the CMOS clock gives time_rtc
// unless `frozen_clock` (seconds since midnight, or -1) fixes the wall clock.
void time_init(tessera::kernel_interface* table, int32_t frozen_clock);
void time_tick();
uint32_t time_rtc();
