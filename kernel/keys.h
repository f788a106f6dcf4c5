// The key codes every kernel hands the system through keyboard_key_read (the hosted kernel's
// scripts and front ends, the bare-metal keyboard driver alike). Key messages (kernel/abi.h)
// carry the code unchanged to the active window's owner (client_message.key); programs get the
// codes with sdk/tessera_client.h.
//
//   code      key
//   0         none (keyboard_key_read: no key waiting)
//   8         backspace
//   9         tab
//   10        enter (return and keypad enter)
//   27        escape
//   32..126   the printable ASCII character the key types, after shift: 'a' is 97, 'A' 65,
//             space 32; backslash (92) starts the console instead of reaching a window
//   127       delete
//   256..259  arrows: up, down, left, right
//   260..263  home, end, page up, page down
//
// Codes 1..31 other than those listed and 128..255 are not produced. The codes above 255 keep
// clear of every byte value, so a program can test `code < 128` for "a character".
#pragma once

#include <cstdint>

constexpr uint16_t KEY_NONE = 0;
constexpr uint16_t KEY_BACKSPACE = 8;
constexpr uint16_t KEY_TAB = 9;
constexpr uint16_t KEY_ENTER = 10;
constexpr uint16_t KEY_ESCAPE = 27;
constexpr uint16_t KEY_PRINTABLE_FIRST = 32;
constexpr uint16_t KEY_BACKSLASH = 92;  // starts "console"
constexpr uint16_t KEY_PRINTABLE_LAST = 126;
constexpr uint16_t KEY_DELETE = 127;
constexpr uint16_t KEY_UP = 256;
constexpr uint16_t KEY_DOWN = 257;
constexpr uint16_t KEY_LEFT = 258;
constexpr uint16_t KEY_RIGHT = 259;
constexpr uint16_t KEY_HOME = 260;
constexpr uint16_t KEY_END = 261;
constexpr uint16_t KEY_PAGE_UP = 262;
constexpr uint16_t KEY_PAGE_DOWN = 263;

// The names of the keys that type no character of their own (and of backslash), as scripts'
// `key NAME` lines and the guides write them.
struct key_name {
  const char* name;
  uint16_t code;
};
constexpr key_name KEY_NAMES[] = {
    {"backspace", KEY_BACKSPACE},
    {"tab", KEY_TAB},
    {"enter", KEY_ENTER},
    {"escape", KEY_ESCAPE},
    {"backslash", KEY_BACKSLASH},
    {"delete", KEY_DELETE},
    {"up", KEY_UP},
    {"down", KEY_DOWN},
    {"left", KEY_LEFT},
    {"right", KEY_RIGHT},
    {"home", KEY_HOME},
    {"end", KEY_END},
    {"page-up", KEY_PAGE_UP},
    {"page-down", KEY_PAGE_DOWN},
};

constexpr bool key_is_printable(uint16_t code) {
  return code >= KEY_PRINTABLE_FIRST && code <= KEY_PRINTABLE_LAST;
}
