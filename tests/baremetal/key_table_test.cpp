// The one key table: both columns find the same key, no code names two keys, and every key code
// a keyboard can type is reachable (the QEMU driver reads the table backwards for scripts).
#include <gtest/gtest.h>

#include <set>

#include "baremetal/key_table.h"

namespace {

// Finds keys by PS/2 code and by USB usage and expects one and the same row, then walks KEY_TABLE
// itself for what single lookups cannot show. A lookup gives a row or null, and key_table_code
// turns that row and the shift state into a key code. It takes null too, so a failed lookup can be
// passed straight on and types nothing.
struct key_case {
  uint16_t ps2;
  uint8_t usb;
  uint16_t plain, shifted;
};

TEST(KeyTable, BothColumnsNameTheSameKey) {
  const key_case cases[] = {
      {0x1E, 0x04, 'a', 'A'},
      {0x2C, 0x1D, 'z', 'Z'},
      {0x02, 0x1E, '1', '!'},
      {0x0B, 0x27, '0', ')'},
      {0x1C, 0x28, KEY_ENTER, KEY_ENTER},
      {0x01, 0x29, KEY_ESCAPE, KEY_ESCAPE},
      {0x0E, 0x2A, KEY_BACKSPACE, KEY_BACKSPACE},
      {0x39, 0x2C, ' ', ' '},
      {0x2B, 0x31, '\\', '|'},
      {0x27, 0x33, ';', ':'},
      {0x29, 0x35, '`', '~'},
      {KEY_TABLE_PS2_EXTENDED | 0x48, 0x52, KEY_UP, KEY_UP},
      {KEY_TABLE_PS2_EXTENDED | 0x4B, 0x50, KEY_LEFT, KEY_LEFT},
      {KEY_TABLE_PS2_EXTENDED | 0x53, 0x4C, KEY_DELETE, KEY_DELETE},
      {KEY_TABLE_PS2_EXTENDED | 0x1C, 0x58, KEY_ENTER, KEY_ENTER},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.usb);
    const key_row* by_ps2 = key_table_ps2(c.ps2);
    // Stops on a miss: two null results would pass the next comparison as the same key.
    ASSERT_NE(by_ps2, nullptr);
    // Compares the rows themselves, since their codes may not tell them apart: USB 0x28 and 0x58
    // both type KEY_ENTER.
    EXPECT_EQ(by_ps2, key_table_usb(c.usb));
    EXPECT_EQ(key_table_code(by_ps2, false), c.plain);
    EXPECT_EQ(key_table_code(by_ps2, true), c.shifted);
  }
}

TEST(KeyTable, UnknownCodesTypeNothing) {
  for (uint16_t ps2 : {0x00, 0x1D, 0x2A, 0x36, 0x38, 0x3A}) {
    EXPECT_EQ(key_table_ps2(ps2), nullptr) << ps2;
  }
  for (uint8_t usb : {0x00, 0x01, 0x39, 0xE0, 0xE1, 0xFF}) EXPECT_EQ(key_table_usb(usb), nullptr);
  EXPECT_EQ(key_table_code(nullptr, true), KEY_NONE);
}

TEST(KeyTable, NoCodeNamesTwoKeysAndEveryPrintableIsTyped) {
  std::set<uint16_t> ps2, usb, typed;
  for (const key_row& row : KEY_TABLE) {
    EXPECT_TRUE(ps2.insert(row.ps2).second) << "PS/2 code twice: " << row.ps2;
    EXPECT_TRUE(usb.insert(row.usb).second) << "USB usage twice: " << int(row.usb);
    // Repeats are allowed here, unlike in the two sets above: KEY_ENTER comes from two rows, and
    // its row gives it both plain and shifted.
    typed.insert(row.plain);
    typed.insert(row.shifted);
  }
  for (uint16_t code = KEY_PRINTABLE_FIRST; code <= KEY_PRINTABLE_LAST; code++) {
    EXPECT_TRUE(typed.count(code)) << "no key types " << code;
  }
  for (uint16_t code : {KEY_BACKSPACE, KEY_TAB, KEY_ENTER, KEY_ESCAPE, KEY_DELETE, KEY_UP, KEY_DOWN,
                        KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_PAGE_UP, KEY_PAGE_DOWN}) {
    EXPECT_TRUE(typed.count(code)) << "no key types " << code;
  }
}

}  // namespace
