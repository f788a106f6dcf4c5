// The object arena and the stacking list: creation under the one lock, lookup, insertion,
// raising and the choice of the active object. Freeing is in release.cpp, what the flags cause
// each iteration in lifecycle.cpp. Start reading at object_create.
#include "core/object/object.h"

#include "core/object/list.h"
#include "draw/blend.h"
#include "kernel/kernel_interface.h"

namespace tessera {

object* object_arena;
object** object_list;
uint64_t object_list_count;
uint64_t object_id_last;
uint8_t object_lock;
object* object_active;
object* object_selected;

// The list never fills: there are more entries than records.
static_assert(OBJECT_LIST_CAPACITY > OBJECT_ARENA_CAPACITY);

// A pixel buffer of width x height is addressed with a 32-bit byte count (size_byte).
constexpr uint64_t OBJECT_SIZE_BYTE_MAX = UINT32_MAX;

namespace {

// Per arena record: the records its window holds for the submenu windows its interface is still
// to make. The core's own storage, so that start-up takes no page for it.
uint8_t share_promised[OBJECT_ARENA_CAPACITY];
static_assert(OBJECT_TASK_SHARE <= UINT8_MAX);

}  // namespace

void object_reset(object* arena, object** list) {
  object_arena = arena;
  object_list = list;
  object_list_count = 0;
  object_id_last = 0;
  object_lock = 0;
  object_active = nullptr;
  object_selected = nullptr;
  __builtin_memset(share_promised, 0, sizeof share_promised);
}

void object_lock_take() {
  while (__atomic_exchange_n(&object_lock, 1, __ATOMIC_ACQUIRE) != 0) __builtin_ia32_pause();
}

void object_lock_give() {
  __atomic_store_n(&object_lock, 0, __ATOMIC_RELEASE);
}

namespace {

object* arena_free_record() {
  for (uint64_t i = 0; i < OBJECT_ARENA_CAPACITY; i++)
    if (object_flags(&object_arena[i]) == 0) return &object_arena[i];
  return nullptr;
}

// The flags word goes in last, with release ordering: whoever sees OBJECT_FLAG_EXIST sees the
// rest of the record. The pixel pointer is cleared so that a reused record never points at the
// pages of the object it held before.
void record_fill(object* o, int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t flags) {
  o->x = x;
  o->y = y;
  o->width = width;
  o->height = height;
  o->base_address = nullptr;
  o->size_byte = uint32_t(width) * height * 4;
  o->id = ++object_id_last;
  o->pid = kernel->task_id_current();
  o->name_length = 0;
  __builtin_memset(o->name, 0, sizeof o->name);
  __atomic_store_n(&o->properties, nullptr, __ATOMIC_RELEASE);
  __atomic_store_n(&o->flags, uint16_t(flags | OBJECT_FLAG_EXIST), __ATOMIC_RELEASE);
}

bool is_top_layer_of_other_task(const object* e) {
  return (object_flags(e) & OBJECT_FLAG_TOP_LAYER) && e->pid != kernel->task_id_current();
}

// Entries move up from the top down, and the count is published last: a walker going up never
// misses an entry (it may see one twice), and never sees a pointer that is not an object.
void list_open_at(uint64_t index) {
  for (uint64_t j = object_list_count; j > index; j--) object_list_store(j, object_list[j - 1]);
}

bool object_size_fits(uint16_t width, uint16_t height) {
  return uint64_t(width) * height * 4 <= OBJECT_SIZE_BYTE_MAX && object_arena && object_list;
}

// The records the task holds and has been promised; the caller holds the lock.
uint64_t share_held(uint64_t pid) {
  uint64_t held = 0;
  for (uint64_t i = 0; i < object_list_count; i++)
    if (object_list[i]->pid == pid) held += 1 + share_promised[object_list[i] - object_arena];
  return held;
}

// Creation proper; the caller holds the lock.
object* create_locked(int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t flags) {
  object* o = arena_free_record();
  if (!o) return nullptr;
  record_fill(o, x, y, width, height, flags);
  share_promised[o - object_arena] = 0;
  object_insert(o);
  __atomic_store_n(&object_active, o, __ATOMIC_RELEASE);
  return o;
}

}  // namespace

object* object_create(int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t flags) {
  if (!object_size_fits(width, height)) return nullptr;
  object_lock_take();
  object* o = create_locked(x, y, width, height, flags);
  object_lock_give();
  return o;
}

object* object_create_within_share(int16_t x, int16_t y, uint16_t width, uint16_t height,
                                   uint16_t flags, uint64_t submenus) {
  if (!object_size_fits(width, height)) return nullptr;
  object_lock_take();
  object* o = nullptr;
  if (share_held(kernel->task_id_current()) + 1 + submenus <= OBJECT_TASK_SHARE) {
    o = create_locked(x, y, width, height, flags);
    if (o) share_promised[o - object_arena] = uint8_t(submenus);
  }
  object_lock_give();
  return o;
}

// While the interface is built, its submenu windows count twice (as records and as promised):
// another window of the same task may be refused a little early then, never let past the share.
void object_share_settle(object* o) {
  object_lock_take();
  share_promised[o - object_arena] = 0;
  object_lock_give();
}

// A client's object lands directly below the first top-layer object of another task (the
// taskbar); the system's own objects pass over their own top layer and land on top. The caller
// holds object_lock (object_create does).
void object_insert(object* o) {
  uint64_t i = 0;
  while (object_list[i] && !is_top_layer_of_other_task(object_list[i])) i++;
  list_open_at(i);
  object_list_store(i, o);
  __atomic_fetch_add(&object_list_count, 1, __ATOMIC_RELEASE);
}

// Under the lock, so that a hook never misses its window while the main loop rearranges the list.
object* object_find_by_id(uint64_t id) {
  object* found = nullptr;
  object_lock_take();
  for (uint64_t i = 0; i < object_list_count && !found; i++)
    if (object_list[i]->id == id) found = object_list[i];
  object_lock_give();
  return found;
}

uint64_t object_count_of_task(uint64_t pid) {
  uint64_t count = 0;
  object_lock_take();
  for (uint64_t i = 0; i < object_list_count; i++) count += object_list[i]->pid == pid ? 1 : 0;
  object_lock_give();
  return count;
}

void object_raise(object* o) {
  object_lock_take();
  uint64_t j = object_list_index(o) + 1;
  if (j <= object_list_count) {
    for (; j < object_list_count && !(object_flags(object_list[j]) & OBJECT_FLAG_TOP_LAYER); j++)
      object_list_store(j - 1, object_list[j]);
    object_list_store(j - 1, o);
  }
  object_lock_give();
}

// Walks down from the top: everything above the first top-layer object is passed over, then the
// first visible object below the top layer becomes active. A list without such an object (no top
// layer above a visible object) leaves no active object at all.
void object_active_select() {
  bool top_layer_passed = false;
  object* chosen = nullptr;
  for (uint64_t i = object_list_size(); i-- > 0 && !chosen;) {
    object* o = object_list_at(i);
    if (!o) continue;
    uint16_t flags = object_flags(o);
    if (!top_layer_passed) {
      top_layer_passed = flags & OBJECT_FLAG_TOP_LAYER;
    } else if ((flags & OBJECT_FLAG_VISIBLE) && !(flags & OBJECT_FLAG_TOP_LAYER)) {
      chosen = o;
    }
  }
  __atomic_store_n(&object_active, chosen, __ATOMIC_RELEASE);
}

void object_fill(object* o, uint32_t color) {
  if (o && o->base_address) fill_span(o->base_address, o->size_byte / sizeof(uint32_t), color);
}

void object_references_drop(object* o) {
  object* named = o;
  __atomic_compare_exchange_n(&object_active, &named, nullptr, false, __ATOMIC_ACQ_REL,
                              __ATOMIC_RELAXED);
  named = o;
  __atomic_compare_exchange_n(&object_selected, &named, nullptr, false, __ATOMIC_ACQ_REL,
                              __ATOMIC_RELAXED);
}

// Entries above o move down from the bottom up; the count is published once the list is whole.
bool object_list_remove(object* o) {
  object_lock_take();
  uint64_t count = object_list_count;
  uint64_t i = object_list_index(o);
  bool found = i < count;
  if (found) {
    for (; i + 1 < count; i++) object_list_store(i, object_list[i + 1]);
    object_list_store(count - 1, nullptr);
    __atomic_store_n(&object_list_count, count - 1, __ATOMIC_RELEASE);
  }
  object_lock_give();
  return found;
}

}  // namespace tessera
