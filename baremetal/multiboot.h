// What QEMU's multiboot loader hands the kernel: the information record (command line, memory
// map, modules). Only the fields the kernel reads are named.
#pragma once

#include <cstdint>

constexpr uint32_t MULTIBOOT_LOADER_MAGIC = 0x2BADB002;
constexpr uint32_t MULTIBOOT_INFO_COMMAND_LINE = 1u << 2;
constexpr uint32_t MULTIBOOT_INFO_MODULES = 1u << 3;
constexpr uint32_t MULTIBOOT_INFO_MEMORY_MAP = 1u << 6;
constexpr uint32_t MULTIBOOT_MEMORY_AVAILABLE = 1;

struct [[gnu::packed]] multiboot_info {
  uint32_t flags;
  uint32_t memory_lower, memory_upper;
  uint32_t boot_device;
  uint32_t command_line;
  uint32_t module_count, module_address;
  uint32_t symbols[4];
  uint32_t memory_map_length, memory_map_address;
};

// One entry of the memory map; `size` does not count itself.
struct [[gnu::packed]] multiboot_memory_entry {
  uint32_t size;
  uint64_t address, length;
  uint32_t type;
};

// One module (a file given with -initrd): its bytes and its command line, the name QEMU got.
struct [[gnu::packed]] multiboot_module {
  uint32_t start, end;
  uint32_t command_line;
  uint32_t reserved;
};
