// Files for the system's storage load: the boot modules, each found by the last component of the
// first word of its string (QEMU's -initrd "a,b" gives the paths; GRUB gives only what follows
// the path, as in `module2 /boot/wallpaper.tga wallpaper.tga`), and the built-in wallpaper and
// cursor made at the screen's size for what the modules do not give.
#pragma once

#include <cstdint>

#include "baremetal/multiboot.h"
#include "kernel/kernel_interface.h"

using namespace tessera;

// Copies every module behind a 512-byte header of its own, makes the built-in wallpaper (at the
// table's screen size, when no module has it) and cursor (when no module is one), and fills the
// table's storage fields.
void storage_init(kernel_interface* table, const boot_information& boot);
