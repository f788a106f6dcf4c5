// Pointer and keyboard: keys to the active window's owner, hover, presses, releases and drags.
#pragma once

#include <cstddef>
#include <cstdint>

struct object;

constexpr uint8_t MESSAGE_TYPE_KEY = 2;
constexpr uint8_t MESSAGE_TYPE_ELEMENT = 3;  // a button, menu option or submenu row was clicked
constexpr uint16_t KEY_CODE_CONSOLE = 92;    // backslash starts "console"

struct __attribute__((packed)) key_message {
  uint8_t reserved_0[24];
  uint8_t type;
  uint16_t key;
  uint8_t reserved_27[37];
};
static_assert(sizeof(key_message) == 64);
static_assert(offsetof(key_message, type) == 24);
static_assert(offsetof(key_message, key) == 25);

// Sent to the owner of a window when a press and its release both land on one of its buttons,
// menu options without submenu or submenu rows, and that element's id is not 0.
struct __attribute__((packed)) element_message {
  uint8_t reserved_0[24];
  uint8_t type;          // MESSAGE_TYPE_ELEMENT
  int16_t element_id;    // the element's id from the interface text
  uint8_t element_type;  // ELEMENT_TYPE_BUTTON, _MENU_OPTION or _SUBMENU_OPTION
  uint8_t reserved_28[36];
};
static_assert(sizeof(element_message) == 64);
static_assert(offsetof(element_message, type) == 24);
static_assert(offsetof(element_message, element_id) == 25);
static_assert(offsetof(element_message, element_type) == 27);

extern uint8_t mouse_left_held;
extern uint8_t header_drag;

void input_reset();
void input_handle();
object* object_find_by_point(uint16_t x, uint16_t y);
