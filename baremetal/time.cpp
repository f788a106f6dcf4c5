// Time: microtime counts milliseconds from the time-stamp counter, calibrated against the PIT at
// boot. The scheduler's timer is the local APIC's (the PIT's where the CPU has none), calibrated
// against the time-stamp counter: it interrupts every millisecond while a program runs (the
// turns) and once, at the next deadline, when every task waits, so a still desktop takes a few
// interrupts a second. The CMOS real-time clock answers time_rtc and interrupts at each of its
// seconds, so the taskbar's clock turns without a tick, unless the command line froze the clock.
// Start reading at time_wake_at.
#include "baremetal/devices.h"
#include "baremetal/machine.h"
#include "baremetal/memory.h"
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
constexpr uint32_t CALIBRATE_RUNS = 3;
constexpr uint64_t CALIBRATE_POLLS = 100000000;    // a PIT that never ends its count: give up
constexpr uint64_t TSC_FALLBACK_PER_MS = 1000000;  // 1 GHz, when the PIT did not answer

constexpr uint16_t CMOS_INDEX = 0x70, CMOS_DATA = 0x71;
constexpr uint8_t CMOS_SECONDS = 0x00, CMOS_MINUTES = 0x02, CMOS_HOURS = 0x04, CMOS_STATUS_A = 0x0A,
                  CMOS_STATUS_B = 0x0B, CMOS_STATUS_C = 0x0C;
constexpr uint8_t CMOS_UPDATING = 0x80, CMOS_BINARY = 0x04, CMOS_24_HOURS = 0x02, CMOS_PM = 0x80,
                  CMOS_UPDATE_INTERRUPT = 0x10;
constexpr uint64_t CMOS_UPDATE_WAIT_MS = 10;  // an update takes 2 ms at most

// The local APIC timer: one count per 16 bus clocks, on the PIT's vector (the PIT is silenced).
// The spurious vector's low four bits must be set on older CPUs: the second PIC's spurious one.
constexpr uint32_t MSR_APIC_BASE = 0x1B, CPUID_APIC = 1u << 9;
constexpr uint64_t APIC_BASE_ENABLE = 1u << 11, APIC_BASE_ADDRESS = 0xFFFFFF000ull;
constexpr uint32_t APIC_EOI = 0xB0, APIC_SPURIOUS = 0xF0, APIC_LVT_TIMER = 0x320,
                   APIC_LVT_LINT0 = 0x350, APIC_LVT_LINT1 = 0x360, APIC_INITIAL = 0x380,
                   APIC_CURRENT = 0x390, APIC_DIVIDE = 0x3E0;
constexpr uint32_t APIC_SOFTWARE_ENABLE = 0x100, APIC_SPURIOUS_VECTOR = 47, APIC_TIMER_VECTOR = 32,
                   APIC_TIMER_PERIODIC = 1u << 17, APIC_EXTINT = 0x700, APIC_NMI = 0x400,
                   APIC_DIVIDE_16 = 0x3;
constexpr uint32_t APIC_COUNT_MAX = 0xFFFFFFFF;

kernel_interface* table;
int32_t frozen = -1;
volatile uint32_t* apic;  // its registers, or null: the PIT keeps the time
uint64_t apic_per_ms;
uint64_t tsc_start, tsc_per_ms = TSC_FALLBACK_PER_MS;
bool periodic;  // channel 0 ticks every millisecond; otherwise one count is under way

// The TSC ticks while the PIT's channel 2 counts CALIBRATE_MS down, with the speaker off; 0 when
// the PIT never ends its count. The first reading comes before the count starts and the last
// after it ended, so a pause of the CPU (a busy emulator's host) can only lengthen a measure:
// the shortest of CALIBRATE_RUNS is kept.
uint64_t tsc_measure() {
  port_out8(PIT_MODE, PIT_MODE_CALIBRATE);
  uint16_t count = uint16_t(CALIBRATE_MS * PIT_COUNTS_PER_MS);
  port_out8(PIT_CHANNEL_2, uint8_t(count));
  uint64_t start = tsc_read();
  port_out8(PIT_CHANNEL_2, uint8_t(count >> 8));  // the count starts with its high byte
  for (uint64_t polls = 0; !(port_in8(PIT_GATE) & PIT_CHANNEL_2_OUT); polls++) {
    if (polls == CALIBRATE_POLLS) return 0;
  }
  return tsc_read() - start;
}

void tsc_calibrate() {
  uint8_t gate = port_in8(PIT_GATE);
  port_out8(PIT_GATE, uint8_t((gate & ~PIT_SPEAKER) | PIT_GATE_ON));
  uint64_t shortest = UINT64_MAX;
  for (uint32_t run = 0; run < CALIBRATE_RUNS; run++) {
    uint64_t ticks = tsc_measure();
    if (ticks < shortest) shortest = ticks;
  }
  port_out8(PIT_GATE, gate);
  if (shortest >= CALIBRATE_MS && shortest != UINT64_MAX) {
    tsc_per_ms = shortest / CALIBRATE_MS;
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

void apic_write(uint32_t offset, uint32_t value) {
  apic[offset / 4] = value;
}

// The PIC's interrupts keep coming through LINT0 (virtual wire); the timer counts down from its
// largest count for CALIBRATE_MS of the time-stamp counter, its end read once those have passed:
// a pause can only add counts, so the fewest of CALIBRATE_RUNS are kept.
void apic_start() {
  if (!(cpuid(1).edx & CPUID_APIC)) {
    log_line("time: no local APIC; the PIT keeps the time");
    return;
  }
  uint64_t base = msr_read(MSR_APIC_BASE);
  msr_write(MSR_APIC_BASE, base | APIC_BASE_ENABLE);
  apic = static_cast<volatile uint32_t*>(
      memory_map_device(base & APIC_BASE_ADDRESS, MEMORY_PAGE_BYTES));
  apic_write(APIC_SPURIOUS, APIC_SOFTWARE_ENABLE | APIC_SPURIOUS_VECTOR);
  apic_write(APIC_LVT_LINT0, APIC_EXTINT);
  apic_write(APIC_LVT_LINT1, APIC_NMI);
  apic_write(APIC_DIVIDE, APIC_DIVIDE_16);
  apic_write(APIC_LVT_TIMER, APIC_TIMER_VECTOR);
  uint64_t fewest = UINT64_MAX;
  for (uint32_t run = 0; run < CALIBRATE_RUNS; run++) {
    apic_write(APIC_INITIAL, APIC_COUNT_MAX);
    uint64_t end = tsc_read() + CALIBRATE_MS * tsc_per_ms;
    while (tsc_read() < end) {
    }
    uint64_t counted = APIC_COUNT_MAX - apic[APIC_CURRENT / 4];
    if (counted < fewest) fewest = counted;
  }
  apic_per_ms = fewest / CALIBRATE_MS;
  apic_write(APIC_INITIAL, 0);
  if (apic_per_ms == 0) apic = nullptr;  // a timer that does not count: the PIT does the work
  log_line("time: the %s keeps the time (%u counts a millisecond)",
           apic ? "local APIC timer" : "PIT", apic ? apic_per_ms : PIT_COUNTS_PER_MS);
  if (apic) pit_write(PIT_MODE_ONE_SHOT, 1);  // one last tick from the PIT, then none
}

uint8_t from_bcd(uint8_t value, bool binary) {
  return binary ? value : uint8_t((value >> 4) * 10 + (value & 0x0F));
}

}  // namespace

uint64_t time_interrupt_count;

void time_init(kernel_interface* kernel_table, int32_t frozen_clock) {
  table = kernel_table;
  frozen = frozen_clock;
  tsc_calibrate();
  tsc_start = tsc_read();
  apic_start();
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
  if (apic) apic_write(APIC_EOI, 0);
  time_interrupt_count++;
  time_now();
}

void time_second() {
  time_interrupt_count++;
  cmos_read(CMOS_STATUS_C);
  task_wake_system();
}

void time_busy() {
  if (periodic) return;
  if (apic) {
    apic_write(APIC_LVT_TIMER, APIC_TIMER_VECTOR | APIC_TIMER_PERIODIC);
    apic_write(APIC_INITIAL, uint32_t(apic_per_ms));
  } else {
    pit_write(PIT_MODE_PERIODIC, uint16_t(PIT_COUNTS_PER_MS));
  }
  periodic = true;
}

// One interrupt at the deadline, or at the timer's longest count before it (54 ms on the PIT,
// minutes on the APIC); the caller's loop then looks again and programs the rest.
void time_wake_at(uint64_t deadline) {
  uint64_t now = time_now();
  uint64_t wait = deadline > now ? deadline - now : 1;
  if (apic) {
    uint64_t count = wait > APIC_COUNT_MAX / apic_per_ms ? APIC_COUNT_MAX : wait * apic_per_ms;
    apic_write(APIC_LVT_TIMER, APIC_TIMER_VECTOR);
    apic_write(APIC_INITIAL, uint32_t(count));
  } else {
    pit_write(PIT_MODE_ONE_SHOT,
              uint16_t((wait < PIT_LONGEST_MS ? wait : PIT_LONGEST_MS) * PIT_COUNTS_PER_MS));
  }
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
