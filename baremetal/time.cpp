// Time: microtime counts milliseconds from the time-stamp counter, calibrated against the PIT at
// boot. The PIT's channel 0 interrupts every millisecond while a task runs (the scheduler's
// turns) and once, at the next deadline, when every task waits: a still desktop takes a few
// interrupts a second. The CMOS real-time clock answers time_rtc and interrupts at each of its
// seconds, so the taskbar's clock turns without a tick, unless the command line froze the clock.
// Start reading at time_wake_at.
#include "baremetal/devices.h"
#include "baremetal/machine.h"
#include "baremetal/serial.h"
#include "baremetal/tasks.h"

namespace {

constexpr uint16_t PIT_CHANNEL_0 = 0x40, PIT_CHANNEL_2 = 0x42, PIT_MODE = 0x43, PIT_GATE = 0x61;
constexpr uint8_t PIT_MODE_PERIODIC = 0x34;   // channel 0, low then high byte, rate generator
constexpr uint8_t PIT_MODE_ONE_SHOT = 0x30;   // channel 0, low then high byte, interrupt at zero
constexpr uint8_t PIT_MODE_CALIBRATE = 0xB0;  // channel 2, low then high byte, one count down
constexpr uint8_t PIT_GATE_ON = 0x01, PIT_SPEAKER = 0x02, PIT_CHANNEL_2_OUT = 0x20;
constexpr uint32_t PIT_HZ = 1193182;
constexpr uint32_t PIT_COUNTS_PER_MS = PIT_HZ / 1000;
constexpr uint64_t PIT_LONGEST_MS = 0xFFFF / PIT_COUNTS_PER_MS;  // 54 ms: the 16-bit counter
constexpr uint64_t CALIBRATE_MS = 10;
constexpr uint64_t CALIBRATE_POLLS = 100000000;    // a PIT that never ends its count: give up
constexpr uint64_t TSC_FALLBACK_PER_MS = 1000000;  // 1 GHz, when the PIT did not answer

constexpr uint16_t CMOS_INDEX = 0x70, CMOS_DATA = 0x71;
constexpr uint8_t CMOS_SECONDS = 0x00, CMOS_MINUTES = 0x02, CMOS_HOURS = 0x04, CMOS_STATUS_A = 0x0A,
                  CMOS_STATUS_B = 0x0B, CMOS_STATUS_C = 0x0C;
constexpr uint8_t CMOS_UPDATING = 0x80, CMOS_BINARY = 0x04, CMOS_24_HOURS = 0x02, CMOS_PM = 0x80,
                  CMOS_UPDATE_INTERRUPT = 0x10;
constexpr uint64_t CMOS_UPDATE_WAIT_MS = 10;  // an update takes 2 ms at most

kernel_interface* table;
int32_t frozen = -1;
uint64_t tsc_start, tsc_per_ms = TSC_FALLBACK_PER_MS;
bool periodic;  // channel 0 ticks every millisecond; otherwise one count is under way

// The TSC ticks while the PIT's channel 2 counts CALIBRATE_MS down, with the speaker off.
void tsc_calibrate() {
  uint8_t gate = port_in8(PIT_GATE);
  port_out8(PIT_GATE, uint8_t((gate & ~PIT_SPEAKER) | PIT_GATE_ON));
  port_out8(PIT_MODE, PIT_MODE_CALIBRATE);
  uint16_t count = uint16_t(CALIBRATE_MS * PIT_COUNTS_PER_MS);
  port_out8(PIT_CHANNEL_2, uint8_t(count));
  port_out8(PIT_CHANNEL_2, uint8_t(count >> 8));
  uint64_t start = tsc_read();
  uint64_t polls = 0;
  while (!(port_in8(PIT_GATE) & PIT_CHANNEL_2_OUT) && ++polls < CALIBRATE_POLLS) {
  }
  uint64_t ticks = tsc_read() - start;
  port_out8(PIT_GATE, gate);
  if (polls < CALIBRATE_POLLS && ticks >= CALIBRATE_MS) {
    tsc_per_ms = ticks / CALIBRATE_MS;
  } else {
    log_line("time: the PIT did not count; microtime assumes a 1 GHz time-stamp counter");
  }
  log_line("time: the time-stamp counter runs at %u kHz", tsc_per_ms);
}

void pit_write(uint8_t mode, uint16_t count) {
  port_out8(PIT_MODE, mode);
  port_out8(PIT_CHANNEL_0, uint8_t(count));
  port_out8(PIT_CHANNEL_0, uint8_t(count >> 8));
}

// The index and the data port are one pair: the second's interrupt must not come between them.
uint8_t cmos_read(uint8_t index) {
  interrupts_off off;
  port_out8(CMOS_INDEX, index);
  return port_in8(CMOS_DATA);
}
void cmos_write(uint8_t index, uint8_t value) {
  interrupts_off off;
  port_out8(CMOS_INDEX, index);
  port_out8(CMOS_DATA, value);
}

uint8_t from_bcd(uint8_t value, bool binary) {
  return binary ? value : uint8_t((value >> 4) * 10 + (value & 0x0F));
}

}  // namespace

void time_init(kernel_interface* kernel_table, int32_t frozen_clock) {
  table = kernel_table;
  frozen = frozen_clock;
  tsc_calibrate();
  tsc_start = tsc_read();
  time_busy();
  if (frozen < 0) {
    cmos_write(CMOS_STATUS_B, cmos_read(CMOS_STATUS_B) | CMOS_UPDATE_INTERRUPT);
    cmos_read(CMOS_STATUS_C);  // clears what was pending, or no interrupt comes
  }
}

// Interrupts off: a tick between the reading and the store would let microtime step back.
uint64_t time_now() {
  interrupts_off off;
  uint64_t now = (tsc_read() - tsc_start) / tsc_per_ms;
  if (now > table->microtime) __atomic_store_n(&table->microtime, now, __ATOMIC_RELAXED);
  return table->microtime;
}

void time_tick() {
  time_now();
}

void time_second() {
  cmos_read(CMOS_STATUS_C);
  task_wake_system();
}

void time_busy() {
  if (periodic) return;
  pit_write(PIT_MODE_PERIODIC, uint16_t(PIT_COUNTS_PER_MS));
  periodic = true;
}

// One interrupt at the deadline, or at the PIT's longest count before it; the caller's loop
// then looks again and programs the rest.
void time_wake_at(uint64_t deadline) {
  uint64_t now = time_now();
  uint64_t wait = deadline > now ? deadline - now : 1;
  if (wait > PIT_LONGEST_MS) wait = PIT_LONGEST_MS;
  pit_write(PIT_MODE_ONE_SHOT, uint16_t(wait * PIT_COUNTS_PER_MS));
  periodic = false;
}

// The clock is read between two updates; 12-hour clocks keep the PM flag in the hours' top bit.
uint32_t time_rtc() {
  if (frozen >= 0) {
    uint32_t s = uint32_t(frozen);
    return (s / 3600) << 16 | (s / 60 % 60) << 8 | s % 60;
  }
  uint64_t give_up = time_now() + CMOS_UPDATE_WAIT_MS;
  while ((cmos_read(CMOS_STATUS_A) & CMOS_UPDATING) && time_now() < give_up) {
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
