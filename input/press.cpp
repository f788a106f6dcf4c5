// What a press and a release of the left button do: raising and activating, the taskbar entries,
// the start of a header drag, popups; on release the close and minimize controls and submenus.
#include "compositor/zone.h"
#include "core/object/object.h"
#include "core/system.h"
#include "input/input.h"
#include "input/input_steps.h"
#include "interface/interface.h"
#include "interface/look.h"
#include "kernel/kernel_interface.h"
#include "taskbar/taskbar.h"

namespace tessera {

namespace {

// Raised objects are repainted, and so is the cursor object, which may now lie below them.
void raise_and_flush(object* o) {
  object_raise(o);
  object_flags_set(o, OBJECT_FLAG_FLUSH);
  object_flags_set(cursor, OBJECT_FLAG_FLUSH);
}

// A press on a taskbar entry shows a hidden window, hides the active one, or activates another.
// The row may be older than this iteration's releases: an entry whose record no longer holds a
// listed window is not acted on.
void taskbar_entry_press(object* e) {
  if (!taskbar_lists(e)) return;
  uint16_t flags = object_flags(e);
  if (!(flags & OBJECT_FLAG_VISIBLE)) {
    object_flags_set(e, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH);
    object_active_set(e);
  } else if (e == object_active_get()) {
    object_flags_clear(e, OBJECT_FLAG_VISIBLE);
    object_flags_set(e, OBJECT_FLAG_RECOMPOSE);
    object_active_select();
  } else {
    object_active_set(e);
    if (!(flags & OBJECT_FLAG_FIXED_Z)) raise_and_flush(e);
  }
}

// Whether the press went to the taskbar's entry row (which then decides what it does).
bool taskbar_press(const object* p, uint16_t px) {
  if (p != taskbar || taskbar_entry_count == 0) return false;
  if (taskbar_entry_width != 0) {
    uint64_t index = px / taskbar_entry_width;
    if (index < taskbar_entry_count) taskbar_entry_press(taskbar_entry_list[index]);
  }
  return true;
}

// The pointer's offsets inside p where the press is taken; a pointer that jumped in the press
// iteration counts where it landed. The grab takes the header band's rows from the frame's top
// ring down to the one above its last, and its columns up to the first column of the control
// slots.
bool header_grabbed(const object* p, uint16_t px, uint16_t py) {
  if (!(object_flags(p) & OBJECT_FLAG_HEADER)) return false;
  int32_t row = int32_t(py) - p->y;
  int32_t column = int32_t(px) - p->x;
  look_area band = look_header_band(p->width);
  return row < band.bottom && column <= band.right + 1;
}

void press_on(object* p, uint16_t px, uint16_t py) {
  taskbar_refresh_request();
  bool move_key = kernel_read(kernel->key_move_modifier) != 0;
  if (!(object_flags(p) & OBJECT_FLAG_FIXED_Z) && !move_key) raise_and_flush(p);
  if (!taskbar_press(p, px) && !move_key) object_active_set(p);
  if (header_grabbed(p, px, py)) header_drag = 1;
}

// A submenu opens below its option, moved left and up as far as it takes to keep it on the
// screen and clear of the taskbar, but never past the screen's top-left corner.
int16_t submenu_position(int32_t position, int32_t end, int32_t limit, int32_t size) {
  int32_t placed = end > limit ? limit - size : position;
  return int16_t(placed) < 0 ? int16_t(0) : int16_t(placed);
}

void submenu_show(const object* r, const element_option* option) {
  if (option->submenu_id == 0) return;
  object* s = object_find_by_id(option->submenu_id);
  if (!s) return;
  const element_rectangle& e = option->rectangle;
  int32_t left = int32_t(r->x) + e.x;
  int32_t bottom = int32_t(r->y) + e.y + int32_t(e.height);
  int32_t taskbar_height = taskbar ? taskbar->height : 0;
  s->x = submenu_position(left, left + int32_t(e.width), int32_t(screen_width), s->width);
  s->y = submenu_position(bottom, bottom, int32_t(screen_height) - taskbar_height, s->height);
  object_raise(s);
  object_flags_set(s, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH);
}

using release_action = void (*)(object* r, uint8_t* element);

void release_close(object* r, uint8_t*) {
  kernel->task_close(r->pid);
}

void release_minimize(object* r, uint8_t*) {
  object_flags_clear(r, OBJECT_FLAG_VISIBLE);
  object_flags_set(r, OBJECT_FLAG_FLUSH | OBJECT_FLAG_RECOMPOSE);
  object_active_select();
  taskbar_refresh_request();
}

void release_option(object* r, uint8_t* element) {
  submenu_show(r, reinterpret_cast<element_option*>(element));
}

// The element types that act when the button is released over them; every other type is passed
// over.
constexpr release_action RELEASE_ACTION[ELEMENT_TYPE_COUNT] = {
    nullptr,           // ELEMENT_TYPE_NULL
    nullptr,           // ELEMENT_TYPE_HEADER
    nullptr,           // ELEMENT_TYPE_LABEL
    nullptr,           // ELEMENT_TYPE_BUTTON
    release_close,     // ELEMENT_TYPE_CONTROL_CLOSE
    release_minimize,  // ELEMENT_TYPE_CONTROL_MINIMIZE
    nullptr,           // ELEMENT_TYPE_CONTROL_MAXIMIZE
    release_option,    // ELEMENT_TYPE_MENU_OPTION
    nullptr,           // ELEMENT_TYPE_SUBMENU_OPTION
};

// The first acting element under the pointer acts, and ends the walk.
void release_on(object* r, uint16_t px, uint16_t py) {
  uint8_t* list = object_elements(r);
  if (!list) return;
  for (uint8_t* element = list; !element_list_end(element); element += element[1]) {
    if (!element_has_rectangle(element) || !RELEASE_ACTION[element[0]]) continue;
    if (!element_contains(r, element_rectangle_at(element), px, py)) continue;
    RELEASE_ACTION[element[0]](r, element);
    return;
  }
}

}  // namespace

void object_hide_popups() {
  constexpr uint16_t SHOWN_POPUP = OBJECT_FLAG_VISIBLE | OBJECT_FLAG_POPUP;
  for (uint16_t i = 0; i < object_list_size(); i++) {
    object* o = object_list_at(i);
    if (o && (object_flags(o) & SHOWN_POPUP) == SHOWN_POPUP) {
      object_flags_clear(o, OBJECT_FLAG_VISIBLE);
      zone_insert_by_object(o);
    }
  }
}

void input_press() {
  mouse_left_held = 1;
  uint16_t px = kernel_read(kernel->mouse_x);
  uint16_t py = kernel_read(kernel->mouse_y);
  object* p = object_find_by_point(px, py);
  object_selected_set(p);
  if (p && !(object_flags(p) & OBJECT_FLAG_MENU)) press_on(p, px, py);
  activation_press(p, px, py);
  object_hide_popups();
}

void input_release() {
  uint16_t px = kernel_read(kernel->mouse_x);
  uint16_t py = kernel_read(kernel->mouse_y);
  if (object* r = object_find_by_point(px, py)) release_on(r, px, py);
  activation_release(px, py);
  mouse_left_held = 0;
}

}  // namespace tessera
