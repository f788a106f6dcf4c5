// The taskbar's state and its entry row: one entry per client window, in arena record order,
// rebuilt whenever taskbar_refresh asks for it. The clock is clock.cpp. Start at taskbar_update.
#include "taskbar/taskbar.h"

#include "core/object/object.h"
#include "core/system.h"
#include "draw/blend.h"
#include "draw/text.h"
#include "interface/look.h"

namespace tessera {

uint8_t taskbar_refresh;
uint32_t taskbar_clock_last;
object** taskbar_entry_list;
uint64_t taskbar_entry_count;
uint16_t taskbar_entry_width;

namespace {

constexpr uint32_t ENTRY_ACTIVE = LOOK_BORDER;
constexpr uint32_t ENTRY_VISIBLE = LOOK_RAISED;
constexpr uint32_t ENTRY_HIDDEN = LOOK_BAND;
constexpr uint32_t ENTRY_TEXT = 0xFFFFFFFF;
constexpr uint64_t ENTRY_GAP = 2;  // background 2 pixels narrower than the entry
constexpr uint64_t ENTRY_TEXT_ROW = 3;
constexpr uint64_t ENTRY_TEXT_INDENT = 4;

// Columns [from, from + count) of every row of the taskbar.
void taskbar_fill_columns(const object* bar, uint64_t from, uint64_t count, uint32_t color) {
  fill_rectangle(bar->base_address, bar->width, fill_area{from, 0, count, bar->height}, color);
}

// The name as it stands at this moment: a rename on a client task may be writing it, so it is
// copied byte by byte, atomically, before it is measured and drawn. A window that is still new
// has no name yet (its interface may be drawing one right now), so it shows none.
uint64_t entry_name_copy(const object* o, uint8_t* name) {
  if (object_flags(o) & OBJECT_FLAG_NEW) return 0;
  uint64_t n = __atomic_load_n(&o->name_length, __ATOMIC_RELAXED);
  if (n > OBJECT_NAME_CAPACITY) n = OBJECT_NAME_CAPACITY;
  for (uint64_t i = 0; i < n; i++) name[i] = __atomic_load_n(&o->name[i], __ATOMIC_RELAXED);
  return n;
}

// The name stays on its own entry's background: it is cut, character by character, where it
// would cross the entry's edge, so it never reaches the next entry, the gap or the clock.
void entry_name_draw(const object* bar, const object* o, uint64_t x, uint64_t entry) {
  uint8_t name[OBJECT_NAME_CAPACITY];
  uint64_t n = entry_name_copy(o, name);
  if (entry <= ENTRY_TEXT_INDENT + ENTRY_GAP) return;
  uint64_t room = entry - ENTRY_TEXT_INDENT - ENTRY_GAP;
  while (n > 0 && text_width(FONT_DEFAULT, name, n) > room) n--;
  uint32_t* anchor = bar->base_address + ENTRY_TEXT_ROW * bar->width + x + ENTRY_TEXT_INDENT;
  text_draw(FONT_DEFAULT, name, n, ENTRY_TEXT, anchor, bar->width, TEXT_ALIGN_LEFT);
}

uint32_t entry_color(const object* o) {
  if (o == __atomic_load_n(&object_active, __ATOMIC_ACQUIRE)) return ENTRY_ACTIVE;
  return (object_flags(o) & OBJECT_FLAG_VISIBLE) ? ENTRY_VISIBLE : ENTRY_HIDDEN;
}

// Record 0 holds the workbench and is never listed.
void entries_collect() {
  for (uint64_t i = 1; i < OBJECT_ARENA_CAPACITY; i++) {
    object* o = &object_arena[i];
    if (taskbar_lists(o)) taskbar_entry_list[taskbar_entry_count++] = o;
  }
}

// Entries stand side by side from column 0; the last one takes up the remainder of the row
// unless the entries have reached their widest.
void entries_draw(const object* bar, uint64_t row_width) {
  uint64_t width = row_width / taskbar_entry_count;
  if (width > TASKBAR_ENTRY_WIDTH_MAX) width = TASKBAR_ENTRY_WIDTH_MAX;
  taskbar_entry_width = uint16_t(width);
  uint64_t x = 0;
  for (uint64_t k = 0; k < taskbar_entry_count; k++, x += width) {
    object* o = taskbar_entry_list[k];
    uint64_t entry = width;
    if (k + 1 == taskbar_entry_count && width != TASKBAR_ENTRY_WIDTH_MAX) {
      entry += row_width - taskbar_entry_count * width;
    }
    if (entry > ENTRY_GAP) taskbar_fill_columns(bar, x, entry - ENTRY_GAP, entry_color(o));
    entry_name_draw(bar, o, x, entry);
  }
}

// The request is taken before the row is read, so a request that arrives during the rebuild
// brings another rebuild instead of being lost. A taskbar too narrow for an entry row (57
// pixels) keeps an empty entry table: no entry is drawn and no press maps to one.
void entries_rebuild(object* bar) {
  taskbar_entry_count = 0;
  if (bar->width > TASKBAR_CLOCK_RESERVE) {
    uint64_t row_width = bar->width - TASKBAR_CLOCK_RESERVE;
    taskbar_fill_columns(bar, 0, row_width, 0);
    if (taskbar_entry_list) entries_collect();
    if (taskbar_entry_count > 0) entries_draw(bar, row_width);
  }
  object_flags_set(bar, OBJECT_FLAG_FLUSH);
}

}  // namespace

void taskbar_reset(object** entry_list) {
  taskbar_refresh = 1;
  taskbar_clock_last = 0;
  taskbar_entry_list = entry_list;
  taskbar_entry_count = 0;
  taskbar_entry_width = 0;
}

bool taskbar_lists(const object* o) {
  uint16_t flags = object_flags(o);
  return flags != 0 && !(flags & OBJECT_FLAG_MENU) && o->pid != own_task_id;
}

// A taskbar without pixels (start-up could not allocate them) has nothing to draw into.
void taskbar_update() {
  if (!taskbar || !taskbar->base_address) return;
  taskbar_clock_update(taskbar);
  if (__atomic_exchange_n(&taskbar_refresh, uint8_t(0), __ATOMIC_ACQ_REL)) entries_rebuild(taskbar);
}

}  // namespace tessera
