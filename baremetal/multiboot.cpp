// The two multiboot readers behind boot_information_read. Multiboot 1 hands a fixed record with
// flags and addresses of its lists; multiboot 2 one block of tags, each bounded by the block's
// size. Every size a loader gives is checked before it is read. Start at boot_information_read.
#include "baremetal/multiboot.h"

#include <cstring>

namespace {

// Multiboot 1's information record: the flags, and the offsets of the fields the kernel reads.
constexpr uint32_t MB1_FLAG_COMMAND_LINE = 1u << 2, MB1_FLAG_MODULES = 1u << 3,
                   MB1_FLAG_MEMORY_MAP = 1u << 6, MB1_FLAG_FRAMEBUFFER = 1u << 12;
constexpr uint64_t MB1_COMMAND_LINE = 16, MB1_MODULE_COUNT = 20, MB1_MODULES = 24,
                   MB1_MAP_LENGTH = 44, MB1_MAP = 48, MB1_FRAMEBUFFER = 88;
constexpr uint64_t MB1_MODULE_BYTES = 16;
constexpr uint32_t MB1_MODULES_MAX = 256;        // more than that is not a list a loader made
constexpr uint64_t MB1_MAP_BYTES_MAX = 1 << 16;  // 3276 entries
constexpr uint64_t MB1_MAP_ENTRY_MIN = 20;       // size word excluded: address, length, type

// Multiboot 2's tags (type, then size, both 32 bits; tags start 8-aligned).
constexpr uint32_t MB2_TAG_END = 0, MB2_TAG_COMMAND_LINE = 1, MB2_TAG_MODULE = 3,
                   MB2_TAG_MEMORY_MAP = 6, MB2_TAG_FRAMEBUFFER = 8;
constexpr uint64_t MB2_TAG_HEADER = 8, MB2_MODULE_BYTES = 16, MB2_MAP_HEADER = 16,
                   MB2_MAP_ENTRY_MIN = 24, MB2_FRAMEBUFFER_BYTES = 38;

// Both protocols: type 1 is usable memory; the framebuffer's fields from the address on.
constexpr uint32_t MEMORY_USABLE = 1;
constexpr uint64_t FB_PITCH = 8, FB_WIDTH = 12, FB_HEIGHT = 16, FB_DEPTH = 20, FB_TYPE = 21;

template <typename T>
T field(const uint8_t* at) {
  T value;
  memcpy(&value, at, sizeof value);
  return value;
}

// Copies the string at `from` into `to` (capacity bytes), cut short if need be, always ended.
void string_copy(char* to, uint64_t capacity, const char* from, uint64_t from_bytes) {
  uint64_t length = 0;
  while (length + 1 < capacity && length < from_bytes && from[length]) length++;
  memcpy(to, from, length);
  to[length] = 0;
}

void module_add(boot_information* boot, uint64_t start, uint64_t end, const char* string,
                uint64_t string_bytes) {
  if (boot->module_count == BOOT_MODULE_CAPACITY || end < start) return;
  char whole[BOOT_COMMAND_LINE_BYTES];
  string_copy(whole, sizeof whole, string, string_bytes);
  uint64_t length;
  const char* name = boot_module_name(whole, &length);
  boot_module& module = boot->modules[boot->module_count++];
  module.start = start;
  module.end = end;
  string_copy(module.name, sizeof module.name, name, length);
}

void region_add(boot_information* boot, const uint8_t* entry) {
  uint64_t address = field<uint64_t>(entry), length = field<uint64_t>(entry + 8);
  if (field<uint32_t>(entry + 16) != MEMORY_USABLE || length == 0) return;
  if (boot->region_count == BOOT_REGION_CAPACITY || address + length < address) return;
  boot->regions[boot->region_count++] = {address, length};
}

// The framebuffer fields from the address on; the colour layout follows at `colours`.
void framebuffer_read(boot_information* boot, const uint8_t* fields, const uint8_t* colours) {
  boot_framebuffer& fb = boot->framebuffer;
  fb.address = field<uint64_t>(fields);
  fb.pitch = field<uint32_t>(fields + FB_PITCH);
  fb.width = field<uint32_t>(fields + FB_WIDTH);
  fb.height = field<uint32_t>(fields + FB_HEIGHT);
  fb.bits_per_pixel = fields[FB_DEPTH];
  fb.type = fields[FB_TYPE];
  if (fb.type == BOOT_FRAMEBUFFER_RGB) {
    uint8_t* layout[] = {&fb.red_position, &fb.red_size,      &fb.green_position,
                         &fb.green_size,   &fb.blue_position, &fb.blue_size};
    for (int i = 0; i < 6; i++) *layout[i] = colours[i];
  }
  boot->has_framebuffer = true;
}

bool multiboot1_read(const uint8_t* memory, const uint8_t* info, boot_information* boot) {
  uint32_t flags = field<uint32_t>(info);
  if (flags & MB1_FLAG_COMMAND_LINE) {
    const char* line =
        reinterpret_cast<const char*>(memory + field<uint32_t>(info + MB1_COMMAND_LINE));
    string_copy(boot->command_line, BOOT_COMMAND_LINE_BYTES, line, BOOT_COMMAND_LINE_BYTES);
  }
  uint32_t module_count = flags & MB1_FLAG_MODULES ? field<uint32_t>(info + MB1_MODULE_COUNT) : 0;
  const uint8_t* module = memory + field<uint32_t>(info + MB1_MODULES);
  for (uint32_t i = 0; i < module_count && i < MB1_MODULES_MAX; i++, module += MB1_MODULE_BYTES) {
    const char* string = reinterpret_cast<const char*>(memory + field<uint32_t>(module + 8));
    module_add(boot, field<uint32_t>(module), field<uint32_t>(module + 4), string,
               BOOT_COMMAND_LINE_BYTES);
  }
  uint32_t map_bytes = flags & MB1_FLAG_MEMORY_MAP ? field<uint32_t>(info + MB1_MAP_LENGTH) : 0;
  const uint8_t* map = memory + field<uint32_t>(info + MB1_MAP);
  const uint8_t* map_end = map + (map_bytes < MB1_MAP_BYTES_MAX ? map_bytes : MB1_MAP_BYTES_MAX);
  for (const uint8_t* entry = map; entry + 4 + MB1_MAP_ENTRY_MIN <= map_end;) {
    uint32_t size = field<uint32_t>(entry);  // not counting itself
    if (size < MB1_MAP_ENTRY_MIN) break;
    region_add(boot, entry + 4);
    entry += uint64_t(size) + 4;
  }
  // GRUB lays the colour layout out at 112, after a union aligned to 4, not at 110.
  const uint8_t* fb = info + MB1_FRAMEBUFFER;
  if (flags & MB1_FLAG_FRAMEBUFFER) framebuffer_read(boot, fb, fb + 24);
  return true;
}

void multiboot2_tag(const uint8_t* tag, uint32_t type, uint64_t size, boot_information* boot) {
  const uint8_t* body = tag + MB2_TAG_HEADER;
  uint64_t body_bytes = size - MB2_TAG_HEADER;
  if (type == MB2_TAG_COMMAND_LINE) {
    string_copy(boot->command_line, BOOT_COMMAND_LINE_BYTES, reinterpret_cast<const char*>(body),
                body_bytes);
  } else if (type == MB2_TAG_MODULE && size >= MB2_MODULE_BYTES) {
    module_add(boot, field<uint32_t>(body), field<uint32_t>(body + 4),
               reinterpret_cast<const char*>(body + 8), size - MB2_MODULE_BYTES);
  } else if (type == MB2_TAG_MEMORY_MAP && size >= MB2_MAP_HEADER) {
    uint32_t entry_bytes = field<uint32_t>(body);
    if (entry_bytes < MB2_MAP_ENTRY_MIN) return;
    for (uint64_t at = MB2_MAP_HEADER; at + entry_bytes <= size; at += entry_bytes) {
      region_add(boot, tag + at);
    }
  } else if (type == MB2_TAG_FRAMEBUFFER && size >= MB2_FRAMEBUFFER_BYTES) {
    framebuffer_read(boot, body, body + 24);
  }
}

bool multiboot2_read(const uint8_t* info, boot_information* boot) {
  uint32_t total = field<uint32_t>(info);
  if (total < MB2_TAG_HEADER || total > BOOT_MULTIBOOT2_BYTES_MAX) return false;
  for (uint64_t at = MB2_TAG_HEADER; at + MB2_TAG_HEADER <= total;) {
    uint32_t type = field<uint32_t>(info + at), size = field<uint32_t>(info + at + 4);
    if (type == MB2_TAG_END) return true;
    if (size < MB2_TAG_HEADER || size > total - at) return false;
    multiboot2_tag(info + at, type, size, boot);
    at += (uint64_t(size) + 7) & ~uint64_t(7);
  }
  return false;  // no end tag within the block
}

}  // namespace

bool boot_information_read(uint32_t magic, const uint8_t* memory, uint64_t info_address,
                           boot_information* boot) {
  *boot = boot_information{};
  const uint8_t* info = memory + info_address;
  bool read = magic == MULTIBOOT1_LOADER_MAGIC   ? multiboot1_read(memory, info, boot)
              : magic == MULTIBOOT2_LOADER_MAGIC ? multiboot2_read(info, boot)
                                                 : false;
  if (!read) *boot = boot_information{};
  return read;
}

const char* boot_module_name(const char* string, uint64_t* length) {
  const char* name = string;
  const char* end = string;
  for (; *end && *end != ' '; end++) {
    if (*end == '/') name = end + 1;
  }
  *length = uint64_t(end - name);
  return name;
}
