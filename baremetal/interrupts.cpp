// Interrupts: the IDT points vectors 0-47 at the stubs of boot.S, the PICs are remapped above the
// CPU's exceptions, and interrupt_dispatch sends IRQs to their device and faults to fault_report.
// A fault in a program's task ends that task and the system goes on; anywhere else (the system's
// task, the kernel, or a program holding the object lock) it halts the CPU. It never reboots.
#include "baremetal/interrupts.h"

#include "baremetal/machine.h"
#include "baremetal/serial.h"
#include "baremetal/tasks.h"
#include "baremetal/tss.h"
#include "core/object/object.h"

using namespace tessera;

// Each gate leads through its stub to interrupt_dispatch, which splits by vector: below 32 is a
// CPU exception and goes to fault_handle, the rest is IRQ number vector - 32, looked up in
// irq_handlers. After interrupts_init only the cascade line is open; interrupts_route then adds a
// handler and opens its line. irq_mask is the software copy of both PICs' mask registers, which
// are written from it together.
extern "C" const uint64_t interrupt_stub_table[48];

namespace {

constexpr uint16_t PIC_MASTER = 0x20, PIC_SLAVE = 0xA0;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;
constexpr uint8_t IRQ_VECTOR_BASE = 32, IRQ_COUNT = 16, VECTOR_COUNT = 48;
constexpr uint8_t VECTOR_PAGE_FAULT = 14;

// The CPU fixes this layout at 16 bytes per gate, with the stub's address split over three fields.
struct [[gnu::packed]] idt_entry {
  uint16_t offset_low, selector;
  uint8_t ist, type;
  uint16_t offset_middle;
  uint32_t offset_high, reserved;
};
// Unpacked, six bytes of padding would separate limit from base, and lidt would load a wrong
// address.
struct [[gnu::packed]] idt_pointer {
  uint16_t limit;
  uint64_t base;
};

idt_entry idt[VECTOR_COUNT];
void (*irq_handlers[IRQ_COUNT])();
// A set bit masks its IRQ. The start value is 0xFFFB: IRQ 2 stays open because the slave's
// requests reach the CPU through it.
uint16_t irq_mask = 0xFFFF & ~(1u << IRQ_CASCADE);

// Only the first 22 entries have names; the others are null, so fault_report must not index past
// 21.
constexpr const char* EXCEPTION_NAMES[32] = {"divide error",
                                             "debug",
                                             "NMI",
                                             "breakpoint",
                                             "overflow",
                                             "bound range",
                                             "invalid opcode",
                                             "no coprocessor",
                                             "double fault",
                                             "coprocessor segment",
                                             "invalid TSS",
                                             "segment not present",
                                             "stack fault",
                                             "general protection",
                                             "page fault",
                                             "reserved",
                                             "x87 error",
                                             "alignment check",
                                             "machine check",
                                             "SIMD error",
                                             "virtualization",
                                             "control protection"};

void pic_write_masks() {
  port_out8(PIC_MASTER + 1, uint8_t(irq_mask));
  port_out8(PIC_SLAVE + 1, uint8_t(irq_mask >> 8));
}

// ICW1-ICW4: edge triggered, cascaded through IRQ 2, 8086 mode, vectors 32-39 and 40-47.
void pic_remap() {
  const uint8_t words[2][4] = {{0x11, IRQ_VECTOR_BASE, 0x04, 0x01},
                               {0x11, IRQ_VECTOR_BASE + 8, 0x02, 0x01}};
  const uint16_t pics[2] = {PIC_MASTER, PIC_SLAVE};
  for (int pic = 0; pic < 2; pic++) {
    // The first word goes to the command port and starts the sequence; the chip then takes the
    // next three from its data port, in this order.
    port_out8(pics[pic], words[pic][0]);
    for (int i = 1; i < 4; i++) port_out8(pics[pic] + 1, words[pic][i]);
  }
  // Must come last: during the sequence the data port takes setup words, not masks.
  pic_write_masks();
}

void fault_report(const interrupt_frame* f) {
  uint64_t cr2;
  // Read before any logging, since another page fault would overwrite CR2.
  asm volatile("mov %%cr2, %0" : "=r"(cr2));
  const char* name = EXCEPTION_NAMES[f->vector < 22 ? f->vector : 15];
  log_line("fault: vector %u (%s), error code 0x%x, task %u", f->vector, name, f->error,
           task_id_current());
  log_line("  rip 0x%x  rsp 0x%x  rflags 0x%x  cs 0x%x  cr2 0x%x", f->rip, f->rsp, f->rflags, f->cs,
           f->vector == VECTOR_PAGE_FAULT ? cr2 : 0);
  log_line("  rax 0x%x  rbx 0x%x  rcx 0x%x  rdx 0x%x", f->rax, f->rbx, f->rcx, f->rdx);
  log_line("  rsi 0x%x  rdi 0x%x  rbp 0x%x", f->rsi, f->rdi, f->rbp);
  log_line("  r8 0x%x  r9 0x%x  r10 0x%x  r11 0x%x", f->r8, f->r9, f->r10, f->r11);
  log_line("  r12 0x%x  r13 0x%x  r14 0x%x  r15 0x%x", f->r12, f->r13, f->r14, f->r15);
  uint64_t overflowed = f->vector == VECTOR_PAGE_FAULT ? task_guard_owner(cr2) : 0;
  if (overflowed) log_line("fault: the stack of task %u ran into its guard page", overflowed);
}

void fault_handle(const interrupt_frame* frame) {
  fault_report(frame);
  // A task ended while holding the object lock would never release it, so a held lock means
  // halting instead.
  if (task_is_program() && __atomic_load_n(&object_lock, __ATOMIC_ACQUIRE) == 0) {
    log_line("fault: ending task %u, the system goes on", task_id_current());
    // Must not return, or control would fall through to the halt below.
    task_exit_from_fault();
  }
  log_line("fault: halted (the fault is in the kernel or the system, or the object lock is held)");
  cpu_halt_forever();
}

}  // namespace

void interrupts_init() {
  for (uint8_t vector = 0; vector < VECTOR_COUNT; vector++) {
    uint64_t stub = interrupt_stub_table[vector];
    // A stub at 0x123456789 is stored as 0x6789, 0x2345 and 0x1. An interrupt gate clears the
    // interrupt flag on entry, so handlers start with interrupts off.
    idt[vector] =
        idt_entry{uint16_t(stub),       0x08, tss_stack_for(vector), 0x8E, uint16_t(stub >> 16),
                  uint32_t(stub >> 32), 0};  // present, ring 0, interrupt gate
  }
  // The limit is the table's last valid byte: 48 * 16 - 1 = 767.
  idt_pointer pointer{sizeof idt - 1, reinterpret_cast<uint64_t>(idt)};
  asm volatile("lidt %0" : : "m"(pointer));
  pic_remap();
}

// `irq` must be 0-15, as it is not checked. The handler is stored before the line opens, so the
// first interrupt finds it. IRQ 12 clears bit 12, which is bit 4 of the slave's mask.
void interrupts_route(uint8_t irq, void (*handler)()) {
  irq_handlers[irq] = handler;
  irq_mask &= uint16_t(~(1u << irq));
  pic_write_masks();
}

extern "C" void interrupt_dispatch(interrupt_frame* frame) {
  if (frame->vector < IRQ_VECTOR_BASE) {
    fault_handle(frame);
    return;
  }
  uint8_t irq = uint8_t(frame->vector - IRQ_VECTOR_BASE);
  if (irq_handlers[irq]) irq_handlers[irq]();
  // IRQ 8-15 pass through both chips, so both need the acknowledgement, even when no handler is
  // set; without it the PIC holds back further interrupts of the same or lower priority.
  if (irq >= 8) port_out8(PIC_SLAVE, PIC_END_OF_INTERRUPT);
  port_out8(PIC_MASTER, PIC_END_OF_INTERRUPT);
  tasks_interrupted();  // after the end of interrupt: another task may run before this returns
}
