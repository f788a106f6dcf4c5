// Numbers in a radix: the digits drawn are exactly those of the written value.
#include <gtest/gtest.h>

#include <string>

#include "tessera.h"
#include "text_reference.h"

using namespace tessera;

namespace {

// One value with the text it must be written as; digits above 9 are capital letters, and no
// leading zeros are expected.
struct number_case {
  uint64_t value;
  uint8_t radix;
  const char* digits;
};

class TextNumber : public testing::TestWithParam<number_case> {};

TEST_P(TextNumber, DrawsTheDigitsOfTheValue) {
  const number_case& c = GetParam();
  std::string digits = c.digits;
  // The longest number has 64 binary digits of 8 pixels, 512 columns. With the pen at 8, 8 blank
  // columns remain on each side, so ink outside the number fails the comparison too.
  canvas drawn = canvas_make(8 * 64 + 16, 16, 0xFF000000);
  canvas expected = canvas_make(8 * 64 + 16, 16, 0xFF000000);
  EXPECT_EQ(text_draw_number(FONT_FIXED, c.value, c.radix, 0xFFFFFFFF, drawn.at(8, 0), drawn.width,
                             TEXT_ALIGN_LEFT),
            8 * digits.size());
  reference_draw(expected, FONT_FIXED, digits, 0xFFFFFFFF, 8, 0);
  EXPECT_EQ(drawn.pixels, expected.pixels);
}

// Zero must still give one digit, 35 and 36 lie on either side of the carry in radix 36, and
// UINT64_MAX in radix 2 is the longest possible result. 2^63 is 8^21, so in octal it is a 1 and 21
// zeros.
INSTANTIATE_TEST_SUITE_P(
    Radixes, TextNumber,
    testing::Values(number_case{0, 10, "0"}, number_case{0, 2, "0"}, number_case{255, 16, "FF"},
                    number_case{35, 36, "Z"}, number_case{36, 36, "10"}, number_case{5, 2, "101"},
                    number_case{1023, 10, "1023"},
                    number_case{UINT64_MAX, 2,
                                "11111111111111111111111111111111"
                                "11111111111111111111111111111111"},
                    number_case{UINT64_MAX, 10, "18446744073709551615"},
                    number_case{UINT64_MAX, 16, "FFFFFFFFFFFFFFFF"},
                    number_case{UINT64_MAX, 36, "3W5E11264SGSF"},
                    number_case{uint64_t(1) << 63, 8, "1000000000000000000000"}));

TEST(TextNumber, UnsupportedRadixDrawsNothing) {
  // The digits 0 to 9 and A to Z end at radix 36, so 37 is the first too large; 0 and 1 lie below
  // the smallest, 2.
  for (uint8_t radix : {0, 1, 37, 255}) {
    canvas drawn = canvas_make(64, 16, 0xFF000000);
    EXPECT_EQ(
        text_draw_number(FONT_FIXED, 12345, radix, 0xFFFFFFFF, drawn.at(0, 0), 64, TEXT_ALIGN_LEFT),
        0u);
    EXPECT_EQ(drawn.pixels, canvas_make(64, 16, 0xFF000000).pixels);
  }
}

TEST(TextNumber, ProportionalDigitsAreAlignedLikeAnyText) {
  canvas drawn = canvas_make(100, 16, 0xFF000000);
  canvas expected = canvas_make(100, 16, 0xFF000000);
  EXPECT_EQ(
      text_draw_number(FONT_DEFAULT, 42, 10, 0xFFF0F0F0, drawn.at(50, 0), 100, TEXT_ALIGN_RIGHT),
      16u);
  // Right alignment ends the text just before the anchor: 50 - 16 = 34.
  reference_draw(expected, FONT_DEFAULT, "42", 0xFFF0F0F0, 34, 0);
  EXPECT_EQ(drawn.pixels, expected.pixels);
}

}  // namespace
