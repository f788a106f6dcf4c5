// Boot keyboard reports: keys typed once when they appear, shift, alt as the move key, rollover,
// and the software repeat's timing.
#include "baremetal/usb/hid_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/keys.h"

namespace {

// Feeds a hid_keyboard boot reports, modifiers in byte 0 and key usages from byte 2, and asks it
// for repeats at chosen times. The keyboard carries state from one report to the next: which keys
// were down, the modifiers, and which key repeats and when. Times are passed in as milliseconds,
// so nothing waits on a real clock.
constexpr uint8_t SHIFT = 0x02, ALT = 0x04, RIGHT_ALT = 0x40;
constexpr uint8_t A = 0x04, B = 0x05, ONE = 0x1E, UP = 0x52;

struct report_step {
  uint8_t modifiers;
  std::vector<uint8_t> keys;
  std::vector<uint16_t> typed;
};

std::vector<uint16_t> feed(hid_keyboard& keyboard, const report_step& step, uint64_t now = 0) {
  // Byte 1 and the unused key slots stay 0, which means no key. Six slots follow byte 2, so a step
  // may name at most six keys.
  uint8_t report[8] = {step.modifiers};
  for (size_t i = 0; i < step.keys.size(); i++) report[2 + i] = step.keys[i];
  hid_typed typed;
  EXPECT_TRUE(hid_keyboard_report(&keyboard, report, 8, now, &typed));
  return std::vector<uint16_t>(typed.codes, typed.codes + typed.count);
}

TEST(HidKeyboard, ReportsTypeEachNewKeyOnce) {
  // Keys are matched by usage, not by slot: in the rollover run B moves from the second slot to
  // the first when A is released and types nothing. Releasing shift while ONE is held types
  // nothing either.
  const std::vector<std::vector<report_step>> runs = {
      {{0, {A}, {'a'}}, {0, {A}, {}}, {0, {}, {}}},
      {{SHIFT, {A}, {'A'}}, {SHIFT, {A, ONE}, {'!'}}, {0, {ONE}, {}}},
      {{0, {A}, {'a'}}, {0, {A, B}, {'b'}}, {0, {B}, {}}, {0, {A, B}, {'a'}}},  // rollover
      {{0, {A, B, UP}, {'a', 'b', KEY_UP}}},
      {{0, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, {}}, {0, {A}, {'a'}}},  // too many keys held
      {{0, {0x39, 0xE0}, {}}},  // caps lock and a modifier's usage type nothing
  };
  for (size_t r = 0; r < runs.size(); r++) {
    hid_keyboard keyboard{};
    for (const report_step& step : runs[r]) EXPECT_EQ(feed(keyboard, step), step.typed) << r;
  }
}

TEST(HidKeyboard, AltIsTheMoveKeyAndShortReportsAreRefused) {
  hid_keyboard keyboard{};
  feed(keyboard, {ALT, {}, {}});
  EXPECT_TRUE(hid_keyboard_alt(keyboard));
  feed(keyboard, {RIGHT_ALT | SHIFT, {}, {}});
  EXPECT_TRUE(hid_keyboard_alt(keyboard));
  feed(keyboard, {SHIFT, {}, {}});
  EXPECT_FALSE(hid_keyboard_alt(keyboard));
  // This report holds alt while the state does not, so the last check shows that a refused report
  // leaves the modifiers alone.
  uint8_t report[7] = {ALT};
  hid_typed typed;
  EXPECT_FALSE(hid_keyboard_report(&keyboard, report, 7, 0, &typed));
  EXPECT_FALSE(hid_keyboard_alt(keyboard));
}

// Repeats typed from a key's press at 0 up to `end`, asking every millisecond.
int repeats_until(hid_keyboard& keyboard, uint64_t end) {
  int count = 0;
  // Starts at 0 whatever was asked before. The inner loop drains each millisecond, so several
  // repeats given at one time would all be counted.
  for (uint64_t now = 0; now <= end; now++) {
    while (hid_keyboard_repeat(&keyboard, now) != KEY_NONE) count++;
  }
  return count;
}

TEST(HidKeyboard, HeldKeyRepeatsAfterTheDelayAtTheRate) {
  hid_keyboard keyboard{};
  feed(keyboard, {0, {A}, {'a'}}, 0);
  EXPECT_EQ(hid_keyboard_next_repeat(keyboard), HID_REPEAT_DELAY_MS);
  EXPECT_EQ(repeats_until(keyboard, HID_REPEAT_DELAY_MS - 1), 0);
  EXPECT_EQ(hid_keyboard_repeat(&keyboard, HID_REPEAT_DELAY_MS), 'a');
  EXPECT_EQ(hid_keyboard_next_repeat(keyboard), HID_REPEAT_DELAY_MS + HID_REPEAT_INTERVAL_MS);
  hid_keyboard held{};
  feed(held, {0, {A}, {'a'}}, 0);
  // Held a second: one at 500 ms, then every 33 ms up to 995 ms.
  EXPECT_EQ(repeats_until(held, 999), 16);
  uint8_t release[8] = {};
  hid_typed typed;
  ASSERT_TRUE(hid_keyboard_report(&held, release, 8, 1000, &typed));
  EXPECT_EQ(typed.stopped_repeats, 16u);
  EXPECT_EQ(typed.stopped_held_ms, 1000u);
  // The largest time stands for no repeat pending.
  EXPECT_EQ(hid_keyboard_next_repeat(held), UINT64_MAX);
  EXPECT_EQ(hid_keyboard_repeat(&held, 5000), KEY_NONE) << "released keys stop repeating";
}

TEST(HidKeyboard, RepeatFollowsTheLastKeyAndShift) {
  hid_keyboard keyboard{};
  feed(keyboard, {0, {A}, {'a'}}, 0);
  feed(keyboard, {0, {A, B}, {'b'}}, 100);
  // B was pressed at 100, so its first repeat is due at 100 + 500 = 600.
  EXPECT_EQ(hid_keyboard_repeat(&keyboard, 599), KEY_NONE) << "the delay starts again";
  EXPECT_EQ(hid_keyboard_repeat(&keyboard, 600), 'b');
  feed(keyboard, {SHIFT, {A, B}, {}}, 610);
  // The shift report at 610 leaves the timing alone, 600 + 33 = 633, but the code follows the
  // modifiers held now.
  EXPECT_EQ(hid_keyboard_repeat(&keyboard, 633), 'B');
  uint8_t only_a[8] = {0, 0, A};
  hid_typed typed;
  ASSERT_TRUE(hid_keyboard_report(&keyboard, only_a, 8, 640, &typed));
  // A is still down, yet the repeat does not fall back to it.
  EXPECT_EQ(hid_keyboard_repeat(&keyboard, 5000), KEY_NONE) << "the repeating key was released";
  EXPECT_EQ(typed.stopped_repeats, 2u) << "b at 600 and 633";
  // Counted from B's own press: 640 - 100.
  EXPECT_EQ(typed.stopped_held_ms, 540u);
}

TEST(HidKeyboard, ALateCallerGetsOneRepeatNotABurst) {
  hid_keyboard keyboard{};
  feed(keyboard, {0, {A}, {'a'}}, 0);
  EXPECT_EQ(hid_keyboard_repeat(&keyboard, 10000), 'a');
  EXPECT_EQ(hid_keyboard_repeat(&keyboard, 10000), KEY_NONE);
  // The next repeat counts from the late call, giving 10033; keeping to the 33 ms steps from 500
  // would give 10004.
  EXPECT_EQ(hid_keyboard_next_repeat(keyboard), 10000 + HID_REPEAT_INTERVAL_MS);
}

}  // namespace
