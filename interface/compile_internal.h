// What the compiler's two files (compile.cpp, menu.cpp) share: the writer that either measures or
// writes elements, and how values of the wrong kind are read.
#pragma once

#include <cstdint>

#include "interface/element.h"
#include "interface/json.h"

namespace tessera {

struct object;

// interface_size and interface_compile run the same walk: without a list the writer only counts
// bytes (and the submenu windows the text would make), so the size allocated in advance and the
// bytes written agree. The writer still never writes past the size it was given: an element that
// would not fit is not written, and the list is taken for damaged (overflow).
struct element_writer {
  object* o;          // the window being compiled; null while measuring
  uint8_t* list;      // null while measuring
  uint64_t offset;    // bytes taken so far
  uint64_t capacity;  // bytes the elements may take (the list without its end byte)
  uint64_t windows;   // submenu windows counted while measuring
  bool overflow;      // an element did not fit
};

// Takes size bytes for one element: its first byte with type and size written, or null while
// measuring or when the element does not fit (the caller then fills in nothing).
inline uint8_t* element_add(element_writer* writer, uint8_t type, uint8_t size) {
  if (!writer->list) {
    writer->offset += size;
    return nullptr;
  }
  if (writer->overflow || writer->offset + size > writer->capacity) {
    writer->overflow = true;
    return nullptr;
  }
  uint8_t* element = writer->list + writer->offset;
  writer->offset += size;
  element[0] = type;
  element[1] = size;
  return element;
}

template <uint64_t N>
inline bool key_is(const json_cursor* cursor, const char (&name)[N]) {
  return json_key_equals(cursor, name, N - 1);
}

// A number where one is expected: a boolean reads as 0 or 1; a string, an object, null or anything
// else holds a position in the text, not a number, and reads as 0.
inline int64_t value_number(const json_cursor* cursor) {
  bool numeric = cursor->kind == JSON_KIND_NUMBER || cursor->kind == JSON_KIND_BOOLEAN;
  return numeric ? static_cast<int64_t>(cursor->value) : 0;
}

// An object value's text, or null for any other kind: such a key is passed over.
inline uint8_t* value_object(const json_cursor* cursor) {
  return cursor->kind == JSON_KIND_OBJECT ? reinterpret_cast<uint8_t*>(cursor->value) : nullptr;
}

struct value_text {
  const uint8_t* bytes;
  uint8_t length;
};

// A string cut to the capacity of the field it goes to; any other kind is the empty text.
inline value_text value_string(const json_cursor* cursor, uint64_t capacity) {
  if (cursor->kind != JSON_KIND_STRING) return value_text{nullptr, 0};
  uint64_t length = cursor->length < capacity ? cursor->length : capacity;
  return value_text{reinterpret_cast<const uint8_t*>(cursor->value), uint8_t(length)};
}

// Stores a text in an element's field; returns its length for the length byte.
inline uint8_t text_store(uint8_t* field, value_text text) {
  if (text.length > 0) __builtin_memcpy(field, text.bytes, text.length);
  return text.length;
}

// The "menu" key: one option element per "option" object (menu.cpp).
void menu_add(element_writer* writer, const json_cursor* menu, uint8_t type);
// Marks the submenu windows of a list's options for release (menu.cpp).
void menu_release_submenus(const uint8_t* list);

}  // namespace tessera
