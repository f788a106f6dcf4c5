// The interface compiler: a window's squeezed interface text becomes its element list. The
// top-level keys are a table (TOP_LEVEL_KEYS); menus and submenu windows are in menu.cpp.
#include <cstddef>

#include "core/object/object.h"
#include "interface/compile_internal.h"
#include "interface/interface.h"
#include "interface/look.h"
#include "kernel/kernel_interface.h"

namespace tessera {

namespace {

void header_add(element_writer* writer, const json_cursor* value, uint8_t type) {
  auto* element =
      reinterpret_cast<element_header*>(element_add(writer, type, sizeof(element_header)));
  if (!element) return;
  // Names longer than the field are cut, as the rename hook cuts them.
  element->name_length =
      text_store(element->name, value_string(value, ELEMENT_HEADER_NAME_CAPACITY));
  object_flags_set(writer->o, OBJECT_FLAG_HEADER);
}

// The controls fill 20-pixel slots from the right edge inward, on the frame's top row.
struct management_control {
  int64_t bit;
  uint8_t type;
};
constexpr management_control MANAGEMENT_CONTROLS[] = {
    {0x1, ELEMENT_TYPE_CONTROL_CLOSE},
    {0x2, ELEMENT_TYPE_CONTROL_MAXIMIZE},
    {0x4, ELEMENT_TYPE_CONTROL_MINIMIZE},
};

void management_add(element_writer* writer, const json_cursor* value, uint8_t) {
  int64_t bits = value_number(value);
  uint16_t slot = 1;
  for (const management_control& control : MANAGEMENT_CONTROLS) {
    if (!(bits & control.bit)) continue;
    auto* element = reinterpret_cast<element_rectangle*>(
        element_add(writer, control.type, sizeof(element_rectangle)));
    if (element) {
      element->x = int16_t(look_control_slot_x(writer->o->width, slot));
      element->width = uint16_t(LOOK_CONTROL_SIZE);
      element->height = uint16_t(LOOK_CONTROL_SIZE);
    }
    slot++;
  }
}

// "x" and "y" count from the content area, one pixel inside the frame; sizes are stored as given.
struct coordinate_key {
  const char* name;
  uint64_t length;
  uint64_t offset;  // of the 16-bit field in the element
  uint16_t add;
};
constexpr coordinate_key COORDINATE_KEYS[] = {
    {"x", 1, offsetof(element_rectangle, x), 1},
    {"y", 1, offsetof(element_rectangle, y), 1},
    {"width", 5, offsetof(element_rectangle, width), 0},
    {"height", 6, offsetof(element_rectangle, height), 0},
};

void label_pair_read(element_label* element, const json_cursor* pair) {
  for (const coordinate_key& key : COORDINATE_KEYS) {
    if (!json_key_equals(pair, key.name, key.length)) continue;
    uint16_t field = uint16_t(value_number(pair) + key.add);
    __builtin_memcpy(reinterpret_cast<uint8_t*>(element) + key.offset, &field, sizeof field);
    return;
  }
  if (key_is(pair, "value")) {
    element->text_length =
        text_store(element->text, value_string(pair, ELEMENT_LABEL_TEXT_CAPACITY));
  } else if (element->rectangle.type == ELEMENT_TYPE_BUTTON && key_is(pair, "id")) {
    // A button's "id" names it in the activation message its owner gets; labels keep id 0.
    element->rectangle.id = int16_t(value_number(pair));
  }
}

// A negative position counts from the object's far edge, frame included.
void label_anchor(element_label* element, const object* o) {
  element_rectangle& r = element->rectangle;
  if (r.x < 0) r.x = int16_t(r.x + o->width - r.width - 1);
  if (r.y < 0) r.y = int16_t(r.y + o->height - r.height - 1);
}

// "label" and "button" differ in type and alignment only. A value that is no object gives no
// element.
void label_add(element_writer* writer, const json_cursor* value, uint8_t type) {
  uint8_t* text = value_object(value);
  if (!text) return;
  auto* element =
      reinterpret_cast<element_label*>(element_add(writer, type, sizeof(element_label)));
  if (!element) return;
  element->alignment = type == ELEMENT_TYPE_BUTTON ? ELEMENT_ALIGN_CENTER : 0;
  json_cursor pair;
  for (bool more = json_has_pair(json_init(&pair, text)); more; more = json_next(&pair)) {
    label_pair_read(element, &pair);
  }
  label_anchor(element, writer->o);
}

using key_handler = void (*)(element_writer* writer, const json_cursor* value, uint8_t type);

struct top_level_key {
  const char* name;
  uint64_t length;
  key_handler handler;
  uint8_t type;
};
constexpr top_level_key TOP_LEVEL_KEYS[] = {
    {"header", 6, header_add, ELEMENT_TYPE_HEADER},
    {"management", 10, management_add, ELEMENT_TYPE_NULL},
    {"label", 5, label_add, ELEMENT_TYPE_LABEL},
    {"button", 6, label_add, ELEMENT_TYPE_BUTTON},
    {"menu", 4, menu_add, ELEMENT_TYPE_MENU_OPTION},
};

// Every top-level key in text order; the first name of the table that equals it takes effect.
void compile_walk(element_writer* writer, uint8_t* text) {
  json_cursor pair;
  for (bool more = json_has_pair(json_init(&pair, text)); more; more = json_next(&pair)) {
    for (const top_level_key& key : TOP_LEVEL_KEYS) {
      if (!json_key_equals(&pair, key.name, key.length)) continue;
      key.handler(writer, &pair, key.type);
      break;
    }
  }
}

}  // namespace

uint64_t interface_size(uint8_t* text) {
  element_writer measure{};
  compile_walk(&measure, text);
  return measure.offset + 1;
}

uint64_t interface_windows(uint8_t* text) {
  element_writer measure{};
  compile_walk(&measure, text);
  return measure.windows;
}

// A text that is no object, or an object without pairs, gets an empty list: the end byte alone.
// A failed allocation leaves the object without a list (properties null). A list that would
// outgrow its measured size (its text changed between the two walks) is given back with the
// submenu windows made for it, and the compile fails.
bool interface_compile(object* o) {
  uint8_t* text = o->properties;
  uint64_t bytes = interface_size(text);
  uint64_t pages = pages_for_bytes(bytes);
  auto* list = static_cast<uint8_t*>(kernel->memory_alloc_page(pages));
  bool whole = true;
  if (list) {
    element_writer writer{o, list, 0, bytes - 1, 0, false};
    compile_walk(&writer, text);
    whole = !writer.overflow;
  }
  if (!whole) {
    menu_release_submenus(list);
    kernel->memory_release_page(list, pages);
    list = nullptr;
  }
  __atomic_store_n(&o->properties, list, __ATOMIC_RELEASE);
  return whole;
}

}  // namespace tessera
