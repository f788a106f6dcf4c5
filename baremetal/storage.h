// Files for the system's storage load: the boot modules (QEMU's -initrd "a,b", GRUB's
// `module2 /boot/wallpaper.tga`), each found by the last component of its path. Without modules the
// system's loads find nothing, and it falls back as it does for any missing file.
#pragma once

#include <cstdint>

#include "baremetal/multiboot.h"
#include "kernel/kernel_interface.h"

using namespace tessera;

// Copies every module behind a 512-byte header of its own and fills the table's storage fields.
void storage_init(kernel_interface* table, const boot_information& boot);
