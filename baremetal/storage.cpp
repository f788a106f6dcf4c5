// The storage record and its load function over the boot modules and the built-in images. A file
// lives in pages of its own behind the 512-byte header the storage contract puts before a file's
// content: a module is copied there (the loader's copy stays reserved), and the built-in
// wallpaper and cursor (assets/) are made there when no module fits the screen. Start reading at
// storage_init.
#include "baremetal/storage.h"

#include <cstring>

#include "assets/assets.h"
#include "baremetal/memory.h"
#include "baremetal/serial.h"
#include "draw/tga.h"

using namespace tessera;

namespace {

constexpr uint8_t STORAGE_ROOT = 0;
constexpr uint32_t STORAGE_FILES = BOOT_MODULE_CAPACITY + 2;  // the modules and the built-ins
constexpr char STORAGE_WALLPAPER[] = "wallpaper.tga", STORAGE_CURSOR[] = "cursor.tga";

struct storage_entry {
  char name[BOOT_MODULE_NAME_BYTES];
  uint64_t name_length;
  uint64_t address;  // the header; the content follows 512 bytes later
  uint64_t length;
};

storage_record records[1];
storage_entry files[STORAGE_FILES];
uint32_t file_count;

storage_entry* file_find(const char* name, uint64_t name_length) {
  for (uint32_t i = 0; i < file_count; i++) {
    storage_entry& file = files[i];
    if (file.name_length == name_length && memcmp(file.name, name, name_length) == 0) return &file;
  }
  return nullptr;
}

storage_file storage_load(uint64_t root_id, const char* name, uint64_t name_length) {
  const storage_entry* file = root_id == STORAGE_ROOT ? file_find(name, name_length) : nullptr;
  return file ? storage_file{file->address, 0, file->length} : storage_file{0, 0, 0};
}

// Pages for a file of `bytes` behind its header, and its entry (a new one, or the one of that name,
// whose pages go back); the content's address, or null when memory is short.
uint8_t* file_make(const char* name, uint64_t bytes) {
  storage_entry* file = file_find(name, strlen(name));
  auto* pages =
      static_cast<uint8_t*>(memory_alloc_page(pages_for_bytes(STORAGE_HEADER_BYTES + bytes)));
  if (!pages || (!file && file_count == STORAGE_FILES)) return nullptr;
  if (file) {
    memory_release_page(reinterpret_cast<void*>(file->address),
                        pages_for_bytes(STORAGE_HEADER_BYTES + file->length));
  } else {
    file = &files[file_count++];
    file->name_length = strlen(name);
    memcpy(file->name, name, file->name_length);
  }
  file->address = reinterpret_cast<uint64_t>(pages);
  file->length = bytes;
  return pages + STORAGE_HEADER_BYTES;
}

void module_add(const boot_module& module) {
  if (!module.name[0]) {
    log_line(
        "storage: a module of %u bytes has no name and is left out: GRUB passes only what "
        "follows the path, so name it there (module2 /boot/wallpaper.tga wallpaper.tga)",
        module.end - module.start);
    return;
  }
  uint8_t* content = file_make(module.name, module.end - module.start);
  if (!content) return;
  memcpy(content, reinterpret_cast<const void*>(module.start), module.end - module.start);
  log_line("storage: %s, %u bytes", module.name, module.end - module.start);
}

// The width and height a TGA file's header gives, or 0 x 0 for a file too short to have one.
tga_info_result tga_size(const storage_entry& file) {
  const uint8_t* content = reinterpret_cast<const uint8_t*>(file.address) + STORAGE_HEADER_BYTES;
  return file.length >= TGA_HEADER_BYTES ? tga_info(content, file.length) : tga_info_result{};
}

// The built-in wallpaper at the screen's size, unless a module of that size is there.
void wallpaper_make(uint16_t width, uint16_t height) {
  const storage_entry* module = file_find(STORAGE_WALLPAPER, sizeof STORAGE_WALLPAPER - 1);
  tga_info_result size = module ? tga_size(*module) : tga_info_result{};
  if (size.width == width && size.height == height) return;
  uint64_t row_pages = pages_for_bytes(uint64_t(width) * sizeof(uint32_t));
  auto* row = static_cast<uint32_t*>(memory_alloc_page(row_pages));
  uint64_t bytes = assets_wallpaper_bytes(width, height);
  uint8_t* content = row ? file_make(STORAGE_WALLPAPER, bytes) : nullptr;
  if (content) {
    storage_entry* file = file_find(STORAGE_WALLPAPER, sizeof STORAGE_WALLPAPER - 1);
    file->length = assets_wallpaper_write(content, row, width, height);
    log_line(
        "storage: the built-in wallpaper at %ux%u, %u bytes (no wallpaper module of that size)",
        uint64_t(width), uint64_t(height), file->length);
  }
  if (row) memory_release_page(row, row_pages);
}

void cursor_make() {
  if (file_find(STORAGE_CURSOR, sizeof STORAGE_CURSOR - 1)) return;
  uint8_t* content = file_make(STORAGE_CURSOR, ASSETS_CURSOR_BYTES);
  if (!content) return;
  assets_cursor_write(content);
  log_line("storage: the built-in cursor");
}

}  // namespace

void storage_init(kernel_interface* table, const boot_information& boot) {
  for (uint32_t i = 0; i < boot.module_count; i++) module_add(boot.modules[i]);
  wallpaper_make(table->framebuffer_width_pixel, table->framebuffer_height_pixel);
  cursor_make();
  records[STORAGE_ROOT].load = storage_load;
  table->storage_base_address = reinterpret_cast<uint64_t>(records);
  table->storage_root_id = STORAGE_ROOT;
}
