// Hover: every published element list is walked once per iteration, and each element whose hover
// bit changes is redrawn in its own object's pixels and, when the object is shown, repainted.
#include "compositor/zone.h"
#include "core/object/object.h"
#include "input/input.h"
#include "input/input_steps.h"
#include "interface/interface.h"
#include "kernel/kernel_interface.h"

namespace tessera {

namespace {

using element_redraw = void (*)(object* o, uint8_t* element);

void redraw_button(object* o, uint8_t* element) {
  interface_draw_button(o, reinterpret_cast<element_label*>(element));
}

void redraw_control(object* o, uint8_t* element) {
  interface_draw_control(o, element_rectangle_at(element));
}

// An option alone: its own rectangle and text, not the menu bar behind it.
void redraw_option(object* o, uint8_t* element) {
  interface_draw_option(o, reinterpret_cast<element_option*>(element), 0);
}

// Labels have no hover look; the header has no rectangle at all.
constexpr element_redraw ELEMENT_REDRAW[ELEMENT_TYPE_COUNT] = {
    nullptr,         // ELEMENT_TYPE_NULL
    nullptr,         // ELEMENT_TYPE_HEADER
    nullptr,         // ELEMENT_TYPE_LABEL
    redraw_button,   // ELEMENT_TYPE_BUTTON
    redraw_control,  // ELEMENT_TYPE_CONTROL_CLOSE
    redraw_control,  // ELEMENT_TYPE_CONTROL_MINIMIZE
    redraw_control,  // ELEMENT_TYPE_CONTROL_MAXIMIZE
    redraw_option,   // ELEMENT_TYPE_MENU_OPTION
    redraw_option,   // ELEMENT_TYPE_SUBMENU_OPTION
};

// The pointer is read afresh for every element, as the kernel may move it at any time.
void element_hover(object* o, uint8_t* element) {
  element_rectangle* e = element_rectangle_at(element);
  uint16_t px = kernel_read(kernel->mouse_x);
  uint16_t py = kernel_read(kernel->mouse_y);
  bool hit = object_find_by_point(px, py) == o && element_contains(o, e, px, py);
  uint8_t flags =
      hit ? uint8_t(e->flags | ELEMENT_FLAG_HOVER) : uint8_t(e->flags & ~ELEMENT_FLAG_HOVER);
  if (flags == e->flags) return;
  e->flags = flags;
  if (ELEMENT_REDRAW[e->type]) ELEMENT_REDRAW[e->type](o, element);
  if (object_flags(o) & OBJECT_FLAG_VISIBLE) {
    zone_insert_dirty(int16_t(o->x + e->x), int16_t(o->y + e->y), e->width, e->height);
  }
}

}  // namespace

bool element_contains(const object* o, const element_rectangle* e, int32_t px, int32_t py) {
  int32_t left = int32_t(o->x) + e->x;
  int32_t top = int32_t(o->y) + e->y;
  return left < px && px <= left + int32_t(e->width) && top < py && py <= top + int32_t(e->height);
}

void input_hover() {
  for (uint64_t i = 0; i < object_list_size(); i++) {
    object* o = object_list_at(i);
    uint8_t* list = o ? object_elements(o) : nullptr;
    if (!list) continue;
    for (uint8_t* element = list; !element_list_end(element); element += element[1]) {
      if (element_has_rectangle(element)) element_hover(o, element);
    }
  }
}

}  // namespace tessera
