// The few x86 instructions the kernel needs that C++ cannot express: port I/O, model-specific
// registers, CPUID, the time-stamp counter and the interrupt flag. Every device file includes this.
#pragma once

#include <cstdint>

inline void port_out8(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
inline void port_out16(uint16_t port, uint16_t value) {
  asm volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}
inline void port_out32(uint16_t port, uint32_t value) {
  asm volatile("outl %0, %1" : : "a"(value), "Nd"(port));
}
inline uint8_t port_in8(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
inline uint16_t port_in16(uint16_t port) {
  uint16_t value;
  asm volatile("inw %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
inline uint32_t port_in32(uint16_t port) {
  uint32_t value;
  asm volatile("inl %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline uint64_t tsc_read() {
  uint32_t low, high;
  asm volatile("rdtsc" : "=a"(low), "=d"(high));
  return uint64_t(high) << 32 | low;
}

inline uint64_t msr_read(uint32_t msr) {
  uint32_t low, high;
  asm volatile("rdmsr" : "=a"(low), "=d"(high) : "c"(msr));
  return uint64_t(high) << 32 | low;
}
inline void msr_write(uint32_t msr, uint64_t value) {
  asm volatile("wrmsr" : : "c"(msr), "a"(uint32_t(value)), "d"(uint32_t(value >> 32)));
}

struct cpuid_result {
  uint32_t eax, ebx, ecx, edx;
};
inline cpuid_result cpuid(uint32_t leaf, uint32_t subleaf = 0) {
  cpuid_result r;
  asm volatile("cpuid"
               : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx)
               : "a"(leaf), "c"(subleaf));
  return r;
}

inline void interrupts_enable() {
  asm volatile("sti" ::: "memory");
}
inline void interrupts_disable() {
  asm volatile("cli" ::: "memory");
}
// Enables interrupts and waits for the next one; `sti` takes effect after `hlt` has started, so
// an interrupt that became pending while they were off still wakes the CPU.
inline void interrupts_enable_and_wait() {
  asm volatile("sti; hlt" ::: "memory");
}
inline bool interrupts_enabled() {
  uint64_t flags;
  asm volatile("pushfq; pop %0" : "=r"(flags));
  return flags & 0x200;
}
// Interrupts off for a scope, then back as they were: on one CPU this is what keeps the
// scheduler's data, the mailboxes and the timer's registers whole.
struct interrupts_off {
  bool were_on = interrupts_enabled();
  interrupts_off() { interrupts_disable(); }
  ~interrupts_off() {
    if (were_on) interrupts_enable();
  }
  interrupts_off(const interrupts_off&) = delete;
  interrupts_off& operator=(const interrupts_off&) = delete;
};
[[noreturn]] inline void cpu_halt_forever() {
  for (;;) asm volatile("cli; hlt");
}
