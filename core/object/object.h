// Objects: every surface on the screen. This header owns the object record and its flags, the
// fixed arena of records, the stacking list (bottom first), the active and selected objects, and
// the operations on them. What the flags cause each main-loop iteration is object_process_flags
// (system/lifecycle.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessera {

constexpr uint16_t OBJECT_FLAG_FLUSH = 0x0001;      // area must be painted again
constexpr uint16_t OBJECT_FLAG_VISIBLE = 0x0002;    // shown
constexpr uint16_t OBJECT_FLAG_FIXED_XY = 0x0004;   // never moved
constexpr uint16_t OBJECT_FLAG_FIXED_Z = 0x0008;    // never raised by a press
constexpr uint16_t OBJECT_FLAG_POPUP = 0x0010;      // hidden by every press of the left button
constexpr uint16_t OBJECT_FLAG_TOP_LAYER = 0x0020;  // stays above the objects of other tasks
constexpr uint16_t OBJECT_FLAG_RECOMPOSE = 0x0040;  // area must be recomposed
constexpr uint16_t OBJECT_FLAG_NEW = 0x0080;        // client window not shown yet
constexpr uint16_t OBJECT_FLAG_RELEASE = 0x0100;    // to be released by the main loop
constexpr uint16_t OBJECT_FLAG_POINTER_TRANSPARENT = 0x0400;  // never found under the pointer
constexpr uint16_t OBJECT_FLAG_MENU = 0x0800;                 // submenu window
constexpr uint16_t OBJECT_FLAG_HEADER = 0x1000;               // window with a header, dragged by it
constexpr uint16_t OBJECT_FLAG_EXIST = 0x8000;                // record in use

constexpr uint64_t OBJECT_NAME_CAPACITY = 32;
constexpr uint64_t OBJECT_ARENA_CAPACITY = 372;
constexpr uint64_t OBJECT_ARENA_PAGES = 8;
constexpr uint64_t OBJECT_LIST_CAPACITY = 4096;
constexpr uint64_t OBJECT_LIST_PAGES = 8;
// The records one client task may hold at once, its windows and their submenu windows together:
// a task cannot take the arena from the others. Four tasks at their full share still leave room
// for the system's own objects, which are never counted against a share.
constexpr uint64_t OBJECT_TASK_SHARE = 90;
static_assert(4 * OBJECT_TASK_SHARE < OBJECT_ARENA_CAPACITY);

struct object {
  int16_t x;
  int16_t y;
  uint16_t width;
  uint16_t height;
  uint32_t* base_address;  // width x height pixels, stride width
  uint32_t size_byte;      // width x height x 4
  uint64_t id;
  uint8_t* properties;  // compiled element list, or null
  uint16_t flags;       // 0 exactly when the record is free
  uint8_t name_length;
  uint8_t name[OBJECT_NAME_CAPACITY];
  uint64_t pid;  // owning task
};
static_assert(sizeof(object) == 88);
static_assert(OBJECT_ARENA_CAPACITY * sizeof(object) <= OBJECT_ARENA_PAGES * 4096);
static_assert(OBJECT_LIST_CAPACITY * sizeof(object*) <= OBJECT_LIST_PAGES * 4096);

extern object* object_arena;  // OBJECT_ARENA_CAPACITY records
extern object** object_list;  // OBJECT_LIST_CAPACITY entries, index 0 is the bottom
extern uint64_t object_list_count;
extern uint64_t object_id_last;
extern uint8_t object_lock;
extern object* object_active;
extern object* object_selected;

// Flag words are changed from client tasks and the main loop at once: every read-modify-write
// is atomic so that neither side loses the other's change.
inline uint16_t object_flags(const object* o) {
  return __atomic_load_n(&o->flags, __ATOMIC_ACQUIRE);
}
inline void object_flags_set(object* o, uint16_t bits) {
  __atomic_fetch_or(&o->flags, bits, __ATOMIC_ACQ_REL);
}
inline void object_flags_clear(object* o, uint16_t bits) {
  __atomic_fetch_and(&o->flags, static_cast<uint16_t>(~bits), __ATOMIC_ACQ_REL);
}
inline void object_flags_toggle(object* o, uint16_t bits) {
  __atomic_fetch_xor(&o->flags, bits, __ATOMIC_ACQ_REL);
}

// The list is read by the main loop while a client's object_create inserts into it: entries and
// the count are loaded atomically, and a walker skips null entries (an insertion publishes the
// count only after it has shifted the entries above its index up).
inline uint64_t object_list_size() {
  return __atomic_load_n(&object_list_count, __ATOMIC_ACQUIRE);
}
inline object* object_list_at(uint64_t index) {
  return __atomic_load_n(&object_list[index], __ATOMIC_ACQUIRE);
}

// The active and the selected object are written only through these: the main loop sets them,
// and a release drops an object from both (only where it is still named: a client's
// object_create may just have made its own object active).
inline object* object_active_get() {
  return __atomic_load_n(&object_active, __ATOMIC_ACQUIRE);
}
inline void object_active_set(object* o) {
  __atomic_store_n(&object_active, o, __ATOMIC_RELEASE);
}
inline void object_selected_set(object* o) {
  __atomic_store_n(&object_selected, o, __ATOMIC_RELEASE);
}
void object_references_drop(object* o);

// The one lock: creators take it for the whole creation, and the main loop takes it while it
// rearranges the list (raise, release), so the list has one writer at a time. Never held while
// waiting on anything else.
void object_lock_take();
void object_lock_give();

// Resets every global above to its start value. The stores come from system_init; with a null
// arena or list no object can be created and every walk finds an empty list.
void object_reset(object* arena, object** list);

object* object_create(int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t flags);
// object_create for a client's window that its interface will give `submenus` submenu windows:
// null when the calling task's records, with those promised to its windows still being built,
// would pass OBJECT_TASK_SHARE. The test and the taking are one step under the lock, so threads
// of one task creating at once never pass the share together. The window holds the submenus'
// records until object_share_settle.
object* object_create_within_share(int16_t x, int16_t y, uint16_t width, uint16_t height,
                                   uint16_t flags, uint64_t submenus);
// The window's interface is built (or given up): the records it held for submenus go back.
void object_share_settle(object* o);
object* object_find_by_id(uint64_t id);
// The objects of a task in the list, counted under the lock (records promised to a window that
// is still being built are not among them).
uint64_t object_count_of_task(uint64_t pid);
void object_raise(object* o);
void object_insert(object* o);
void object_active_select();
// Stores color into every pixel the object's buffer holds; an object without pixels is left alone.
void object_fill(object* o, uint32_t color);

}  // namespace tessera
