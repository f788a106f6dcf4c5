// A USB keyboard in the boot protocol: each report holds the modifier bits and up to six usages
// of the keys held, so a key is typed when its usage appears in a report, and the key pressed
// last repeats in software while it stays held (PS/2 keyboards repeat by themselves, USB ones do
// not): after HID_REPEAT_DELAY_MS, then every HID_REPEAT_INTERVAL_MS, like a PC's defaults. No
// hardware here: tests/baremetal/usb/ runs it on the host. Start at hid_keyboard_report.
#pragma once

#include <cstdint>

constexpr uint32_t HID_BOOT_KEYBOARD_BYTES = 8;  // modifiers, reserved, six usages
constexpr uint32_t HID_BOOT_KEYS = 6;
constexpr uint64_t HID_REPEAT_DELAY_MS = 500;
constexpr uint64_t HID_REPEAT_INTERVAL_MS = 33;  // about 30 a second

struct hid_keyboard {
  uint8_t modifiers;
  uint8_t held[HID_BOOT_KEYS];  // the usages of the last report
  uint8_t repeat_usage;         // 0: nothing repeats
  uint64_t repeat_at;           // when it types next
  uint64_t pressed_at;          // when the repeating key went down
  uint32_t repeats;             // how often it typed itself again so far
};

// The key codes one report typed, in the order of its usages; and when the report ended a key's
// repeat (its release, or another key's press), how long that key was held and how often it
// repeated (0: no repeat ended).
struct hid_typed {
  uint16_t codes[HID_BOOT_KEYS];
  uint32_t count;
  uint32_t stopped_repeats;
  uint64_t stopped_held_ms;
};

// Takes one report at `now` (milliseconds); false when it is too short to be a boot report. A
// report of "too many keys held" (usage 1 in every slot) changes nothing.
bool hid_keyboard_report(hid_keyboard* keyboard, const uint8_t* report, uint32_t length,
                         uint64_t now, hid_typed* typed);
// The key code the held key types again at `now`, or KEY_NONE when none is due; call until it
// answers KEY_NONE. A caller that comes very late gets one repeat, not a burst.
uint16_t hid_keyboard_repeat(hid_keyboard* keyboard, uint64_t now);
// When the next repeat is due, or UINT64_MAX when no key repeats.
uint64_t hid_keyboard_next_repeat(const hid_keyboard& keyboard);
bool hid_keyboard_alt(const hid_keyboard& keyboard);  // the move key
