// The 16550 UARTs at 115200 baud, polled: output waits for the transmit register (QEMU's is
// always ready), input is read when the driver's permits are looked for.
#include "baremetal/serial.h"

#include <cstdarg>

#include "baremetal/machine.h"
#include "baremetal/preempt.h"

namespace {

constexpr uint16_t SERIAL_DATA = 0, SERIAL_INTERRUPTS = 1, SERIAL_FIFO = 2, SERIAL_LINE = 3,
                   SERIAL_MODEM = 4, SERIAL_STATUS = 5;
constexpr uint8_t SERIAL_STATUS_RECEIVED = 0x01, SERIAL_STATUS_EMPTY = 0x20;

void put_number(uint64_t value, unsigned base) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value);
  while (count) serial_put(SERIAL_COM1, digits[--count]);
}

void put_text(const char* text) {
  for (; *text; text++) serial_put(SERIAL_COM1, *text);
}

}  // namespace

void serial_init(uint16_t port) {
  port_out8(port + SERIAL_INTERRUPTS, 0);
  port_out8(port + SERIAL_LINE, 0x80);  // divisor latch
  port_out8(port + SERIAL_DATA, 1);     // 115200 baud
  port_out8(port + SERIAL_INTERRUPTS, 0);
  port_out8(port + SERIAL_LINE, 0x03);  // 8 bits, no parity, one stop bit
  port_out8(port + SERIAL_FIFO, 0xC7);
  port_out8(port + SERIAL_MODEM, 0x03);
}

void serial_put(uint16_t port, char c) {
  while (!(port_in8(port + SERIAL_STATUS) & SERIAL_STATUS_EMPTY)) {
  }
  port_out8(port + SERIAL_DATA, uint8_t(c));
}

int serial_get(uint16_t port) {
  if (!(port_in8(port + SERIAL_STATUS) & SERIAL_STATUS_RECEIVED)) return -1;
  return port_in8(port + SERIAL_DATA);
}

// Not preempted, so lines of two tasks never mix.
void log_line(const char* format, ...) {
  const task_preempt_scope scope;
  va_list arguments;
  va_start(arguments, format);
  put_text("tessera: ");
  for (const char* f = format; *f; f++) {
    if (*f != '%' || !f[1]) {
      serial_put(SERIAL_COM1, *f);
      continue;
    }
    switch (*++f) {
      case 's':
        put_text(va_arg(arguments, const char*));
        break;
      case 'u':
        put_number(va_arg(arguments, uint64_t), 10);
        break;
      case 'x':
        put_number(va_arg(arguments, uint64_t), 16);
        break;
      case 'c':
        serial_put(SERIAL_COM1, char(va_arg(arguments, int)));
        break;
      default:
        serial_put(SERIAL_COM1, *f);
    }
  }
  serial_put(SERIAL_COM1, '\n');
  va_end(arguments);
}
