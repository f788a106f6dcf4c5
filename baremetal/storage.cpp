// The storage record and its load function over the multiboot modules. A module is copied into
// pages of its own behind the 512-byte header the storage contract puts before a file's content,
// so the loader's memory can be handed to the page allocator.
#include "baremetal/storage.h"

#include <cstring>

#include "baremetal/memory.h"
#include "baremetal/serial.h"

using namespace tessera;

namespace {

constexpr uint32_t STORAGE_FILES = 8;
constexpr uint64_t STORAGE_NAME_BYTES = 64;
constexpr uint8_t STORAGE_ROOT = 0;

struct storage_entry {
  char name[STORAGE_NAME_BYTES];
  uint64_t name_length;
  uint64_t address;  // the header; the content follows 512 bytes later
  uint64_t length;
};

storage_record records[1];
storage_entry files[STORAGE_FILES];
uint32_t file_count;

const multiboot_module* modules(const multiboot_info* info) {
  bool present = info->flags & MULTIBOOT_INFO_MODULES;
  return present ? reinterpret_cast<const multiboot_module*>(uint64_t(info->module_address))
                 : nullptr;
}

// "dir/wallpaper.tga" is found as "wallpaper.tga".
const char* base_name(const char* path) {
  const char* base = path;
  for (const char* c = path; *c; c++) {
    if (*c == '/') base = c + 1;
  }
  return base;
}

storage_file storage_load(uint64_t root_id, const char* name, uint64_t name_length) {
  for (uint32_t i = 0; root_id == STORAGE_ROOT && i < file_count; i++) {
    const storage_entry& file = files[i];
    if (file.name_length == name_length && memcmp(file.name, name, name_length) == 0) {
      return {file.address, 0, file.length};
    }
  }
  return {0, 0, 0};
}

void file_add(const multiboot_module& module) {
  const char* name = base_name(reinterpret_cast<const char*>(uint64_t(module.command_line)));
  storage_entry& file = files[file_count];
  file.name_length = strlen(name) < STORAGE_NAME_BYTES ? strlen(name) : STORAGE_NAME_BYTES;
  memcpy(file.name, name, file.name_length);
  file.length = module.end - module.start;
  auto* copy =
      static_cast<uint8_t*>(memory_alloc_page(pages_for_bytes(STORAGE_HEADER_BYTES + file.length)));
  if (!copy) return;
  memcpy(copy + STORAGE_HEADER_BYTES, reinterpret_cast<const void*>(uint64_t(module.start)),
         file.length);
  file.address = reinterpret_cast<uint64_t>(copy);
  file_count++;
  log_line("storage: %s, %u bytes", name, file.length);
}

}  // namespace

uint64_t storage_modules_end(const multiboot_info* info) {
  const multiboot_module* list = modules(info);
  uint64_t end = 0;
  for (uint32_t i = 0; list && i < info->module_count; i++) {
    if (list[i].end > end) end = list[i].end;
  }
  return end;
}

void storage_init(kernel_interface* table, const multiboot_info* info) {
  const multiboot_module* list = modules(info);
  for (uint32_t i = 0; list && i < info->module_count && file_count < STORAGE_FILES; i++) {
    file_add(list[i]);
  }
  if (file_count == 0) log_line("storage: no modules; the system's files will be missing");
  records[STORAGE_ROOT].load = storage_load;
  table->storage_base_address = reinterpret_cast<uint64_t>(records);
  table->storage_root_id = STORAGE_ROOT;
}
