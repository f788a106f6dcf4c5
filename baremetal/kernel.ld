/* The bare-metal kernel's layout: loaded at 1 MiB by the multiboot loader, the multiboot headers
   first (version 1 must sit in the first 8 KiB of the file, version 2 in the first 32), then code, data, the constructors'
   table, the thread-local image every task copies, and the zeroed data. */
ENTRY(boot_entry)

SECTIONS
{
  . = 0x100000;
  kernel_image_start = .;

  .text : {
    KEEP(*(.multiboot))
    *(.text .text.*)
  }
  .rodata : ALIGN(4096) { *(.rodata .rodata.*) }
  .init_array : ALIGN(8) {
    init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    init_array_end = .;
  }
  .data : ALIGN(4096) { *(.data .data.*) }

  /* The image of each task's thread-local block: the probe first, so that its offset from the
     thread pointer gives the size of the block (tasks.cpp). */
  .tdata : ALIGN(64) {
    tls_image_start = .;
    KEEP(*(.tdata.tls_probe))
    *(.tdata .tdata.*)
    tls_image_end = .;
  }
  .tbss : { *(.tbss .tbss.*) }

  .bss : ALIGN(4096) {
    *(.bss .bss.*)
    *(COMMON)
  }
  . = ALIGN(4096);
  kernel_image_end = .;

  /DISCARD/ : { *(.note*) *(.comment) *(.eh_frame*) *(.gcc_except_table*) }
}
