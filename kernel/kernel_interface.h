// The table through which the kernel hands the system everything it needs: pages, the
// framebuffer, input fields, time, storage, tasks and messages, plus the four hook slots that
// the system fills at start-up. The byte offsets are a contract with every kernel that embeds
// the core, so each one is checked below. Start with docs/porting.md for the meaning of each
// entry.
#pragma once

#include <cstddef>
#include <cstdint>

// The record a client passes to hook_create (kernel/abi.h): shared with programs, so it stands
// outside the core's namespace.
struct client_descriptor;

namespace tessera {

// What a storage load returns: the file's address (its content begins 512 bytes later), a value
// the system ignores, and the file's length in bytes.
struct storage_file {
  uint64_t address;
  uint64_t ignored;
  uint64_t length;
};

using storage_load_function = storage_file (*)(uint64_t root_id, const char* name,
                                               uint64_t name_length);

// One 64-byte record of the kernel's storage array; the load function sits at byte 48.
struct storage_record {
  uint8_t reserved_0[48];
  storage_load_function load;
  uint8_t reserved_56[8];
};
static_assert(sizeof(storage_record) == 64);
static_assert(offsetof(storage_record, load) == 48);

constexpr uint64_t STORAGE_HEADER_BYTES = 512;  // the kernel's header before a file's content
constexpr uint64_t PAGE_BYTES = 4096;

// The task record: the address-space value at byte 0 goes to memory_share; bit 2 of byte 82 asks
// for the system's own page address instead.
constexpr uint64_t TASK_RECORD_SPACE_OFFSET = 0;
constexpr uint64_t TASK_RECORD_FLAGS_OFFSET = 82;
constexpr uint8_t TASK_RECORD_FLAG_SHARED_SPACE = 0x04;

// Entries 1, 2 and 3 of the hook table receive the create, rename and flush hooks.
constexpr uint64_t HOOK_TABLE_CREATE = 1;
constexpr uint64_t HOOK_TABLE_RENAME = 2;
constexpr uint64_t HOOK_TABLE_FLUSH = 3;

using hook_create_function = void (*)(client_descriptor* descriptor);
using hook_rename_function = void (*)(uint64_t id, uint8_t* name, uint64_t length);
using hook_flush_function = void (*)(uint64_t id);
using hook_release_task_function = void (*)(uint64_t task_id);

struct kernel_interface {
  uint8_t reserved_0[8];
  uint64_t microtime;                   // only grows
  void (*time_sleep)(uint64_t amount);  // once per main-loop iteration
  uint8_t reserved_24[16];
  void* (*memory_alloc_page)(uint64_t pages);  // zero-filled, contiguous
  uint64_t (*memory_release_page)(void* address, uint64_t pages);
  void* (*memory_share)(uint64_t space, void* address, uint64_t pages);
  uint8_t reserved_64[32];
  uint64_t page_available;  // shown only
  uint8_t reserved_104[72];
  uint64_t task_count;  // shown only
  uint8_t reserved_184[8];
  uint64_t (*task_id_current)();
  uint8_t* (*task_current)();
  uint64_t (*exec)(const char* name, uint64_t name_length, uint64_t, uint64_t);
  uint64_t framebuffer_base_address;
  uint16_t framebuffer_width_pixel;
  uint16_t framebuffer_height_pixel;
  uint32_t framebuffer_scanline_byte;
  uint64_t storage_base_address;  // array of storage_record
  uint8_t storage_root_id;
  uint8_t reserved_241[55];
  uint32_t (*time_rtc)();  // hours bits 16-23, minutes 8-15, seconds 0-7
  uint16_t mouse_x;
  uint16_t mouse_y;
  uint8_t mouse_status;       // bit 0: left button down
  uint8_t key_move_modifier;  // non-zero while the move key is held
  uint8_t reserved_310[2];
  uint16_t (*keyboard_key_read)();  // next key code, 0 for none
  uint8_t reserved_320[112];
  uint64_t hook_table;  // address of a table of function addresses
  uint8_t reserved_440[24];
  uint64_t (*ipc_send)(uint64_t task_id, const void* message);  // 64-byte message
  hook_create_function hook_create;
  hook_rename_function hook_rename;
  hook_flush_function hook_flush;
  hook_release_task_function hook_release_task;
  uint64_t (*task_close)(uint64_t task_id);
};

static_assert(offsetof(kernel_interface, microtime) == 8);
static_assert(offsetof(kernel_interface, time_sleep) == 16);
static_assert(offsetof(kernel_interface, memory_alloc_page) == 40);
static_assert(offsetof(kernel_interface, memory_release_page) == 48);
static_assert(offsetof(kernel_interface, memory_share) == 56);
static_assert(offsetof(kernel_interface, page_available) == 96);
static_assert(offsetof(kernel_interface, task_count) == 176);
static_assert(offsetof(kernel_interface, task_id_current) == 192);
static_assert(offsetof(kernel_interface, task_current) == 200);
static_assert(offsetof(kernel_interface, exec) == 208);
static_assert(offsetof(kernel_interface, framebuffer_base_address) == 216);
static_assert(offsetof(kernel_interface, framebuffer_width_pixel) == 224);
static_assert(offsetof(kernel_interface, framebuffer_height_pixel) == 226);
static_assert(offsetof(kernel_interface, framebuffer_scanline_byte) == 228);
static_assert(offsetof(kernel_interface, storage_base_address) == 232);
static_assert(offsetof(kernel_interface, storage_root_id) == 240);
static_assert(offsetof(kernel_interface, time_rtc) == 296);
static_assert(offsetof(kernel_interface, mouse_x) == 304);
static_assert(offsetof(kernel_interface, mouse_y) == 306);
static_assert(offsetof(kernel_interface, mouse_status) == 308);
static_assert(offsetof(kernel_interface, key_move_modifier) == 309);
static_assert(offsetof(kernel_interface, keyboard_key_read) == 312);
static_assert(offsetof(kernel_interface, hook_table) == 432);
static_assert(offsetof(kernel_interface, ipc_send) == 464);
static_assert(offsetof(kernel_interface, hook_create) == 472);
static_assert(offsetof(kernel_interface, hook_rename) == 480);
static_assert(offsetof(kernel_interface, hook_flush) == 488);
static_assert(offsetof(kernel_interface, hook_release_task) == 496);
static_assert(offsetof(kernel_interface, task_close) == 504);
static_assert(sizeof(kernel_interface) == 512);

// The table the system runs on, stored by system_entry (and by tests before system_init).
extern kernel_interface* kernel;

// Value fields change under the system (the kernel updates pointer and counters at any time):
// every use reads the field once, atomically.
template <typename T>
inline T kernel_read(const T& field) {
  return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

// n bytes take (n + 4095) / 4096 pages.
constexpr uint64_t pages_for_bytes(uint64_t bytes) {
  return (bytes + PAGE_BYTES - 1) / PAGE_BYTES;
}

}  // namespace tessera
