// Menus: the options of a window's menu bar, and the submenu windows that open under them. A
// submenu window is measured, created, filled with its rows and drawn here, on the client task
// that creates the window.
#include "core/object/object.h"
#include "draw/text.h"
#include "interface/compile_internal.h"
#include "interface/interface.h"
#include "interface/look.h"
#include "kernel/kernel_interface.h"

namespace tessera {

namespace {

constexpr uint16_t OPTION_PADDING = 12;  // pixels beside an option's text
constexpr int16_t MENU_BAR_Y = 21;
constexpr uint16_t MENU_OPTION_HEIGHT = 20;
constexpr int16_t SUBMENU_TEXT_X = 6;
constexpr uint16_t SUBMENU_ROW_HEIGHT = 16;
// A row's y is a signed 16-bit value: row 2048 would stand at -32768, outside the window, so the
// options after the 2048th are passed over by the measuring and the rows alike.
constexpr uint64_t SUBMENU_ROWS_MAX = 2048;

// Only "option" keys holding an object make options and rows; everything else is passed over, by
// the measuring and the writing alike.
bool is_option(const json_cursor* pair) {
  return key_is(pair, "option") && pair->kind == JSON_KIND_OBJECT;
}

// An option's keys; a key given twice counts with its last value. With submenus, every "submenu"
// key holding an object makes its window as it is read, and the option keeps the id of the last
// one; without, "submenu" is passed over (the rows of a submenu window: submenus do not nest).
struct option_fields {
  int16_t id;
  bool has_value;
  value_text text;
  uint64_t submenu_id;
};

option_fields option_read(const json_cursor* option, bool submenus) {
  option_fields fields{0, false, value_text{nullptr, 0}, 0};
  json_cursor pair;
  uint8_t* text = value_object(option);
  for (bool more = json_has_pair(json_init(&pair, text)); more; more = json_next(&pair)) {
    if (key_is(&pair, "id")) {
      fields.id = int16_t(value_number(&pair));
    } else if (key_is(&pair, "value")) {
      fields.has_value = true;
      fields.text = value_string(&pair, ELEMENT_OPTION_TEXT_CAPACITY);
    } else if (submenus && key_is(&pair, "submenu")) {
      if (uint8_t* submenu = value_object(&pair))
        fields.submenu_id = interface_menu_create(submenu);
    }
  }
  return fields;
}

// Texts with a byte outside 32..126 measure 0, so their options are as wide as an empty one.
uint16_t option_width(value_text text) {
  return uint16_t(text_width(FONT_DEFAULT, text.bytes, text.length) + OPTION_PADDING);
}

void option_write(element_option* element, const option_fields& fields, int16_t x, int16_t y,
                  uint16_t width, uint16_t height) {
  element->rectangle.id = fields.id;
  element->rectangle.x = x;
  element->rectangle.y = y;
  element->rectangle.width = width;
  element->rectangle.height = height;
  element->text_length = text_store(element->text, fields.text);
}

struct submenu_measure {
  uint64_t rows;
  uint16_t width;
};

submenu_measure submenu_measure_rows(uint8_t* text) {
  submenu_measure measure{0, 0};
  json_cursor pair;
  for (bool more = json_has_pair(json_init(&pair, text)); more; more = json_next(&pair)) {
    if (!is_option(&pair)) continue;
    if (measure.rows == SUBMENU_ROWS_MAX) break;
    uint16_t width = option_width(option_read(&pair, false).text);
    if (width > measure.width) measure.width = width;
    measure.rows++;
  }
  return measure;
}

// The submenu windows an option makes: one per "submenu" key holding an object with rows.
uint64_t option_windows(const json_cursor* option) {
  uint64_t windows = 0;
  json_cursor pair;
  for (bool more = json_has_pair(json_init(&pair, value_object(option))); more;
       more = json_next(&pair)) {
    uint8_t* submenu = key_is(&pair, "submenu") ? value_object(&pair) : nullptr;
    if (submenu && submenu_measure_rows(submenu).rows > 0) windows++;
  }
  return windows;
}

// One row per measured option, each 16 pixels high and as wide as the window right of its text
// margin.
void submenu_rows_write(uint8_t* list, uint8_t* text, const submenu_measure& measure) {
  json_cursor pair;
  uint64_t row = 0;
  for (bool more = json_has_pair(json_init(&pair, text)); more; more = json_next(&pair)) {
    if (!is_option(&pair)) continue;
    if (row == measure.rows) break;
    auto* element = reinterpret_cast<element_option*>(list + row * sizeof(element_option));
    element->rectangle.type = ELEMENT_TYPE_SUBMENU_OPTION;
    element->rectangle.size = sizeof(element_option);
    option_write(element, option_read(&pair, false), SUBMENU_TEXT_X,
                 int16_t(row * SUBMENU_ROW_HEIGHT), uint16_t(measure.width - SUBMENU_TEXT_X),
                 SUBMENU_ROW_HEIGHT);
    row++;
  }
}

// The caller holds the object lock.
void submenu_mark_released(uint64_t id) {
  for (uint64_t i = 0; i < object_list_count; i++) {
    if (object_list[i]->id == id) object_flags_set(object_list[i], OBJECT_FLAG_RELEASE);
  }
}

}  // namespace

void menu_add(element_writer* writer, const json_cursor* menu, uint8_t type) {
  uint8_t* text = value_object(menu);
  if (!text) return;
  uint16_t x = 1;  // every "menu" key starts again at the left
  json_cursor pair;
  for (bool more = json_has_pair(json_init(&pair, text)); more; more = json_next(&pair)) {
    if (!is_option(&pair)) continue;
    if (!writer->list) writer->windows += option_windows(&pair);
    auto* element =
        reinterpret_cast<element_option*>(element_add(writer, type, sizeof(element_option)));
    if (!element) continue;
    option_fields fields = option_read(&pair, true);
    uint16_t width = fields.has_value ? option_width(fields.text) : 0;
    option_write(element, fields, int16_t(x), MENU_BAR_Y, width, MENU_OPTION_HEIGHT);
    element->alignment = ELEMENT_ALIGN_CENTER;
    element->submenu_id = fields.submenu_id;
    x = uint16_t(x + width);
  }
}

// Under the object lock, as the release hook marks: a marked object is still in the list, so the
// mark never lands on a record that the main loop has just freed.
void menu_release_submenus(const uint8_t* list) {
  object_lock_take();
  for (const uint8_t* e = list; !element_list_end(e); e += e[1]) {
    if (e[0] != ELEMENT_TYPE_MENU_OPTION) continue;  // only an option has a submenu field
    uint64_t id = reinterpret_cast<const element_option*>(e)->submenu_id;
    if (id) submenu_mark_released(id);
  }
  object_lock_give();
}

// A submenu without rows gets no window. When the arena is full or a page allocation fails the
// option is left without a submenu (0); a window whose pixels could not be had is given back at
// once through the release flag.
uint64_t interface_menu_create(uint8_t* text) {
  submenu_measure measure = submenu_measure_rows(text);
  if (measure.rows == 0) return 0;
  uint16_t height = uint16_t(measure.rows * SUBMENU_ROW_HEIGHT);
  object* s = object_create(0, 0, measure.width, height, OBJECT_FLAG_MENU | OBJECT_FLAG_POPUP);
  if (!s) return 0;
  uint32_t pixel_pages = (s->size_byte + uint32_t(PAGE_BYTES - 1)) / uint32_t(PAGE_BYTES);
  s->base_address = static_cast<uint32_t*>(kernel->memory_alloc_page(pixel_pages));
  if (!s->base_address) {
    object_flags_set(s, OBJECT_FLAG_RELEASE);
    return 0;
  }
  uint64_t list_bytes = measure.rows * sizeof(element_option) + 1;
  auto* list = static_cast<uint8_t*>(kernel->memory_alloc_page(pages_for_bytes(list_bytes)));
  if (list) {
    submenu_rows_write(list, text, measure);
    __atomic_store_n(&s->properties, list, __ATOMIC_RELEASE);
  }
  object_fill(s, LOOK_RAISED);
  interface_draw(s);
  return s->id;
}

}  // namespace tessera
