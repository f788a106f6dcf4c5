// What the boot loader hands the kernel, read into one record (boot_information) so that the rest
// of the kernel does not care which loader ran: QEMU's -kernel and GRUB's `multiboot` speak
// multiboot 1, GRUB's `multiboot2` (on BIOS and on UEFI) multiboot 2. The readers copy what they
// keep, so the loader's memory may be reused afterwards. Start reading at boot_information_read.
#pragma once

#include <cstdint>

constexpr uint32_t MULTIBOOT1_LOADER_MAGIC = 0x2BADB002;
constexpr uint32_t MULTIBOOT2_LOADER_MAGIC = 0x36D76289;

constexpr uint32_t BOOT_COMMAND_LINE_BYTES = 256;
constexpr uint32_t BOOT_MODULE_CAPACITY = 8;  // later modules are left out
constexpr uint32_t BOOT_MODULE_NAME_BYTES = 64;
constexpr uint32_t BOOT_REGION_CAPACITY = 128;           // usable regions; later ones are left out
constexpr uint64_t BOOT_MULTIBOOT2_BYTES_MAX = 1 << 20;  // a longer information block is refused

// The framebuffer's colour layouts as both protocols number them.
constexpr uint8_t BOOT_FRAMEBUFFER_INDEXED = 0, BOOT_FRAMEBUFFER_RGB = 1, BOOT_FRAMEBUFFER_TEXT = 2;

struct boot_module {
  uint64_t start, end;                // its bytes, in the loader's memory
  char name[BOOT_MODULE_NAME_BYTES];  // the last path component of its string
};

struct boot_region {  // usable memory
  uint64_t address, length;
};

struct boot_framebuffer {
  uint64_t address;
  uint32_t pitch, width, height;  // bytes per row, pixels
  uint8_t bits_per_pixel, type;   // BOOT_FRAMEBUFFER_*
  uint8_t red_position, red_size, green_position, green_size, blue_position, blue_size;
};

struct boot_information {
  char command_line[BOOT_COMMAND_LINE_BYTES];
  boot_module modules[BOOT_MODULE_CAPACITY];
  uint32_t module_count;
  boot_region regions[BOOT_REGION_CAPACITY];
  uint32_t region_count;
  bool has_framebuffer;
  boot_framebuffer framebuffer;
};

// Reads the information block at `info_address` that a loader handed over with `magic`.
// `memory` is where physical address 0 is seen (the kernel identity-maps memory; tests pass a byte
// table whose offsets stand for addresses). False, with `boot` empty, when the magic is neither
// protocol's or the block is malformed.
bool boot_information_read(uint32_t magic, const uint8_t* memory, uint64_t info_address,
                           boot_information* boot);

// The file name in a module's string: its last path component ("/boot/wallpaper.tga" and
// "wallpaper.tga" both give "wallpaper.tga"), up to the first space.
const char* boot_module_name(const char* string, uint64_t* length);
