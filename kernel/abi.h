// The records a program and the system agree on, beside the kernel table: the window descriptor
// a program hands the create hook, and the messages the system posts to a program's task. Every
// message is 64 bytes with its type at byte 24; a new kind of message gets its type number and
// its record here. The key codes a key message carries are in kernel/keys.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/keys.h"

struct client_descriptor {
  int16_t x;  // not used: a new window is always centred
  int16_t y;
  uint16_t width;         // in: content width; out (with an interface): full width
  uint16_t height;        // in: content height; out (with an interface): full height
  uint64_t base_address;  // out: the pixels as the client sees them
  uint64_t reserved_16;
  uint64_t id;          // out: the window's object id
  uint64_t properties;  // in: address of the interface text, or 0
};
static_assert(sizeof(client_descriptor) == 40);
static_assert(offsetof(client_descriptor, width) == 4);
static_assert(offsetof(client_descriptor, base_address) == 8);
static_assert(offsetof(client_descriptor, id) == 24);
static_assert(offsetof(client_descriptor, properties) == 32);

constexpr uint64_t MESSAGE_BYTES = 64;
constexpr uint64_t MESSAGE_TYPE_OFFSET = 24;

// Message types (the byte at MESSAGE_TYPE_OFFSET).
constexpr uint8_t MESSAGE_TYPE_KEY = 2;
constexpr uint8_t MESSAGE_TYPE_ELEMENT = 3;  // a button, menu option or submenu row was clicked

// A key pressed while a window of the task was active; key is a code of kernel/keys.h.
struct __attribute__((packed)) key_message {
  uint8_t reserved_0[24];
  uint8_t type;  // MESSAGE_TYPE_KEY
  uint16_t key;
  uint8_t reserved_27[37];
};
static_assert(sizeof(key_message) == MESSAGE_BYTES);
static_assert(offsetof(key_message, type) == MESSAGE_TYPE_OFFSET);
static_assert(offsetof(key_message, key) == 25);

// Sent to the owner of a window when a press and its release both land on one of its buttons,
// menu options without submenu or submenu rows, and that element's id is not 0.
struct __attribute__((packed)) element_message {
  uint8_t reserved_0[24];
  uint8_t type;          // MESSAGE_TYPE_ELEMENT
  int16_t element_id;    // the element's id from the interface text
  uint8_t element_type;  // the element list's type: 3 button, 7 menu option, 8 submenu row
  uint8_t reserved_28[36];
};
static_assert(sizeof(element_message) == MESSAGE_BYTES);
static_assert(offsetof(element_message, type) == MESSAGE_TYPE_OFFSET);
static_assert(offsetof(element_message, element_id) == 25);
static_assert(offsetof(element_message, element_type) == 27);
