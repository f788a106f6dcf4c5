// Element activation: a press remembers the button, menu option without submenu or submenu row it
// started on; when the release lands on that same element, the window's owner gets an element
// message with the element's id. Nothing else of a press or release depends on this.
#include "core/object/object.h"
#include "input/input.h"
#include "input/input_steps.h"
#include "interface/interface.h"
#include "kernel/abi.h"
#include "kernel/kernel_interface.h"

namespace tessera {

namespace {

// The pressed element, by its object's id and its offset in the object's list: the object may be
// released between press and release, and a record freed meanwhile is never taken for it.
uint64_t pressed_object_id;
uint64_t pressed_offset;

// Elements that report a click: buttons, options that open no submenu, and submenu rows. An
// element with id 0 reports nothing.
bool element_activates(const uint8_t* element) {
  const auto* r = reinterpret_cast<const element_rectangle*>(element);
  if (r->id == 0) return false;
  if (r->type == ELEMENT_TYPE_BUTTON || r->type == ELEMENT_TYPE_SUBMENU_OPTION) return true;
  return r->type == ELEMENT_TYPE_MENU_OPTION &&
         reinterpret_cast<const element_option*>(element)->submenu_id == 0;
}

// The first reporting element of o under the point, or null.
uint8_t* element_reporting_at(const object* o, int32_t px, int32_t py) {
  uint8_t* list = object_elements(o);
  if (!list) return nullptr;
  for (uint8_t* element = list; !element_list_end(element); element += element[1]) {
    if (!element_has_rectangle(element) || !element_activates(element)) continue;
    if (element_contains(o, element_rectangle_at(element), px, py)) return element;
  }
  return nullptr;
}

// The release lands on the pressed object when it is still the one under the pointer; a submenu
// was hidden by the press itself, so there it is enough that the pointer is still over the row.
bool release_lands_on(const object* o, int32_t px, int32_t py) {
  uint16_t flags = object_flags(o);
  if (flags & OBJECT_FLAG_RELEASE) return false;
  if (flags & OBJECT_FLAG_MENU) return true;
  return object_find_by_point(uint16_t(px), uint16_t(py)) == o;
}

}  // namespace

void activation_reset() {
  pressed_object_id = 0;
  pressed_offset = 0;
}

void activation_press(const object* p, int32_t px, int32_t py) {
  activation_reset();
  uint8_t* element = p ? element_reporting_at(p, px, py) : nullptr;
  if (!element) return;
  pressed_object_id = p->id;
  pressed_offset = uint64_t(element - object_elements(p));
}

void activation_release(int32_t px, int32_t py) {
  uint64_t id = pressed_object_id;
  uint64_t offset = pressed_offset;
  activation_reset();
  if (id == 0) return;
  object* o = object_find_by_id(id);
  if (!o || !release_lands_on(o, px, py)) return;
  uint8_t* element = object_elements(o) + offset;
  if (!element_contains(o, element_rectangle_at(element), px, py)) return;
  element_message message{};
  message.type = MESSAGE_TYPE_ELEMENT;
  message.element_id = element_rectangle_at(element)->id;
  message.element_type = element[0];
  kernel->ipc_send(o->pid, &message);
}

}  // namespace tessera
