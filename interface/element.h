// The compiled interface of a window: a packed run of fixed-layout element records ending with a
// zero byte, held in the object's properties. The compiler writes it; drawing, input and the
// hooks read it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessera {

struct object;

constexpr uint8_t ELEMENT_TYPE_NULL = 0;
constexpr uint8_t ELEMENT_TYPE_HEADER = 1;
constexpr uint8_t ELEMENT_TYPE_LABEL = 2;
constexpr uint8_t ELEMENT_TYPE_BUTTON = 3;
constexpr uint8_t ELEMENT_TYPE_CONTROL_CLOSE = 4;
constexpr uint8_t ELEMENT_TYPE_CONTROL_MINIMIZE = 5;
constexpr uint8_t ELEMENT_TYPE_CONTROL_MAXIMIZE = 6;
constexpr uint8_t ELEMENT_TYPE_MENU_OPTION = 7;
constexpr uint8_t ELEMENT_TYPE_SUBMENU_OPTION = 8;
constexpr uint8_t ELEMENT_TYPE_COUNT = 9;

constexpr uint8_t ELEMENT_FLAG_HOVER = 0x40;
constexpr uint8_t ELEMENT_ALIGN_CENTER = 0x01;
constexpr uint8_t ELEMENT_ALIGN_RIGHT = 0x02;

constexpr uint64_t ELEMENT_HEADER_NAME_CAPACITY = 32;
constexpr uint64_t ELEMENT_LABEL_TEXT_CAPACITY = 224;
constexpr uint64_t ELEMENT_OPTION_TEXT_CAPACITY = 70;

struct __attribute__((packed)) element_header {
  uint8_t type;
  uint8_t size;
  uint8_t name_length;
  uint8_t name[ELEMENT_HEADER_NAME_CAPACITY];
};

struct __attribute__((packed)) element_rectangle {
  uint8_t type;
  uint8_t size;
  uint8_t flags;
  uint8_t reserved;
  int16_t id;
  int16_t x;
  int16_t y;
  uint16_t width;
  uint16_t height;
};

struct __attribute__((packed)) element_label {
  element_rectangle rectangle;
  uint8_t alignment;
  uint8_t text_length;
  uint8_t text[ELEMENT_LABEL_TEXT_CAPACITY];
};

struct __attribute__((packed)) element_option {
  element_rectangle rectangle;
  uint16_t reserved;
  uint64_t submenu_id;
  uint8_t alignment;
  uint8_t text_length;
  uint8_t text[ELEMENT_OPTION_TEXT_CAPACITY];
};

static_assert(sizeof(element_header) == 35);
static_assert(sizeof(element_rectangle) == 14);
static_assert(sizeof(element_label) == 240);
static_assert(offsetof(element_label, alignment) == 14);
static_assert(offsetof(element_label, text_length) == 15);
static_assert(offsetof(element_label, text) == 16);
static_assert(sizeof(element_option) == 96);
static_assert(offsetof(element_option, submenu_id) == 16);
static_assert(offsetof(element_option, alignment) == 24);
static_assert(offsetof(element_option, text_length) == 25);
static_assert(offsetof(element_option, text) == 26);
static_assert(offsetof(element_rectangle, flags) == 2);
static_assert(offsetof(element_rectangle, id) == 4);
static_assert(offsetof(element_rectangle, x) == 6);
static_assert(offsetof(element_rectangle, width) == 10);

// Readers walk a list by each record's size byte and stop at the end byte. A record without a
// size also ends the walk, so that no damaged list can hold a reader in place forever.
inline bool element_list_end(const uint8_t* element) {
  return element[0] == ELEMENT_TYPE_NULL || element[1] == 0;
}

}  // namespace tessera
