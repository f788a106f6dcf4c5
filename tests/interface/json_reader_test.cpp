// The pair reader on well-formed squeezed texts: kinds, values, lengths and the next pair.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "guarded_text.h"
#include "interface/json.h"

using namespace tessera;

namespace {

// Copies by length because the value points into the text and ends at a quote, not at a zero byte.
// Escapes stay as written, since the reader hands out the raw bytes between the quotes.
std::string string_value(const json_cursor& c) {
  return std::string(reinterpret_cast<const char*>(c.value), c.length);
}

// The cursor keeps addresses and numbers in the same integer field, so this cast makes sense only
// when the kind is neither number nor boolean.
uint8_t* pointer_value(const json_cursor& c) {
  return reinterpret_cast<uint8_t*>(c.value);
}

TEST(JsonReader, StringWithEscapedQuoteThenNumber) {
  guarded_text text(R"({"a":"x\"y","b":2})");
  json_cursor c;
  json_init(&c, text.data());
  // A key points at its opening quote, offset 1 here, not at its first letter.
  ASSERT_EQ(c.key, text.data() + 1);
  EXPECT_EQ(c.kind, JSON_KIND_STRING);
  // The backslash is kept and counted: x, \, " and y make the length of 4, and the escaped quote
  // at offset 8 does not end the string.
  EXPECT_EQ(string_value(c), "x\\\"y");
  EXPECT_EQ(c.length, 4u);
  // The string closes at offset 10 and the comma is at 11, so the next pair begins at the opening
  // quote of "b".
  EXPECT_EQ(c.next, text.data() + 12);
  ASSERT_TRUE(json_next(&c));
  EXPECT_TRUE(json_key_equals(&c, "b", 1));
  EXPECT_EQ(c.kind, JSON_KIND_NUMBER);
  EXPECT_EQ(c.value, 2u);
  EXPECT_EQ(c.next, nullptr);
}

TEST(JsonReader, EmptyStringAndLastString) {
  guarded_text empty(R"({"a":""})");
  json_cursor c;
  json_init(&c, empty.data());
  EXPECT_EQ(c.kind, JSON_KIND_STRING);
  EXPECT_EQ(c.length, 0u);
  // An empty string still has an address: offset 6, where the closing quote stands right after the
  // opening one.
  EXPECT_EQ(pointer_value(c), empty.data() + 6);
  EXPECT_EQ(c.next, nullptr);

  guarded_text last(R"({"a":"q"})");
  json_init(&c, last.data());
  EXPECT_EQ(string_value(c), "q");
  EXPECT_EQ(c.next, nullptr);
}

// The expected value is compared only for numbers and booleans; for the other kinds the test
// checks the pointer instead.
struct scalar_case {
  const char* value_text;
  uint8_t kind;
  uint64_t value;
};

class ScalarTest : public testing::TestWithParam<scalar_case> {};

TEST_P(ScalarTest, ReadsKindAndValueFromTheFirstByte) {
  const scalar_case& s = GetParam();
  // The pair "b" follows every value, so each case also proves that the reader finds the separator
  // after odd input such as "--5" or "0x10".
  guarded_text text(std::string("{\"a\":") + s.value_text + ",\"b\":1}");
  json_cursor c;
  json_init(&c, text.data());
  EXPECT_EQ(c.kind, s.kind);
  EXPECT_EQ(c.length, 0u);
  if (s.kind == JSON_KIND_NUMBER || s.kind == JSON_KIND_BOOLEAN) {
    EXPECT_EQ(c.value, s.value);
  } else {
    EXPECT_EQ(pointer_value(c), text.data() + 5);  // null and other kinds point at the value
  }
  ASSERT_NE(c.next, nullptr);
  ASSERT_TRUE(json_next(&c));
  EXPECT_TRUE(json_key_equals(&c, "b", 1));
  EXPECT_EQ(c.value, 1u);
}

// A minus drops the digits before it and negates those after it, so "1-2" gives -2 and "12-" gives
// 0. Any other non-digit ends the number: "1.5" gives 1 and "+5" gives 0. Words are judged by
// their first letter alone, which makes "tx" true and "nothing" null.
INSTANTIATE_TEST_SUITE_P(
    values, ScalarTest,
    testing::Values(
        scalar_case{"-12", JSON_KIND_NUMBER, uint64_t(-12)},
        scalar_case{"1-2", JSON_KIND_NUMBER, uint64_t(-2)}, scalar_case{"12-", JSON_KIND_NUMBER, 0},
        scalar_case{"--5", JSON_KIND_NUMBER, uint64_t(-5)}, scalar_case{"+5", JSON_KIND_NUMBER, 0},
        scalar_case{".5", JSON_KIND_NUMBER, 0}, scalar_case{"0x10", JSON_KIND_NUMBER, 0},
        scalar_case{"1.5", JSON_KIND_NUMBER, 1}, scalar_case{"4096", JSON_KIND_NUMBER, 4096},
        scalar_case{"true", JSON_KIND_BOOLEAN, 1}, scalar_case{"tx", JSON_KIND_BOOLEAN, 1},
        scalar_case{"True", JSON_KIND_BOOLEAN, 1}, scalar_case{"false", JSON_KIND_BOOLEAN, 0},
        scalar_case{"False", JSON_KIND_BOOLEAN, 0}, scalar_case{"null", JSON_KIND_NULL, 0},
        scalar_case{"nothing", JSON_KIND_NULL, 0}, scalar_case{"Null", JSON_KIND_NULL, 0},
        scalar_case{"xyz", JSON_KIND_OTHER, 0}, scalar_case{"\x7f", JSON_KIND_OTHER, 0}));

// Overflow wraps modulo 2^64 rather than saturating or failing, which leaves 1 here.
TEST(JsonReader, WrappingArithmeticForLongNumbers) {
  guarded_text text(R"({"a":18446744073709551617})");  // 2^64 + 1
  json_cursor c;
  json_init(&c, text.data());
  EXPECT_EQ(c.value, 1u);
}

TEST(JsonReader, NestedObjectsKeepTheirLengthAndTheNextPair) {
  guarded_text text(R"({"a":{"c":{"d":1}},"b":2})");
  json_cursor c;
  json_init(&c, text.data());
  EXPECT_EQ(c.kind, JSON_KIND_OBJECT);
  EXPECT_EQ(pointer_value(c), text.data() + 5);
  // The length counts both braces: 5 bytes for {"c": plus 7 for {"d":1} plus the closing brace
  // make 13.
  EXPECT_EQ(c.length, 13u);
  json_cursor inner;
  json_init(&inner, pointer_value(c));
  EXPECT_TRUE(json_key_equals(&inner, "c", 1));
  EXPECT_EQ(inner.kind, JSON_KIND_OBJECT);
  EXPECT_EQ(inner.length, 7u);
  // "b" follows in the text, but it belongs to the outer object; a nested cursor ends with its own
  // object.
  EXPECT_EQ(inner.next, nullptr);
  ASSERT_TRUE(json_next(&c));
  EXPECT_TRUE(json_key_equals(&c, "b", 1));
  EXPECT_EQ(c.value, 2u);

  guarded_text last(R"({"a":{"c":1}})");
  json_init(&c, last.data());
  EXPECT_EQ(c.length, 7u);
  EXPECT_EQ(c.next, nullptr);
}

TEST(JsonReader, BracesInsideStringsOfANestedObjectAreNotCounted) {
  guarded_text text(R"({"a":{"s":"}{\"}"},"b":1})");
  json_cursor c;
  json_init(&c, text.data());
  EXPECT_EQ(c.kind, JSON_KIND_OBJECT);
  // If braces in strings counted, the object would end at the first one inside the string, with
  // length 7. The escaped quote must not end the string either, or the brace after it would count.
  EXPECT_EQ(c.length, 13u);
  ASSERT_TRUE(json_next(&c));
  EXPECT_TRUE(json_key_equals(&c, "b", 1));
  EXPECT_EQ(c.value, 1u);
}

// The array holds a comma, a nested key and a bracket inside a string, none of which may be taken
// for the end of the value or for the next pair.
TEST(JsonReader, AnArrayIsPassedOverWhole) {
  guarded_text text(R"({"a":[1,{"x":2},"]"],"b":3})");
  json_cursor c;
  json_init(&c, text.data());
  EXPECT_EQ(c.kind, JSON_KIND_OTHER);
  EXPECT_EQ(pointer_value(c), text.data() + 5);
  ASSERT_TRUE(json_next(&c));
  EXPECT_TRUE(json_key_equals(&c, "b", 1));
  EXPECT_EQ(c.value, 3u);
  EXPECT_FALSE(json_next(&c));
}

TEST(JsonReader, ObjectsWithoutPairsReadAsEmpty) {
  json_cursor c;
  guarded_text whole("{}");
  json_init(&c, whole.data());
  EXPECT_FALSE(json_has_pair(&c));
  EXPECT_FALSE(json_next(&c));

  guarded_text nested(R"({"a":{},"b":1})");
  json_init(&c, nested.data());
  EXPECT_EQ(c.kind, JSON_KIND_OBJECT);
  // An empty object is still a value of two bytes, its braces; only a cursor started on it reports
  // that there is no pair.
  EXPECT_EQ(c.length, 2u);
  json_cursor inner;
  json_init(&inner, pointer_value(c));
  EXPECT_FALSE(json_has_pair(&inner));
  ASSERT_TRUE(json_next(&c));
  EXPECT_EQ(c.value, 1u);
}

TEST(JsonReader, TextWithoutAnOpeningBraceGivesAnEmptyCursor) {
  for (const char* t : {"", "x", "[{\"a\":1}]", "\"a\":1"}) {
    guarded_text text(t);
    json_cursor c;
    // Filling the cursor with junk first shows that json_init itself clears every field, even when
    // it finds no object.
    std::memset(&c, 0xAB, sizeof c);
    json_init(&c, text.data());
    EXPECT_EQ(c.kind, 0) << t;
    EXPECT_EQ(c.key, nullptr) << t;
    EXPECT_EQ(c.value, 0u) << t;
    EXPECT_EQ(c.length, 0u) << t;
    EXPECT_EQ(c.next, nullptr) << t;
    // Comparing a key must also work on an empty cursor, whose key is null.
    EXPECT_FALSE(json_key_equals(&c, "a", 1));
  }
}

TEST(JsonReader, KeyComparisonIsExact) {
  json_cursor c;
  // A shorter key, a longer one that begins with the name, an empty one, and one that departs from
  // it at an escaped quote after five equal bytes.
  for (const char* t : {R"({"head":1})", R"({"headerX":1})", R"({"":1})", R"({"heade\"r":1})"}) {
    guarded_text text(t);
    json_init(&c, text.data());
    EXPECT_FALSE(json_key_equals(&c, "header", 6)) << t;
  }
  guarded_text text(R"({"header":1})");
  json_init(&c, text.data());
  EXPECT_TRUE(json_key_equals(&c, "header", 6));
}

// The last pair holds an object, so value and length are not zero and a cursor cleared by the
// refused step would show. Callers can still read the last pair after json_next returns false.
TEST(JsonReader, NextAtTheLastPairChangesNothing) {
  guarded_text text(R"({"a":{"b":1}})");
  json_cursor c;
  json_init(&c, text.data());
  json_cursor before = c;
  EXPECT_FALSE(json_next(&c));
  EXPECT_EQ(c.kind, before.kind);
  EXPECT_EQ(c.key, before.key);
  EXPECT_EQ(c.value, before.value);
  EXPECT_EQ(c.length, before.length);
  EXPECT_EQ(c.next, before.next);
}

}  // namespace
