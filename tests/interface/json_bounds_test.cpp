// Texts that end inside an object: every walk ends at the text's zero byte. Each text sits against
// a guard page, so a read past its end faults, and every pointer the cursor hands out is checked
// to lie inside the text.
#include <gtest/gtest.h>

#include <string>

#include "guarded_text.h"
#include "interface/json.h"

using namespace tessera;

namespace {

struct walk_result {
  uint64_t pairs = 0;
  bool inside = true;
};

// Walks every pair of the object at text and of every nested object, as the compiler would.
void walk(uint8_t* text, const uint8_t* begin, const uint8_t* end, uint64_t depth, walk_result* r,
          uint64_t levels = 8) {
  json_cursor c;
  auto inside = [&](const uint8_t* p) { return p >= begin && p <= end; };
  for (bool more = json_has_pair(json_init(&c, text)); more; more = json_next(&c)) {
    r->pairs++;
    r->inside =
        r->inside && inside(c.key) && c.key < end && (!c.next || (inside(c.next) && c.next < end));
    if (c.kind == JSON_KIND_STRING || c.kind == JSON_KIND_OBJECT) {
      auto* value = reinterpret_cast<uint8_t*>(c.value);
      r->inside = r->inside && inside(value) && inside(value + c.length);
      if (c.kind == JSON_KIND_OBJECT && depth < levels)
        walk(value, begin, end, depth + 1, r, levels);
    }
  }
}

struct bounds_case {
  const char* name;
  const char* text;
  uint64_t pairs;  // pairs the walk finds, nested ones included
};

class BoundsTest : public testing::TestWithParam<bounds_case> {};

TEST_P(BoundsTest, WalkStaysInsideTheText) {
  const bounds_case& b = GetParam();
  guarded_text text(b.text);
  uint8_t* end = text.data() + std::string(b.text).size();  // the terminating zero
  walk_result r;
  walk(text.data(), text.data(), end, 0, &r);
  EXPECT_TRUE(r.inside);
  EXPECT_EQ(r.pairs, b.pairs);
}

INSTANTIATE_TEST_SUITE_P(
    texts, BoundsTest,
    testing::Values(
        bounds_case{"open_brace_only", "{", 0}, bounds_case{"key_quote_only", "{\"", 1},
        bounds_case{"unterminated_key", "{\"abc", 1}, bounds_case{"escaped_key_end", "{\"a\\\"", 1},
        bounds_case{"key_without_colon", "{\"a\"", 1}, bounds_case{"colon_at_end", "{\"a\":", 1},
        bounds_case{"number_at_end", "{\"a\":1", 1}, bounds_case{"comma_at_end", "{\"a\":1,", 1},
        bounds_case{"unterminated_string", "{\"a\":\"xyz", 1},
        bounds_case{"string_then_separator", "{\"a\":\"x\",", 1},
        bounds_case{"string_then_one_byte", "{\"a\":\"x\"", 1},
        bounds_case{"unterminated_object", "{\"a\":{\"b\":1", 2},
        bounds_case{"object_then_separator", "{\"a\":{\"b\":1},", 2},
        bounds_case{"brace_in_string_unterminated", "{\"a\":{\"s\":\"}", 2},
        bounds_case{"unterminated_array", "{\"a\":[1,2", 1},
        bounds_case{"array_with_quote", "{\"a\":[\"]", 1},
        bounds_case{"empty_nested_at_end", "{\"a\":{}", 1},
        bounds_case{"empty_nested_open", "{\"a\":{", 1},
        bounds_case{"comma_without_key", "{\"a\":1,b}", 2},
        bounds_case{"nested_value_missing", "{\"a\":{\"x\"},\"b\":1}", 3}),
    [](const testing::TestParamInfo<bounds_case>& test) { return test.param.name; });

}  // namespace

namespace {

// A malformed nested object whose pairs would lead the walk out of it: the double separator
// makes the second key start one byte early, so the pair reader takes the key "y"'s closing
// quote for a string and runs on into "z". The walk of the nested object ends at its own closing
// brace.
TEST(JsonNestedWalk, StaysInsideItsObject) {
  guarded_text text(R"({"m":{"x":"v",,"y":1},"z":{"k":1}})");
  json_cursor outer;
  json_init(&outer, text.data());
  ASSERT_EQ(outer.kind, JSON_KIND_OBJECT);
  uint8_t* object = reinterpret_cast<uint8_t*>(outer.value);
  uint8_t* object_end = object + outer.length;
  json_cursor c;
  uint64_t pairs = 0;
  for (bool more = json_has_pair(json_init(&c, object)); more; more = json_next(&c)) {
    pairs++;
    EXPECT_LT(c.key, object_end);
    EXPECT_TRUE(c.next == nullptr || c.next < object_end);
  }
  EXPECT_EQ(pairs, 2u);
  ASSERT_TRUE(json_next(&outer));
  EXPECT_TRUE(json_key_equals(&outer, "z", 1));
}

// A malformed text (found by fuzzing) whose nested objects, as the walk finds them, run past the
// objects that hold them: walked 64 levels deep, neighbouring walks went over the same bytes again
// and again. Each level of a walk covers every byte of the text at most once, so the pairs found
// stay within (n + 1) x (levels + 1).
TEST(JsonNestedWalk, CostsAtMostTheTextTimesTheDepth) {
  constexpr uint64_t levels = 64;
  guarded_text text(
      "{\xFF"
      "\xFF"
      "{P\"}{:\"}{\\:}]{:\"}{\\:P\"}{:\"}{\\:}]{:\"}{:\"}{\\:}]}\"\"{\"\"\"{{:\"}{P\"}{:\"}{\\:}]{:"
      "\"}{\\\xF3"
      "a\"\xF3"
      "{:}]{}{:\"}{{:\"}{\\:}\"}{\\:0:\"}{\\:]}\"\"{\"a\"\\\"0\"{\xF3"
      "\xF3"
      "\xF3"
      "\xF3"
      "\"%\"1{:\"}{P\"}{:\"}{\\:}]{:\"}{\\\xF3"
      "a\"\xF3"
      "{\"");
  uint64_t n = json_squeeze(text.data());
  walk_result r;
  walk(text.data(), text.data(), text.data() + n, 0, &r, levels);
  EXPECT_TRUE(r.inside);
  EXPECT_LE(r.pairs, (n + 1) * (levels + 1));
}

}  // namespace
