// The storage record and its load function over the multiboot modules. A module is copied into
// pages of its own behind the 512-byte header the storage contract puts before a file's content,
// so the loader's memory can be handed to the page allocator.
#include "baremetal/storage.h"

#include <cstring>

#include "baremetal/memory.h"
#include "baremetal/serial.h"

namespace {

constexpr uint8_t STORAGE_ROOT = 0;

struct storage_entry {
  char name[BOOT_MODULE_NAME_BYTES];
  uint64_t name_length;
  uint64_t address;  // the header; the content follows 512 bytes later
  uint64_t length;
};

storage_record records[1];
storage_entry files[BOOT_MODULE_CAPACITY];
uint32_t file_count;

storage_file storage_load(uint64_t root_id, const char* name, uint64_t name_length) {
  for (uint32_t i = 0; root_id == STORAGE_ROOT && i < file_count; i++) {
    const storage_entry& file = files[i];
    if (file.name_length == name_length && memcmp(file.name, name, name_length) == 0) {
      return {file.address, 0, file.length};
    }
  }
  return {0, 0, 0};
}

void file_add(const boot_module& module) {
  storage_entry& file = files[file_count];
  file.name_length = strlen(module.name);
  memcpy(file.name, module.name, file.name_length);
  file.length = module.end - module.start;
  auto* copy =
      static_cast<uint8_t*>(memory_alloc_page(pages_for_bytes(STORAGE_HEADER_BYTES + file.length)));
  if (!copy) return;
  memcpy(copy + STORAGE_HEADER_BYTES, reinterpret_cast<const void*>(module.start), file.length);
  file.address = reinterpret_cast<uint64_t>(copy);
  file_count++;
  log_line("storage: %s, %u bytes", module.name, file.length);
}

}  // namespace

void storage_init(kernel_interface* table, const boot_information& boot) {
  for (uint32_t i = 0; i < boot.module_count; i++) {
    file_add(boot.modules[i]);
  }
  if (file_count == 0) log_line("storage: no modules; the system's files will be missing");
  records[STORAGE_ROOT].load = storage_load;
  table->storage_base_address = reinterpret_cast<uint64_t>(records);
  table->storage_root_id = STORAGE_ROOT;
}
