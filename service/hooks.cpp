// The window service: the hooks run on client tasks, at the same time as the main loop. They
// take objects from the arena, set flags and taskbar_refresh, and leave every freeing and every
// zone to the main loop. The hooks are the trust boundary: sizes are checked before anything is
// allocated, and ids are looked up among the caller's own windows only. Start at hook_create.
#include "service/hooks.h"

#include "core/object/object.h"
#include "core/system.h"
#include "interface/interface.h"
#include "interface/json.h"
#include "kernel/kernel_interface.h"
#include "service/client_text.h"
#include "taskbar/taskbar.h"

namespace tessera {

namespace {

// The frame: a window is one pixel larger than its content on every side.
constexpr uint32_t WINDOW_FRAME = 2;
constexpr uint32_t WINDOW_SIZE_MAX = UINT16_MAX;
constexpr uint64_t WINDOW_BYTES_MAX = UINT32_MAX;  // size_byte is 32 bits wide

// A window's pixel pages as the client task sees them: the same pages mapped into its address
// space, or the system's own address for a task that shares the system's space.
void* window_share(const uint8_t* task, void* pixels, uint64_t pages) {
  if (task[TASK_RECORD_FLAGS_OFFSET] & TASK_RECORD_FLAG_SHARED_SPACE) return pixels;
  uint64_t space;
  __builtin_memcpy(&space, task + TASK_RECORD_SPACE_OFFSET, sizeof space);
  return kernel->memory_share(space, pixels, pages);
}

// The first showing: visible and flushed before OBJECT_FLAG_NEW goes, so that the window never
// looks hidden in between; clearing NEW publishes its element list to the main loop.
void window_show_first(object* o) {
  object_flags_set(o, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH);
  object_flags_clear(o, OBJECT_FLAG_NEW);
}

// The calling task's own window with this id, or null: a task names only its own windows. The
// walk holds the object lock, so the list does not move under it.
object* window_of_caller(uint64_t id) {
  uint64_t task = kernel->task_id_current();
  object* found = nullptr;
  object_lock_take();
  for (uint64_t i = 0; i < object_list_count && !found; i++) {
    object* o = object_list[i];
    if (o->id == id && o->pid == task) found = o;
  }
  object_lock_give();
  return found;
}

// Compiles and draws the interface text, then shows the window. Until the flags change the
// object is new, so the main loop never takes the text or a half-built list for elements. False
// when the compile failed: the window is then neither drawn nor shown.
bool window_interface_build(object* o, uint8_t* text) {
  __atomic_store_n(&o->properties, text, __ATOMIC_RELEASE);
  if (!interface_compile(o)) return false;
  interface_draw_frame(o);
  interface_draw(o);
  window_show_first(o);
  taskbar_refresh_request();
  return true;
}

// Pages come before the arena record: a failed allocation then leaves nothing behind, and pages
// that no record took (a full arena, or the task's share used up) go back before anyone has
// seen them. The window and the submenu windows its text makes must fit the task's share. A
// window whose pages cannot be shared with its task, or whose interface failed, is marked for
// release and freed by the main loop. The descriptor is answered last, only for a window that
// was made.
void window_create(client_descriptor* descriptor, uint32_t width, uint32_t height, uint8_t* text) {
  const uint8_t* task = kernel->task_current();
  uint64_t pages = pages_for_bytes(uint64_t(width) * height * 4);
  auto* pixels = static_cast<uint32_t*>(kernel->memory_alloc_page(pages));
  if (!pixels) return;
  uint32_t screen_width = kernel_read(kernel->framebuffer_width_pixel);
  uint32_t screen_height = kernel_read(kernel->framebuffer_height_pixel);
  int16_t x = int16_t((screen_width >> 1) - (width >> 1));
  int16_t y = int16_t((screen_height >> 1) - (height >> 1));
  uint64_t submenus = text ? interface_windows(text) : 0;
  object* o = object_create_within_share(x, y, uint16_t(width), uint16_t(height), OBJECT_FLAG_NEW,
                                         submenus);
  if (!o) {
    kernel->memory_release_page(pixels, pages);
    return;
  }
  o->base_address = pixels;
  void* client = window_share(task, pixels, pages);
  bool built = client && (!text || window_interface_build(o, text));
  object_share_settle(o);
  if (!built) {
    object_flags_set(o, OBJECT_FLAG_RELEASE);
    return;
  }
  descriptor->base_address = reinterpret_cast<uint64_t>(client);
  descriptor->id = o->id;
  if (!text) return;
  descriptor->width = uint16_t(width);
  descriptor->height = uint16_t(height);
}

}  // namespace

// The interface text is copied before anything else reads it (the client may change its own
// memory meanwhile), and a text that squeezes to nothing counts as none. The copy goes back
// once the element list is compiled.
void hook_create(client_descriptor* descriptor) {
  uint32_t width = uint32_t(descriptor->width) + WINDOW_FRAME;
  uint32_t height = uint32_t(descriptor->height) + WINDOW_FRAME;
  uint64_t bytes = uint64_t(width) * height * 4;
  if (width > WINDOW_SIZE_MAX || height > WINDOW_SIZE_MAX || bytes > WINDOW_BYTES_MAX) return;
  client_text text;
  if (!client_text_copy(descriptor->properties, &text)) return;
  uint8_t* interface = text.bytes && json_squeeze(text.bytes) > 0 ? text.bytes : nullptr;
  window_create(descriptor, width, height, interface);
  client_text_release(&text);
}

// Only a window with a published element list is renamed; its header is drawn again at once and
// reaches the screen with the window's next recomposition. The taskbar reads the name on the
// main loop meanwhile, so the bytes are stored one by one, atomically.
void hook_rename(uint64_t id, uint8_t* name, uint64_t length) {
  object* o = window_of_caller(id);
  if (!o || !object_elements(o)) return;
  uint8_t n = uint8_t(length);
  if (n > OBJECT_NAME_CAPACITY) n = OBJECT_NAME_CAPACITY;
  for (uint8_t i = 0; i < n; i++) __atomic_store_n(&o->name[i], name[i], __ATOMIC_RELAXED);
  __atomic_store_n(&o->name_length, n, __ATOMIC_RELAXED);
  name[n] = 0;
  interface_draw_header(o);
  taskbar_refresh_request();
}

// A hidden window (minimized, say) stays hidden: only the taskbar or its owner's menu shows it.
void hook_flush(uint64_t id) {
  object* o = window_of_caller(id);
  if (!o) return;
  uint16_t flags = object_flags(o);
  if (flags & OBJECT_FLAG_NEW) {
    window_show_first(o);
  } else if (flags & OBJECT_FLAG_VISIBLE) {
    object_flags_set(o, OBJECT_FLAG_FLUSH);
  }
}

// Every object of the task, its windows and their submenu windows, is marked; flag processing
// hides and frees them. Under the object lock a marked object is still in the list, so the mark
// never lands on a record the main loop has just freed. The system's own task is refused: its
// objects (the desktop, the taskbar, the cursor) live as long as the system does.
void hook_release_task(uint64_t task_id) {
  if (task_id == own_task_id) return;
  object_lock_take();
  for (uint64_t i = 0; i < object_list_count; i++) {
    object* o = object_list[i];
    if (o->pid == task_id) object_flags_set(o, OBJECT_FLAG_RELEASE);
  }
  object_lock_give();
}

// Entries 1, 2 and 3 of the kernel's hook table, then the four hook slots. Clients can reach the
// system from here on.
void hooks_install() {
  if (uint64_t table = kernel_read(kernel->hook_table)) {
    auto* entries = reinterpret_cast<uint64_t*>(table);
    entries[HOOK_TABLE_CREATE] = reinterpret_cast<uint64_t>(hook_create);
    entries[HOOK_TABLE_RENAME] = reinterpret_cast<uint64_t>(hook_rename);
    entries[HOOK_TABLE_FLUSH] = reinterpret_cast<uint64_t>(hook_flush);
  }
  kernel->hook_create = hook_create;
  kernel->hook_rename = hook_rename;
  kernel->hook_flush = hook_flush;
  kernel->hook_release_task = hook_release_task;
}

// The reverse of hooks_install: the slots first, so that a client reading them finds no system.
void hooks_remove() {
  __atomic_store_n(&kernel->hook_create, nullptr, __ATOMIC_RELEASE);
  __atomic_store_n(&kernel->hook_rename, nullptr, __ATOMIC_RELEASE);
  __atomic_store_n(&kernel->hook_flush, nullptr, __ATOMIC_RELEASE);
  __atomic_store_n(&kernel->hook_release_task, nullptr, __ATOMIC_RELEASE);
  if (uint64_t table = kernel_read(kernel->hook_table)) {
    auto* entries = reinterpret_cast<uint64_t*>(table);
    entries[HOOK_TABLE_CREATE] = entries[HOOK_TABLE_RENAME] = entries[HOOK_TABLE_FLUSH] = 0;
  }
}

}  // namespace tessera
