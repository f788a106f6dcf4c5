// Time: the PIT's channel 0 interrupts 1000 times a second and each tick adds one millisecond to
// microtime; the CMOS real-time clock answers time_rtc, unless the command line froze the clock.
#include "baremetal/devices.h"
#include "baremetal/machine.h"

using namespace tessera;

namespace {

constexpr uint16_t PIT_CHANNEL_0 = 0x40, PIT_MODE = 0x43;
constexpr uint32_t PIT_HZ = 1193182;
constexpr uint32_t TICKS_PER_SECOND = 1000;  // microtime counts milliseconds
constexpr uint16_t CMOS_INDEX = 0x70, CMOS_DATA = 0x71;
constexpr uint8_t CMOS_SECONDS = 0x00, CMOS_MINUTES = 0x02, CMOS_HOURS = 0x04, CMOS_STATUS_A = 0x0A,
                  CMOS_STATUS_B = 0x0B;
constexpr uint8_t CMOS_UPDATING = 0x80, CMOS_BINARY = 0x04, CMOS_24_HOURS = 0x02, CMOS_PM = 0x80;

kernel_interface* table;
int32_t frozen = -1;

uint8_t cmos_read(uint8_t index) {
  port_out8(CMOS_INDEX, index);
  return port_in8(CMOS_DATA);
}

uint8_t from_bcd(uint8_t value, bool binary) {
  return binary ? value : uint8_t((value >> 4) * 10 + (value & 0x0F));
}

}  // namespace

void time_init(kernel_interface* kernel_table, int32_t frozen_clock) {
  table = kernel_table;
  frozen = frozen_clock;
  uint16_t divisor = uint16_t(PIT_HZ / TICKS_PER_SECOND);
  port_out8(PIT_MODE, 0x34);  // channel 0, low then high byte, rate generator
  port_out8(PIT_CHANNEL_0, uint8_t(divisor));
  port_out8(PIT_CHANNEL_0, uint8_t(divisor >> 8));
}

void time_tick() {
  __atomic_store_n(&table->microtime, table->microtime + 1, __ATOMIC_RELAXED);
}

// The clock is read between two updates; 12-hour clocks keep the PM flag in the hours' top bit.
uint32_t time_rtc() {
  if (frozen >= 0) {
    uint32_t s = uint32_t(frozen);
    return (s / 3600) << 16 | (s / 60 % 60) << 8 | s % 60;
  }
  while (cmos_read(CMOS_STATUS_A) & CMOS_UPDATING) {
  }
  uint8_t status = cmos_read(CMOS_STATUS_B);
  bool binary = status & CMOS_BINARY;
  uint8_t raw_hours = cmos_read(CMOS_HOURS);
  uint32_t hours = from_bcd(raw_hours & ~CMOS_PM, binary);
  if (!(status & CMOS_24_HOURS)) hours = hours % 12 + (raw_hours & CMOS_PM ? 12 : 0);
  uint32_t minutes = from_bcd(cmos_read(CMOS_MINUTES), binary);
  uint32_t seconds = from_bcd(cmos_read(CMOS_SECONDS), binary);
  return hours << 16 | minutes << 8 | seconds;
}
