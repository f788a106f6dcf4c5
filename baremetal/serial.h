// The serial ports: COM1 carries every boot message, error and fault report; COM2 is the line of
// the QEMU driver in step mode (frame announcements out, iteration permits in).
#pragma once

#include <cstdint>

constexpr uint16_t SERIAL_COM1 = 0x3F8;
constexpr uint16_t SERIAL_COM2 = 0x2F8;
// What announces a frame on COM2 in step mode: a control byte that no console text holds, since
// UEFI firmware writes its console to every serial port before the kernel starts.
constexpr char SERIAL_STEP_FRAME = 0x1E;

void serial_init(uint16_t port);
void serial_put(uint16_t port, char c);
// A byte that arrived on `port`, or -1.
int serial_get(uint16_t port);

// One line on COM1 in a small printf: %s, %u (uint64_t), %x (uint64_t, hex) and %c; every
// numeric argument is passed as a 64-bit value.
void log_line(const char* format, ...);
