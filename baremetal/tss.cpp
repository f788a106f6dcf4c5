// The GDT, the TSS and the interrupt stacks (see tss.h). Each IST stack serves one vector, so a
// page fault inside the double fault's report, or the reverse, does not overwrite the other.
#include "baremetal/tss.h"

namespace {

constexpr uint64_t TSS_STACK_BYTES = 32768;  // the fault report, and a task's ending from it
constexpr uint16_t GDT_TSS = 0x18;

struct [[gnu::packed]] task_state {
  uint32_t reserved0;
  uint64_t privilege_stacks[3];
  uint64_t reserved1;
  uint64_t interrupt_stacks[7];  // IST1 to IST7
  uint64_t reserved2;
  uint16_t reserved3;
  uint16_t io_map;  // past the segment's end: no I/O permission map
};
static_assert(sizeof(task_state) == 104);

struct [[gnu::packed]] gdt_pointer {
  uint16_t limit;
  uint64_t base;
};

// Which vector runs on which IST stack.
struct ist_slot {
  uint8_t vector, slot;
};
constexpr ist_slot TSS_SLOTS[] = {
    {2, 1} /* NMI */, {8, 2} /* double fault */, {14, 3} /* page fault */};
constexpr uint32_t TSS_SLOT_COUNT = sizeof TSS_SLOTS / sizeof TSS_SLOTS[0];

alignas(16) uint8_t ist_stacks[TSS_SLOT_COUNT][TSS_STACK_BYTES];
task_state tss;
uint64_t gdt[5] = {0, 0x00AF9A000000FFFF, 0x00CF92000000FFFF, 0, 0};  // null, code, data, TSS

// A 64-bit available TSS descriptor: two GDT slots.
void tss_descriptor(uint64_t* slots, uint64_t base, uint32_t limit) {
  slots[0] = (limit & 0xFFFF) | (base & 0xFFFFFF) << 16 | 0x89ull << 40 |
             uint64_t(limit >> 16 & 0xF) << 48 | (base >> 24 & 0xFF) << 56;
  slots[1] = base >> 32;
}

}  // namespace

void tss_init() {
  for (uint32_t i = 0; i < TSS_SLOT_COUNT; i++) {
    tss.interrupt_stacks[TSS_SLOTS[i].slot - 1] =
        reinterpret_cast<uint64_t>(ist_stacks[i] + TSS_STACK_BYTES);
  }
  tss.io_map = sizeof tss;
  tss_descriptor(&gdt[GDT_TSS / 8], reinterpret_cast<uint64_t>(&tss), sizeof tss - 1);
  gdt_pointer pointer{sizeof gdt - 1, reinterpret_cast<uint64_t>(gdt)};
  asm volatile("lgdt %0" : : "m"(pointer));
  asm volatile("ltr %0" : : "r"(GDT_TSS));
}

uint8_t tss_stack_for(uint8_t vector) {
  for (const ist_slot& s : TSS_SLOTS) {
    if (s.vector == vector) return s.slot;
  }
  return 0;
}
