// The keyboard drivers' one key table: each key of kernel/keys.h with the codes that name it on
// the wire, its PS/2 scan code (set 1, what the 8042 hands over with its translation on, QEMU's
// default) and its USB HID usage (keyboard page). The PS/2 and USB drivers read it from code to
// key; the QEMU driver reads it the other way, from a script's key code to what it sends.
#pragma once

#include <cstdint>

#include "kernel/keys.h"

constexpr uint8_t SCANCODE_RELEASE = 0x80;   // bit set in the code of a released key
constexpr uint8_t SCANCODE_EXTENDED = 0xE0;  // prefix of the keys marked KEY_TABLE_PS2_EXTENDED
constexpr uint8_t SCANCODE_LEFT_SHIFT = 0x2A;
constexpr uint8_t SCANCODE_RIGHT_SHIFT = 0x36;
constexpr uint8_t SCANCODE_ALT = 0x38;  // left alt; right alt is the same code, extended

// A row's PS/2 code for a key sent as SCANCODE_EXTENDED followed by its low byte.
constexpr uint16_t KEY_TABLE_PS2_EXTENDED = 0xE000;

struct key_row {
  uint16_t plain;    // the key code without shift
  uint16_t shifted;  // with shift held
  uint16_t ps2;      // scan code set 1, KEY_TABLE_PS2_EXTENDED | code for extended keys
  uint8_t usb;       // HID usage on the keyboard page
};

constexpr uint16_t E0 = KEY_TABLE_PS2_EXTENDED;
constexpr key_row KEY_TABLE[] = {
    {KEY_ESCAPE, KEY_ESCAPE, 0x01, 0x29},
    {'1', '!', 0x02, 0x1E},
    {'2', '@', 0x03, 0x1F},
    {'3', '#', 0x04, 0x20},
    {'4', '$', 0x05, 0x21},
    {'5', '%', 0x06, 0x22},
    {'6', '^', 0x07, 0x23},
    {'7', '&', 0x08, 0x24},
    {'8', '*', 0x09, 0x25},
    {'9', '(', 0x0A, 0x26},
    {'0', ')', 0x0B, 0x27},
    {'-', '_', 0x0C, 0x2D},
    {'=', '+', 0x0D, 0x2E},
    {KEY_BACKSPACE, KEY_BACKSPACE, 0x0E, 0x2A},
    {KEY_TAB, KEY_TAB, 0x0F, 0x2B},
    {'q', 'Q', 0x10, 0x14},
    {'w', 'W', 0x11, 0x1A},
    {'e', 'E', 0x12, 0x08},
    {'r', 'R', 0x13, 0x15},
    {'t', 'T', 0x14, 0x17},
    {'y', 'Y', 0x15, 0x1C},
    {'u', 'U', 0x16, 0x18},
    {'i', 'I', 0x17, 0x0C},
    {'o', 'O', 0x18, 0x12},
    {'p', 'P', 0x19, 0x13},
    {'[', '{', 0x1A, 0x2F},
    {']', '}', 0x1B, 0x30},
    {KEY_ENTER, KEY_ENTER, 0x1C, 0x28},
    {'a', 'A', 0x1E, 0x04},
    {'s', 'S', 0x1F, 0x16},
    {'d', 'D', 0x20, 0x07},
    {'f', 'F', 0x21, 0x09},
    {'g', 'G', 0x22, 0x0A},
    {'h', 'H', 0x23, 0x0B},
    {'j', 'J', 0x24, 0x0D},
    {'k', 'K', 0x25, 0x0E},
    {'l', 'L', 0x26, 0x0F},
    {';', ':', 0x27, 0x33},
    {'\'', '"', 0x28, 0x34},
    {'`', '~', 0x29, 0x35},
    {'\\', '|', 0x2B, 0x31},
    {'z', 'Z', 0x2C, 0x1D},
    {'x', 'X', 0x2D, 0x1B},
    {'c', 'C', 0x2E, 0x06},
    {'v', 'V', 0x2F, 0x19},
    {'b', 'B', 0x30, 0x05},
    {'n', 'N', 0x31, 0x11},
    {'m', 'M', 0x32, 0x10},
    {',', '<', 0x33, 0x36},
    {'.', '>', 0x34, 0x37},
    {'/', '?', 0x35, 0x38},
    {'*', '*', 0x37, 0x55},  // keypad
    {' ', ' ', 0x39, 0x2C},
    {KEY_ENTER, KEY_ENTER, E0 | 0x1C, 0x58},  // keypad enter
    {KEY_UP, KEY_UP, E0 | 0x48, 0x52},
    {KEY_DOWN, KEY_DOWN, E0 | 0x50, 0x51},
    {KEY_LEFT, KEY_LEFT, E0 | 0x4B, 0x50},
    {KEY_RIGHT, KEY_RIGHT, E0 | 0x4D, 0x4F},
    {KEY_HOME, KEY_HOME, E0 | 0x47, 0x4A},
    {KEY_END, KEY_END, E0 | 0x4F, 0x4D},
    {KEY_PAGE_UP, KEY_PAGE_UP, E0 | 0x49, 0x4B},
    {KEY_PAGE_DOWN, KEY_PAGE_DOWN, E0 | 0x51, 0x4E},
    {KEY_DELETE, KEY_DELETE, E0 | 0x53, 0x4C},
};

// The row whose column `code_of` holds `code`, or null.
template <typename Column>
constexpr const key_row* key_table_find(Column code_of, uint16_t code) {
  for (const key_row& row : KEY_TABLE) {
    if (code_of(row) == code) return &row;
  }
  return nullptr;
}

constexpr const key_row* key_table_ps2(uint16_t code) {
  return key_table_find([](const key_row& row) { return row.ps2; }, code);
}
constexpr const key_row* key_table_usb(uint8_t usage) {
  return key_table_find([](const key_row& row) { return uint16_t(row.usb); }, usage);
}

// The key code a row types with or without shift; KEY_NONE for no row.
constexpr uint16_t key_table_code(const key_row* row, bool shift) {
  return !row ? KEY_NONE : shift ? row->shifted : row->plain;
}
