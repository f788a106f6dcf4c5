// Files for the system's storage load: the multiboot modules (QEMU's -initrd "a,b"), each found by
// the last part of the name it was given with. Without modules the system's loads find nothing,
// and it falls back as it does for any missing file.
#pragma once

#include <cstdint>

#include "baremetal/multiboot.h"
#include "kernel/kernel_interface.h"

// The end of the last module (the page allocator starts above it), or 0.
uint64_t storage_modules_end(const multiboot_info* info);
// Copies every module behind a 512-byte header of its own and fills the table's storage fields.
void storage_init(tessera::kernel_interface* table, const multiboot_info* info);
