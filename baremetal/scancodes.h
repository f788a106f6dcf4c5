// PS/2 scan code set 1 (what the 8042 hands over with its translation on, QEMU's default) in terms
// of the key codes of kernel/keys.h. The one table read both ways: the bare-metal kernel turns scan
// codes into key codes, the QEMU driver turns a script's key codes into the scan codes it sends.
#pragma once

#include <cstdint>

#include "kernel/keys.h"

constexpr uint8_t SCANCODE_RELEASE = 0x80;   // bit set in the code of a released key
constexpr uint8_t SCANCODE_EXTENDED = 0xE0;  // prefix of the keys in SCANCODE_EXTENDED_KEYS
constexpr uint8_t SCANCODE_LEFT_SHIFT = 0x2A;
constexpr uint8_t SCANCODE_RIGHT_SHIFT = 0x36;
constexpr uint8_t SCANCODE_ALT = 0x38;  // left alt; right alt is the same code, extended

// A key's code without and with shift held.
struct scancode_key {
  uint16_t plain;
  uint16_t shifted;
};

constexpr scancode_key SCANCODE_KEYS[] = {
    {0, 0},
    {KEY_ESCAPE, KEY_ESCAPE},
    {'1', '!'},
    {'2', '@'},
    {'3', '#'},  // 0x00
    {'4', '$'},
    {'5', '%'},
    {'6', '^'},
    {'7', '&'},
    {'8', '*'},  // 0x05
    {'9', '('},
    {'0', ')'},
    {'-', '_'},
    {'=', '+'},  // 0x0A
    {KEY_BACKSPACE, KEY_BACKSPACE},
    {KEY_TAB, KEY_TAB},  // 0x0E
    {'q', 'Q'},
    {'w', 'W'},
    {'e', 'E'},
    {'r', 'R'},
    {'t', 'T'},  // 0x10
    {'y', 'Y'},
    {'u', 'U'},
    {'i', 'I'},
    {'o', 'O'},
    {'p', 'P'},  // 0x15
    {'[', '{'},
    {']', '}'},
    {KEY_ENTER, KEY_ENTER},
    {0, 0},  // 0x1A
    {'a', 'A'},
    {'s', 'S'},
    {'d', 'D'},
    {'f', 'F'},
    {'g', 'G'},  // 0x1E
    {'h', 'H'},
    {'j', 'J'},
    {'k', 'K'},
    {'l', 'L'},
    {';', ':'},  // 0x23
    {'\'', '"'},
    {'`', '~'},
    {0, 0},
    {'\\', '|'},  // 0x28
    {'z', 'Z'},
    {'x', 'X'},
    {'c', 'C'},
    {'v', 'V'},
    {'b', 'B'},  // 0x2C
    {'n', 'N'},
    {'m', 'M'},
    {',', '<'},
    {'.', '>'},
    {'/', '?'},  // 0x31
    {0, 0},
    {'*', '*'},
    {0, 0},
    {' ', ' '},  // 0x36
};
constexpr uint8_t SCANCODE_KEY_COUNT = sizeof SCANCODE_KEYS / sizeof SCANCODE_KEYS[0];
static_assert(SCANCODE_KEY_COUNT == 0x3A);

// Keys sent as SCANCODE_EXTENDED followed by their code.
struct scancode_extended_key {
  uint8_t code;
  uint16_t key;
};

constexpr scancode_extended_key SCANCODE_EXTENDED_KEYS[] = {
    {0x1C, KEY_ENTER},     {0x48, KEY_UP},     {0x50, KEY_DOWN}, {0x4B, KEY_LEFT},
    {0x4D, KEY_RIGHT},     {0x47, KEY_HOME},   {0x4F, KEY_END},  {0x49, KEY_PAGE_UP},
    {0x51, KEY_PAGE_DOWN}, {0x53, KEY_DELETE},
};
