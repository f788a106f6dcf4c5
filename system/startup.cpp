// Start-up and the end of a run: the fixed stores, the system's own four objects (desktop,
// overlay, taskbar, cursor) and the first program; system_end gives all of it back. Start reading
// at system_entry. A missing or short file, or a failed allocation, never stops start-up: the
// desktop turns opaque black, the cursor shrinks to 0 x 0, an object without pixels paints
// nothing, and a missing store leaves its subsystem empty.
#include "compositor/compose.h"
#include "compositor/zone.h"
#include "core/object/object.h"
#include "draw/blend.h"
#include "draw/tga.h"
#include "input/input.h"
#include "kernel/kernel_interface.h"
#include "service/hooks.h"
#include "system/build_line.h"
#include "system/overlay.h"
#include "system/system.h"
#include "taskbar/taskbar.h"

namespace tessera {

namespace {

constexpr uint16_t SYSTEM_OBJECT_FLAGS =
    OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FIXED_XY | OBJECT_FLAG_FIXED_Z;
constexpr uint16_t CURSOR_FLAGS =
    OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FIXED_Z | OBJECT_FLAG_POINTER_TRANSPARENT;
constexpr uint32_t DESKTOP_BLACK = 0xFF000000;  // the desktop without a wallpaper of screen size
constexpr uint32_t TRANSPARENT = 0x00000000;

constexpr char WALLPAPER_FILE[] = "wallpaper.tga";
constexpr char CURSOR_FILE[] = "cursor.tga";
constexpr char WORKBENCH_NAME[] = "{workbench}";
constexpr char TASKBAR_NAME[] = "{taskbar}";
constexpr char FIRST_PROGRAM[] = "debug";

template <uint64_t N>
constexpr uint64_t text_length(const char (&)[N]) {
  return N - 1;
}

// A file's content as the storage load hands it out; null when the file could not be loaded.
struct file_content {
  const uint8_t* content;
  uint64_t length;
};

file_content storage_load(const char* name, uint64_t name_length) {
  uint64_t records = kernel_read(kernel->storage_base_address);
  uint8_t root = kernel_read(kernel->storage_root_id);
  storage_load_function load =
      records ? reinterpret_cast<storage_record*>(records)[root].load : nullptr;
  storage_file file = load ? load(root, name, name_length) : storage_file{};
  if (!file.address) return {nullptr, 0};
  return {reinterpret_cast<const uint8_t*>(file.address + STORAGE_HEADER_BYTES), file.length};
}

void* pages_allocate(uint64_t pages) {
  return kernel->memory_alloc_page(pages);
}

// An object with its pixel pages; a failed allocation leaves it without pixels.
object* system_object_create(int16_t x, int16_t y, uint16_t width, uint16_t height,
                             uint16_t flags) {
  object* o = object_create(x, y, width, height, flags);
  if (o && o->size_byte)
    o->base_address = static_cast<uint32_t*>(pages_allocate(pages_for_bytes(o->size_byte)));
  return o;
}

template <uint64_t N>
void name_set(object* o, const char (&name)[N]) {
  static_assert(N - 1 <= OBJECT_NAME_CAPACITY);
  if (!o) return;
  o->name_length = uint8_t(N - 1);
  __builtin_memcpy(o->name, name, N - 1);
}

// The wallpaper is shown only at exactly the screen size: no scaling, cropping or tiling. The
// desktop is black before the decode, so that whatever the file does not hold (all of it when it
// is missing, the rest when its data ends early) stays opaque black.
void wallpaper_decode(object* desktop, file_content file) {
  tga_info_result size = tga_info(file.content, file.length);
  if (desktop->base_address && size.width == screen_width && size.height == screen_height)
    tga_decode(file.content, desktop->base_address, file.length);
}

void workbench_build() {
  file_content wallpaper = storage_load(WALLPAPER_FILE, text_length(WALLPAPER_FILE));
  workbench = system_object_create(0, 0, screen_width, screen_height, SYSTEM_OBJECT_FLAGS);
  if (!workbench) return;
  object_fill(workbench, DESKTOP_BLACK);
  wallpaper_decode(workbench, wallpaper);
  build_line_draw();
  object_flags_set(workbench, OBJECT_FLAG_FLUSH);
  name_set(workbench, WORKBENCH_NAME);
}

// Transparent until the taskbar's first update draws it.
void taskbar_build() {
  int16_t y = int16_t(screen_height - TASKBAR_HEIGHT);
  taskbar = system_object_create(0, y, screen_width, TASKBAR_HEIGHT,
                                 SYSTEM_OBJECT_FLAGS | OBJECT_FLAG_TOP_LAYER);
  name_set(taskbar, TASKBAR_NAME);
  object_fill(taskbar, TRANSPARENT);
}

// A cursor image too large for an object (or none at all) gives a cursor of 0 x 0: the object
// exists, so everything that moves the cursor works, and it paints nothing.
void cursor_build() {
  file_content file = storage_load(CURSOR_FILE, text_length(CURSOR_FILE));
  tga_info_result size = tga_info(file.content, file.length);
  cursor = system_object_create(0, 0, size.width, size.height, CURSOR_FLAGS);
  if (!cursor) cursor = system_object_create(0, 0, 0, 0, CURSOR_FLAGS);
  if (cursor && cursor->base_address) tga_decode(file.content, cursor->base_address, file.length);
}

// The double buffer has stride W; it is sized by the framebuffer's lines, but never below W x H
// pixels, so a kernel that reports short lines cannot make composition write past it.
uint64_t double_buffer_bytes() {
  uint64_t line = uint64_t(screen_width) * 4;
  uint64_t scanline = kernel_read(kernel->framebuffer_scanline_byte);
  return uint64_t(screen_height) * (scanline > line ? scanline : line);
}

// The double buffer's size as start-up allocated it: the framebuffer's lines may change later.
uint64_t double_buffer_pages;

void pages_release(void* address, uint64_t pages) {
  if (address) kernel->memory_release_page(address, pages);
}

}  // namespace

void system_init() {
  own_task_id = kernel->task_id_current();
  screen_width = kernel_read(kernel->framebuffer_width_pixel);
  screen_height = kernel_read(kernel->framebuffer_height_pixel);
  blend_span_select();
  double_buffer_pages = pages_for_bytes(double_buffer_bytes());
  compose_reset(static_cast<uint32_t*>(pages_allocate(double_buffer_pages)));
  auto* arena = static_cast<object*>(pages_allocate(OBJECT_ARENA_PAGES));
  auto* list = static_cast<object**>(pages_allocate(OBJECT_LIST_PAGES));
  object_reset(arena, list);
  zone_reset(static_cast<zone*>(pages_allocate(ZONE_LIST_PAGES)));
  input_reset();
  workbench_build();
  overlay = system_object_create(0, 0, OVERLAY_WIDTH, OVERLAY_HEIGHT, SYSTEM_OBJECT_FLAGS);
  taskbar_build();
  taskbar_reset(static_cast<object**>(pages_allocate(TASKBAR_ENTRY_LIST_PAGES)));
  cursor_build();
  hooks_install();
  kernel->exec(FIRST_PROGRAM, text_length(FIRST_PROGRAM), 0, 0);
  main_loop_reset();
}

// Objects go from the top of the list down, each with its pixels and element list, the system's
// own four last; then the stores. The hooks go first, so that no client starts a new call.
void system_end() {
  hooks_remove();
  while (object_list && object_list_size() > 0)
    object_release(object_list_at(object_list_size() - 1));
  pages_release(double_buffer, double_buffer_pages);
  pages_release(object_arena, OBJECT_ARENA_PAGES);
  pages_release(object_list, OBJECT_LIST_PAGES);
  pages_release(zone_list, ZONE_LIST_PAGES);
  pages_release(taskbar_entry_list, TASKBAR_ENTRY_LIST_PAGES);
  compose_reset(nullptr);
  object_reset(nullptr, nullptr);
  zone_reset(nullptr);
  taskbar_reset(nullptr);
  workbench = overlay = taskbar = cursor = nullptr;
}

void system_entry(kernel_interface* table) {
  kernel = table;
  system_init();
  main_loop();
}

}  // namespace tessera
