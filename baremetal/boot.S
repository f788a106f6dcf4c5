// The first code that runs: the multiboot 1 header QEMU's -kernel and GRUB's `multiboot` look for,
// the multiboot 2 header of GRUB's `multiboot2` (BIOS and UEFI), the 32-bit entry that maps the
// first 4 GiB and switches to long mode, the SSE/XSAVE switch-on that compiled C++ needs, and the
// interrupt entry stubs. Everything after that is C++: start reading at kernel_main.
#define MULTIBOOT1_MAGIC 0x1BADB002
#define MULTIBOOT1_FLAGS 0x00000007  /* modules page-aligned, memory map, video mode */
#define MULTIBOOT2_MAGIC 0xE85250D6
#define STACK_BYTES 65536

// Both headers ask for a linear framebuffer of 1024 x 768 at 32 bits per pixel. A header is part
// of the image, so it cannot follow the command line's size=: the kernel takes whatever size the
// loader hands over. GRUB turns the request into gfxpayload "1024x768x32,1024x768,auto"; a
// `set gfxpayload=WxHx32` after the multiboot2 line overrides it. QEMU's -kernel hands over no
// framebuffer, and the kernel sets the size= mode through the Bochs display's registers.
#define FRAMEBUFFER_WIDTH 1024
#define FRAMEBUFFER_HEIGHT 768
#define FRAMEBUFFER_DEPTH 32

        .section .multiboot, "a"
        .align 4
multiboot1_header:
        .long MULTIBOOT1_MAGIC
        .long MULTIBOOT1_FLAGS
        .long -(MULTIBOOT1_MAGIC + MULTIBOOT1_FLAGS)
        .long 0, 0, 0, 0, 0              // load addresses: unused, the image is ELF
        .long 0                          // mode type: linear framebuffer
        .long FRAMEBUFFER_WIDTH, FRAMEBUFFER_HEIGHT, FRAMEBUFFER_DEPTH

        .align 8
multiboot2_header:
        .long MULTIBOOT2_MAGIC
        .long 0                          // architecture: i386 protected mode
        .long multiboot2_header_end - multiboot2_header
        .long -(MULTIBOOT2_MAGIC + (multiboot2_header_end - multiboot2_header))
        .short 5, 1                      // framebuffer request, optional: boot without one too
        .long 20
        .long FRAMEBUFFER_WIDTH, FRAMEBUFFER_HEIGHT, FRAMEBUFFER_DEPTH
        .align 8
        .short 6, 0                      // modules page-aligned
        .long 8
        .short 0, 0                      // end
        .long 8
multiboot2_header_end:

        .section .bss
        .align 4096
// One PML4, one PDPT and four page directories of 2 MiB pages: 4 GiB identity-mapped, enough for
// the RAM and the framebuffer (BAR 0 of the VGA card sits below 4 GiB on QEMU's pc). The first
// 2 MiB are mapped in 4 KiB pages instead, all but page 0, so that a null pointer faults.
page_pml4:      .skip 4096
page_table_low: .skip 4096
page_pdpt:      .skip 4096
page_directories: .skip 4 * 4096
boot_stack:     .skip STACK_BYTES
boot_stack_top:

        .section .rodata
        .align 16
gdt:    .quad 0                          // null
        .quad 0x00AF9A000000FFFF         // 0x08: 64-bit code
        .quad 0x00CF92000000FFFF         // 0x10: data
gdt_end:
gdt_pointer:
        .word gdt_end - gdt - 1
        .quad gdt

        .section .text
        .code32
        .global boot_entry
boot_entry:
        cli
        mov %eax, %edi                   // the loader's magic: kernel_main's first argument
        mov %ebx, %esi                   // its information: the second (cpuid clobbers ebx)
        mov $boot_stack_top, %esp

        // Page tables: PML4[0] -> PDPT, PDPT[0..3] -> directories, 2048 large pages.
        mov $page_pdpt + 3, %eax
        mov %eax, page_pml4
        mov $page_directories + 3, %eax
        xor %ecx, %ecx
1:      mov %eax, page_pdpt(, %ecx, 8)
        add $4096, %eax
        inc %ecx
        cmp $4, %ecx
        jne 1b
        xor %ecx, %ecx
2:      mov %ecx, %eax
        shl $21, %eax                    // low half of the 2 MiB page's address
        or $0x83, %eax                   // present, writable, large
        mov %eax, page_directories(, %ecx, 8)
        mov %ecx, %eax
        shr $11, %eax                    // high half: pages above 4 GiB would need it (none)
        mov %eax, page_directories + 4(, %ecx, 8)
        inc %ecx
        cmp $2048, %ecx
        jne 2b
        mov $1, %ecx
6:      mov %ecx, %eax
        shl $12, %eax
        or $0x3, %eax                    // present, writable
        mov %eax, page_table_low(, %ecx, 8)
        movl $0, page_table_low + 4(, %ecx, 8)
        add $1, %ecx
        cmp $512, %ecx
        jne 6b
        mov $page_table_low + 3, %eax
        mov %eax, page_directories

        mov $page_pml4, %eax
        mov %eax, %cr3
        mov %cr4, %eax
        or $0x20, %eax                   // PAE
        mov %eax, %cr4
        mov $0xC0000080, %ecx            // EFER
        rdmsr
        or $0x100, %eax                  // long mode enable
        wrmsr
        mov %cr0, %eax
        or $0x80000001, %eax             // paging, protection
        mov %eax, %cr0
        lgdt gdt_pointer
        ljmp $0x08, $long_mode

        .code64
long_mode:
        mov $0x10, %ax
        mov %ax, %ds
        mov %ax, %es
        mov %ax, %ss
        xor %ax, %ax
        mov %ax, %fs
        mov %ax, %gs
        mov $boot_stack_top, %rsp

        // g++ emits SSE for plain code: no x87 emulation, monitor the coprocessor, FXSAVE and
        // SIMD exceptions on. Where the CPU has XSAVE, enable it and the AVX state in XCR0 so
        // that vector spans chosen at start-up by CPUID are legal.
        mov %cr0, %rax
        and $~0x4, %rax
        or $0x2, %rax
        mov %rax, %cr0
        mov %cr4, %rax
        or $0x600, %rax
        mov %rax, %cr4
        push %rdi
        push %rsi
        mov $1, %eax
        cpuid
        bt $26, %ecx                     // XSAVE
        jnc 3f
        mov %cr4, %rax
        or $0x40000, %rax                // OSXSAVE
        mov %rax, %cr4
        mov $3, %eax                     // x87 and SSE state
        bt $28, %ecx                     // AVX
        jnc 4f
        or $4, %eax                      // and the upper halves of the YMM registers
4:      xor %edx, %edx
        xor %ecx, %ecx
        xsetbv
3:      pop %rsi
        pop %rdi
        call kernel_main
5:      cli
        hlt
        jmp 5b

// Interrupt entry: every vector pushes an error code (0 when the CPU gives none) and its number,
// then the common part saves the general registers and the SSE state (handlers are compiled C++
// that may use SSE registers the interrupted code owns) and calls interrupt_dispatch.
        .macro interrupt_stub vector, has_error
        .global interrupt_stub_\vector
interrupt_stub_\vector:
        .if \has_error == 0
        push $0
        .endif
        push $\vector
        jmp interrupt_common
        .endm

        .altmacro
        .macro stubs from, to
        .if (\from == 8) || (\from >= 10 && \from <= 14) || (\from == 17) || (\from == 21)
        interrupt_stub \from, 1
        .else
        interrupt_stub \from, 0
        .endif
        .if \to - \from
        stubs %(\from + 1), \to
        .endif
        .endm
        stubs 0, 47

        .section .rodata
        .align 8
        .global interrupt_stub_table
        .macro stub_address n
        .quad interrupt_stub_\n
        .endm
interrupt_stub_table:
        .set n, 0
        .rept 48
        stub_address %n
        .set n, n + 1
        .endr

        .section .text
interrupt_common:
        push %rax
        push %rbx
        push %rcx
        push %rdx
        push %rsi
        push %rdi
        push %rbp
        push %r8
        push %r9
        push %r10
        push %r11
        push %r12
        push %r13
        push %r14
        push %r15
        mov %rsp, %rdi                   // the saved registers: interrupt_frame
        mov %rsp, %rbx
        sub $512, %rsp
        and $~15, %rsp
        fxsave (%rsp)
        call interrupt_dispatch
        fxrstor (%rsp)
        mov %rbx, %rsp
        pop %r15
        pop %r14
        pop %r13
        pop %r12
        pop %r11
        pop %r10
        pop %r9
        pop %r8
        pop %rbp
        pop %rdi
        pop %rsi
        pop %rdx
        pop %rcx
        pop %rbx
        pop %rax
        add $16, %rsp                    // vector and error code
        iretq

// task_switch(from, to): saves the callee-saved registers and the flags of the running task on
// its stack, keeps its stack pointer in *from, and resumes `to` the same way. Tasks switch only
// inside calls: a task that blocks is in one, and a preempted task is switched from its interrupt
// handler, whose entry above has saved every other register and the SSE state on its stack
// (switch_to in tasks.cpp saves the full vector state around the call).
        .global task_switch
task_switch:
        pushfq
        push %rbx
        push %rbp
        push %r12
        push %r13
        push %r14
        push %r15
        mov %rsp, (%rdi)
        mov %rsi, %rsp
        pop %r15
        pop %r14
        pop %r13
        pop %r12
        pop %rbp
        pop %rbx
        popfq
        ret

// A new task's first return from task_switch lands here with its entry in r12 and its argument
// in r13 (both set up by task_stack_prepare).
        .global task_trampoline
task_trampoline:
        mov %r13, %rdi
        call *%r12
        call task_exit

        .section .note.GNU-stack, "", @progbits
