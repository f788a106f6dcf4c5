// The reader of interface texts: json_squeeze strips a client's text in place, and a json_cursor
// walks one object pair by pair without copying anything. Start reading at json_read_pair.
//
// Client texts are untrusted, so every scan below stops at the text's terminating zero byte: an
// unterminated string, object or array ends the walk there, and a cursor never points past it.
#include "interface/json.h"

namespace {

constexpr uint8_t QUOTE = '"';
constexpr uint8_t BACKSLASH = '\\';

// The first quote after p whose preceding byte is not a backslash, or the terminating zero byte
// when the string is never closed. The byte at p itself is not examined (it must not be zero).
uint8_t* closing_quote(uint8_t* p) {
  for (uint8_t* q = p + 1;; q++) {
    if (*q == 0) return q;
    if (*q == QUOTE && q[-1] != BACKSLASH) return q;
  }
}

// The bracket that closes the one at p ("{" or "["), or the zero byte when there is none. Strings
// are skipped while counting, so a brace inside a string does not end the object early.
uint8_t* closing_bracket(uint8_t* p) {
  uint8_t open = *p;
  uint8_t close = open == '{' ? '}' : ']';
  uint64_t depth = 1;
  uint8_t* q = p + 1;
  for (; *q != 0; q++) {
    if (*q == QUOTE) {
      q = closing_quote(q);
      if (*q == 0) break;
    } else if (*q == open) {
      depth++;
    } else if (*q == close && --depth == 0) {
      break;
    }
  }
  return q;
}

// The next key after a value that ends at `end` (its closing quote or bracket): null when the
// object ends there, and also when the text does, so that no cursor ever rests on the zero byte.
uint8_t* key_after(uint8_t* end) {
  if (*end == 0 || end[1] == 0 || end[1] == '}' || end[2] == 0) return nullptr;
  return end + 2;
}

// The next key after a scalar value starting at c: the byte after the first "," (null at the first
// "}" or at the end of the text).
uint8_t* key_after_scalar(uint8_t* c) {
  for (uint8_t* q = c; *q != 0; q++) {
    if (*q == '}') return nullptr;
    if (*q == ',') return q[1] == 0 ? nullptr : q + 1;
  }
  return nullptr;
}

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Decimal only: the run of digits and "-" from c, walked backwards; a "-" negates what follows it
// and ends the walk. Arithmetic wraps.
int64_t number_value(const uint8_t* c) {
  if (*c != '-' && !is_digit(*c)) return 0;
  const uint8_t* last = c;
  while (last[1] == '-' || is_digit(last[1])) last++;
  uint64_t sum = 0;
  uint64_t place = 1;
  for (const uint8_t* q = last;; q--) {
    if (*q == '-') return static_cast<int64_t>(0 - sum);
    sum += uint64_t(*q - '0') * place;
    place *= 10;
    if (q == c) return static_cast<int64_t>(sum);
  }
}

uint8_t scalar_kind(uint8_t c) {
  if (c == 't' || c == 'T' || c == 'f' || c == 'F') return JSON_KIND_BOOLEAN;
  if (c == 'n' || c == 'N') return JSON_KIND_NULL;
  if (c <= '9') return JSON_KIND_NUMBER;
  return JSON_KIND_OTHER;
}

void read_string(json_cursor* cursor, uint8_t* c) {
  uint8_t* end = closing_quote(c);
  cursor->kind = JSON_KIND_STRING;
  cursor->value = reinterpret_cast<uint64_t>(c + 1);
  cursor->length = uint64_t(end - c - 1);
  cursor->next = key_after(end);
}

// Objects and arrays: an object keeps its length for a nested cursor; an array has no kind of its
// own and is passed over whole, so that its commas do not start bogus pairs.
void read_bracketed(json_cursor* cursor, uint8_t* c) {
  uint8_t* end = closing_bracket(c);
  if (*c == '{') {
    cursor->kind = JSON_KIND_OBJECT;
    cursor->length = uint64_t(end - c) + (*end != 0 ? 1 : 0);
  }
  cursor->next = key_after(end);
}

void read_scalar(json_cursor* cursor, uint8_t* c) {
  cursor->kind = scalar_kind(*c);
  if (cursor->kind == JSON_KIND_BOOLEAN) cursor->value = (*c == 't' || *c == 'T') ? 1 : 0;
  if (cursor->kind == JSON_KIND_NUMBER) cursor->value = static_cast<uint64_t>(number_value(c));
  cursor->next = key_after_scalar(c);
}

}  // namespace

uint64_t json_squeeze(uint8_t* text) {
  uint8_t* write = text;
  const uint8_t* read = text;
  uint8_t before = 0;  // the byte before the one at read, as it stood in the text
  while (*read != 0) {
    uint8_t b = *read;
    if (b == QUOTE) {
      *write++ = *read++;
      if (*read == QUOTE && before != BACKSLASH) {
        *write++ = *read++;
        before = QUOTE;
        continue;
      }
      // The byte after the opening quote is copied whatever it is; the string then runs to the
      // next quote that no backslash escapes, or to the end of the text.
      uint8_t previous = QUOTE;
      if (*read != 0) {
        previous = *read;
        *write++ = *read++;
      }
      while (*read != 0 && !(*read == QUOTE && previous != BACKSLASH)) {
        previous = *read;
        *write++ = *read++;
      }
      if (*read == 0) break;
      *write++ = *read++;
      before = QUOTE;
      continue;
    }
    if (b >= '!' && b <= '~') *write++ = b;
    before = b;
    read++;
  }
  *write = 0;
  return uint64_t(write - text);
}

json_cursor* json_init(json_cursor* cursor, uint8_t* text) {
  *cursor = json_cursor{};
  // An object without pairs ("{}", or "{" at the end of the text) leaves the cursor empty.
  if (text[0] != '{' || text[1] == '}' || text[1] == 0) return cursor;
  cursor->end = closing_bracket(text);
  cursor->key = text + 1;
  json_read_pair(cursor, cursor->key);
  return cursor;
}

bool json_next(json_cursor* cursor) {
  if (cursor->next == nullptr) return false;
  cursor->key = cursor->next;
  json_read_pair(cursor, cursor->key);
  return true;
}

void json_read_pair(json_cursor* cursor, uint8_t* p) {
  cursor->length = 0;
  cursor->next = nullptr;
  // The value starts after the colon; a text that ends before it reads as its zero byte, which
  // is a number 0 with no next pair.
  uint8_t* key_end = *p == 0 ? p : closing_quote(p);
  uint8_t* c = key_end;
  if (*key_end != 0) c = key_end[1] == 0 ? key_end + 1 : key_end + 2;
  cursor->value = reinterpret_cast<uint64_t>(c);
  if (*c == QUOTE) {
    read_string(cursor, c);
  } else if (*c == '{' || *c == '[') {
    cursor->kind = JSON_KIND_OTHER;
    read_bracketed(cursor, c);
  } else {
    read_scalar(cursor, c);
  }
  if (cursor->end && cursor->next >= cursor->end) cursor->next = nullptr;
}

bool json_key_equals(const json_cursor* cursor, const char* name, uint64_t n) {
  if (cursor->key == nullptr) return false;
  const uint8_t* key = cursor->key + 1;
  for (uint64_t i = 0; i < n; i++) {
    if (key[i] == 0 || key[i] == QUOTE || key[i] != uint8_t(name[i])) return false;
  }
  return key[n] == QUOTE;
}
