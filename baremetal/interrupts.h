// The interrupt descriptor table, the two 8259 PICs (IRQ 0-15 on vectors 32-47) and the fault
// report. Start reading at interrupt_dispatch in interrupts.cpp.
#pragma once

#include <cstdint>

// What the entry stubs of boot.S push, lowest address first.
struct interrupt_frame {
  uint64_t r15, r14, r13, r12, r11, r10, r9, r8, rbp, rdi, rsi, rdx, rcx, rbx, rax;
  uint64_t vector, error;
  uint64_t rip, cs, rflags, rsp, ss;
};

constexpr uint8_t IRQ_TIMER = 0, IRQ_KEYBOARD = 1, IRQ_CASCADE = 2, IRQ_CLOCK = 8, IRQ_MOUSE = 12;

void interrupts_init();
// Runs `handler` for IRQ `irq` and unmasks it.
void interrupts_route(uint8_t irq, void (*handler)());
extern "C" void interrupt_dispatch(interrupt_frame* frame);
