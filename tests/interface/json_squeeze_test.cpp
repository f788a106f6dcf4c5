// json_squeeze: blanks and bytes outside 33..126 go, strings stay whole, and an unterminated
// string ends the squeeze at the text's zero byte.
#include <gtest/gtest.h>

#include <string>

#include "guarded_text.h"
#include "interface/json.h"

using namespace tessera;

namespace {

struct squeeze_case {
  const char* name;
  std::string text;
  std::string squeezed;
};

class SqueezeTest : public testing::TestWithParam<squeeze_case> {};

TEST_P(SqueezeTest, KeepsExactlyThePrintableBytesOutsideStrings) {
  const squeeze_case& c = GetParam();
  guarded_text text(c.text);
  EXPECT_EQ(json_squeeze(text.data()), c.squeezed.size());
  EXPECT_EQ(text.str(), c.squeezed);
}

INSTANTIATE_TEST_SUITE_P(
    cases, SqueezeTest,
    testing::Values(squeeze_case{"blanks_between_tokens", "{ \"a\" :\t\"x y\" ,\n \"b\" : 2 }",
                                 "{\"a\":\"x y\",\"b\":2}"},
                    squeeze_case{"blanks_only", "  \n \r\n\t ", ""},
                    squeeze_case{"high_and_control_bytes", "x\x7f\xffy", "xy"},
                    squeeze_case{"high_bytes_kept_in_strings", "{\"a\": \"\x01\xff \t\"}",
                                 "{\"a\":\"\x01\xff \t\"}"},
                    squeeze_case{"empty_string", "{\"a\":\"\"}", "{\"a\":\"\"}"},
                    squeeze_case{"escaped_quote_keeps_string_open", "{ \"a\" : \"x\\\" y \" }",
                                 "{\"a\":\"x\\\" y \"}"},
                    squeeze_case{"empty_string_then_blanks", "\"\" \"\"", "\"\"\"\""},
                    // After a backslash two quotes are not an empty string: the second opens a run
                    // that the next unescaped quote closes, blanks included.
                    squeeze_case{"quote_after_backslash", "\\\"\" a \" b", "\\\"\" a \"b"},
                    squeeze_case{"unterminated_string", "{\"a\": \"x y", "{\"a\":\"x y"},
                    squeeze_case{"unterminated_after_quote", "{ \"", "{\""},
                    squeeze_case{"unterminated_after_backslash", "\"a\\", "\"a\\"},
                    squeeze_case{"braces_and_colons_are_plain_bytes", "} : { ,", "}:{,"}),
    [](const testing::TestParamInfo<squeeze_case>& test) { return test.param.name; });

TEST(Squeeze, EmptyTextStaysEmpty) {
  guarded_text text("");
  EXPECT_EQ(json_squeeze(text.data()), 0u);
  EXPECT_EQ(text.data()[0], 0);
}

}  // namespace
