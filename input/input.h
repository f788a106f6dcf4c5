// Pointer and keyboard: keys to the active window's owner, hover, presses, releases and drags.
#pragma once

#include <cstddef>
#include <cstdint>

struct object;

constexpr uint8_t MESSAGE_TYPE_KEY = 2;
constexpr uint16_t KEY_CODE_CONSOLE = 92;  // backslash starts "console"

struct __attribute__((packed)) key_message {
  uint8_t reserved_0[24];
  uint8_t type;
  uint16_t key;
  uint8_t reserved_27[37];
};
static_assert(sizeof(key_message) == 64);
static_assert(offsetof(key_message, type) == 24);
static_assert(offsetof(key_message, key) == 25);

extern uint8_t mouse_left_held;
extern uint8_t header_drag;

void input_reset();
void input_handle();
object* object_find_by_point(uint16_t x, uint16_t y);
