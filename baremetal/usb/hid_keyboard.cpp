// Boot-protocol keyboard reports and the software key repeat (see hid_keyboard.h). Usages become
// key codes through the one key table. Start at hid_keyboard_report.
#include "baremetal/usb/hid_keyboard.h"

#include "baremetal/key_table.h"

namespace {

// Compares each boot report with the keys held in the one before, so that a report yields codes
// only for new keys, and keeps one software repeat, for the latest of them. hid_keyboard_report
// starts and stops that repeat; hid_keyboard_repeat is then called with the time and yields one
// code per due repeat. A `repeat_usage` of 0 means that nothing repeats.
constexpr uint8_t MODIFIER_SHIFT = 0x02 | 0x20;  // left and right
constexpr uint8_t MODIFIER_ALT = 0x04 | 0x40;
constexpr uint8_t USAGE_ROLLOVER = 0x01;  // every slot, when more keys are held than fit
constexpr uint64_t REPEAT_LATE_MS = 250;  // later than this, the repeat starts again from now

bool contains(const uint8_t* usages, uint8_t usage) {
  for (uint32_t i = 0; i < HID_BOOT_KEYS; i++) {
    if (usages[i] == usage) return true;
  }
  return false;
}

uint16_t code_of(const hid_keyboard& keyboard, uint8_t usage) {
  return key_table_code(key_table_usb(usage), keyboard.modifiers & MODIFIER_SHIFT);
}

void repeat_stop(hid_keyboard* keyboard, uint64_t now, hid_typed* typed) {
  // A key let go before its first repeat reports nothing.
  if (keyboard->repeat_usage && keyboard->repeats) {
    typed->stopped_repeats = keyboard->repeats;
    typed->stopped_held_ms = now - keyboard->pressed_at;
  }
  keyboard->repeat_usage = 0;
}

}  // namespace

bool hid_keyboard_report(hid_keyboard* keyboard, const uint8_t* report, uint32_t length,
                         uint64_t now, hid_typed* typed) {
  *typed = hid_typed{};
  if (length < HID_BOOT_KEYBOARD_BYTES) return false;
  const uint8_t* usages = report + 2;
  // Such a report names no keys, so held keys, modifiers and the repeat stay as they were.
  if (usages[0] == USAGE_ROLLOVER) return true;
  // Set before the loop, so Shift arriving together with a key applies to it.
  keyboard->modifiers = report[0];
  for (uint32_t i = 0; i < HID_BOOT_KEYS; i++) {
    uint8_t usage = usages[i];
    if (usage == 0 || contains(keyboard->held, usage)) continue;
    uint16_t code = code_of(*keyboard, usage);
    if (code == KEY_NONE) continue;
    typed->codes[typed->count++] = code;
    repeat_stop(keyboard, now, typed);
    keyboard->repeat_usage = usage;
    keyboard->repeat_at = now + HID_REPEAT_DELAY_MS;
    keyboard->pressed_at = now;
    keyboard->repeats = 0;
  }
  if (keyboard->repeat_usage && !contains(usages, keyboard->repeat_usage)) {
    repeat_stop(keyboard, now, typed);
  }
  for (uint32_t i = 0; i < HID_BOOT_KEYS; i++) keyboard->held[i] = usages[i];
  return true;
}

uint16_t hid_keyboard_repeat(hid_keyboard* keyboard, uint64_t now) {
  if (!keyboard->repeat_usage || now < keyboard->repeat_at) return KEY_NONE;
  // A repeat due at 1000 and taken at 1100 schedules the next from 1000, catching up; taken at
  // 1300, it counts from 1300, so no burst follows.
  bool late = now - keyboard->repeat_at > REPEAT_LATE_MS;
  keyboard->repeat_at = (late ? now : keyboard->repeat_at) + HID_REPEAT_INTERVAL_MS;
  keyboard->repeats++;
  return code_of(*keyboard, keyboard->repeat_usage);
}

uint64_t hid_keyboard_next_repeat(const hid_keyboard& keyboard) {
  return keyboard.repeat_usage ? keyboard.repeat_at : UINT64_MAX;
}

bool hid_keyboard_alt(const hid_keyboard& keyboard) {
  return keyboard.modifiers & MODIFIER_ALT;
}
