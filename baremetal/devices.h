// The devices the kernel drives: the screen (the boot loader's framebuffer or a Bochs display),
// the PS/2 keyboard and mouse, the PIT, the local APIC's timer, the time-stamp counter and the
// CMOS clock. Each has a file of its own.
#pragma once

#include <cstdint>

#include "baremetal/multiboot.h"
#include "kernel/kernel_interface.h"

using namespace tessera;

// display.cpp: takes the boot loader's framebuffer, or sets width x height x 32 on a Bochs display,
// maps it and fills the table's framebuffer fields; false, said on serial, when there is no screen
// or its pixels are not 32-bit XRGB.
bool display_init(kernel_interface* table, const boot_information& boot, uint16_t width,
                  uint16_t height);

// ps2.cpp: the 8042's keyboard (scan code set 1, translated) and mouse (relative packets, 1:1).
// The pointer starts at the screen's top-left corner and stays on the screen. The controller is
// optional: false (and a line on serial) when there is none; every wait on it is bounded, so
// finding that out takes well under 100 ms.
bool ps2_init();
void ps2_interrupt();

// time.cpp: microtime counts milliseconds from the time-stamp counter (calibrated on the PIT at
// boot, so reading it is exact at any moment); the local APIC's timer (or the PIT) interrupts
// every millisecond while a program runs and once at the next deadline otherwise. The CMOS clock
// gives time_rtc, and its update interrupt wakes the system at each second, unless `frozen_clock`
// (seconds since midnight, or -1) fixes the wall clock.
void time_init(kernel_interface* table, int32_t frozen_clock);
// Every timer and clock interrupt so far, for scripts/measure-idle.sh, which reads it from the
// guest's memory by its symbol.
extern "C" uint64_t time_interrupt_count;
void time_tick();                      // IRQ 0's vector: the APIC timer's or the PIT's
void time_second();                    // IRQ 8
uint64_t time_now();                   // brings microtime up to date and returns it
void time_busy();                      // a tick every millisecond from now on
void time_wake_at(uint64_t deadline);  // one interrupt at microtime `deadline` (or earlier)
uint32_t time_rtc();
