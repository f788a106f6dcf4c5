// The kernel's own GDT with a task-state segment, whose interrupt stacks (IST) catch the faults
// that cannot run on the stack they interrupted: a double fault, a page fault (a task that ran
// into its guard page has no stack left) and an NMI. Start reading at tss_init in tss.cpp.
#pragma once

#include <cstdint>

// Loads the GDT (code 0x08 and data 0x10 as boot.S had them, the TSS at 0x18) and the task
// register; call before interrupts_init.
void tss_init();
// The IST slot (1 to 7) a vector's gate names, or 0: the interrupted stack.
uint8_t tss_stack_for(uint8_t vector);
