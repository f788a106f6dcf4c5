// The reader of interface texts: an in-place squeeze and a pair-by-pair walk of one object.
#pragma once

#include <cstdint>

namespace tessera {

constexpr uint8_t JSON_KIND_OTHER = 0;
constexpr uint8_t JSON_KIND_STRING = 1;
constexpr uint8_t JSON_KIND_NUMBER = 2;
constexpr uint8_t JSON_KIND_OBJECT = 3;
constexpr uint8_t JSON_KIND_BOOLEAN = 5;
constexpr uint8_t JSON_KIND_NULL = 6;

struct json_cursor {
  uint8_t kind;
  uint8_t* key;    // opening quote of the current key; null while the cursor is empty
  uint64_t value;  // pointer or signed integer, by kind
  uint64_t length;
  uint8_t* next;  // opening quote of the next key, or null
  // The bracket that closes the object being walked (or the text's zero byte). No next pair lies
  // at or beyond it, so a nested walk stays inside its object even when a malformed text would
  // lead its pairs elsewhere, and the work of a walk stays bounded by its object's size.
  uint8_t* end;
};

uint64_t json_squeeze(uint8_t* text);
json_cursor* json_init(json_cursor* walk, uint8_t* text);
bool json_next(json_cursor* walk);
void json_read_pair(json_cursor* walk, uint8_t* p);
bool json_key_equals(const json_cursor* walk, const char* name, uint64_t n);

// True while the cursor stands on a pair. Walk an object with
//   for (bool more = json_has_pair(json_init(&c, text)); more; more = json_next(&c)) { ... }
// so that an object without pairs, or a text that is no object, yields nothing.
inline bool json_has_pair(const json_cursor* walk) {
  return walk->key != nullptr;
}

}  // namespace tessera
