// The reader of interface texts: json_squeeze strips a client's text in place, and a json_cursor
// walks one object pair by pair without copying anything. Start reading at json_read_pair.
//
// Client texts are untrusted, so every scan below stops at the text's terminating zero byte: an
// unterminated string, object or array ends the walk there, and a cursor never points past it.
// Every scan of a walk also stops at the bracket that closes the object walked (its limit), and a
// nested object that would run past that bracket is no object: the walks of one nesting level
// then cover disjoint bytes, so walking a text of n bytes to depth d costs O(n x d) at most.
#include "interface/json.h"

namespace tessera {

namespace {

constexpr uint8_t QUOTE = '"';
constexpr uint8_t BACKSLASH = '\\';

// True at the text's zero byte and at the limit of the walk (null: the zero byte alone).
bool at_end(const uint8_t* q, const uint8_t* limit) {
  return q == limit || *q == 0;
}

// The first quote after p whose preceding byte is not a backslash, or the zero byte or the limit
// when the string is never closed. The byte at p itself is not examined (it must lie before both).
uint8_t* closing_quote(uint8_t* p, const uint8_t* limit) {
  for (uint8_t* q = p + 1;; q++) {
    if (at_end(q, limit)) return q;
    if (*q == QUOTE && q[-1] != BACKSLASH) return q;
  }
}

// The bracket that closes the one at p ("{" or "["), or the zero byte or the limit when there is
// none before them. Strings are skipped while counting, so a brace inside a string does not end
// the object early.
uint8_t* closing_bracket(uint8_t* p, const uint8_t* limit) {
  uint8_t open = *p;
  uint8_t close = open == '{' ? '}' : ']';
  uint64_t depth = 1;
  uint8_t* q = p + 1;
  for (; !at_end(q, limit); q++) {
    if (*q == QUOTE) {
      q = closing_quote(q, limit);
      if (at_end(q, limit)) break;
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
// "}", at the end of the text or at the limit).
uint8_t* key_after_scalar(uint8_t* c, const uint8_t* limit) {
  for (uint8_t* q = c; !at_end(q, limit); q++) {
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
  uint8_t* end = closing_quote(c, cursor->end);
  cursor->kind = JSON_KIND_STRING;
  cursor->value = reinterpret_cast<uint64_t>(c + 1);
  cursor->length = uint64_t(end - c - 1);
  cursor->next = key_after(end);
}

// Objects and arrays: an object keeps its length for a nested cursor; an array has no kind of its
// own and is passed over whole, so that its commas do not start bogus pairs. An object still open
// at the closing bracket of the one walked (a malformed text) is passed over too, and ends the
// walk: a nested cursor would not know that bracket and would walk beyond it.
void read_bracketed(json_cursor* cursor, uint8_t* c) {
  uint8_t* end = closing_bracket(c, cursor->end);
  bool overruns = end == cursor->end && *end != 0;
  if (*c == '{' && !overruns) {
    cursor->kind = JSON_KIND_OBJECT;
    cursor->length = uint64_t(end - c) + (*end != 0 ? 1 : 0);
  }
  cursor->next = key_after(end);
}

void read_scalar(json_cursor* cursor, uint8_t* c) {
  cursor->kind = scalar_kind(*c);
  if (cursor->kind == JSON_KIND_BOOLEAN) cursor->value = (*c == 't' || *c == 'T') ? 1 : 0;
  if (cursor->kind == JSON_KIND_NUMBER) cursor->value = static_cast<uint64_t>(number_value(c));
  cursor->next = key_after_scalar(c, cursor->end);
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
  cursor->end = closing_bracket(text, nullptr);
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
  // The value starts after the colon; a text or object that ends before it reads as its last byte
  // (the zero byte: a number 0; the closing bracket: no value), with no next pair.
  const uint8_t* limit = cursor->end;
  uint8_t* key_end = at_end(p, limit) ? p : closing_quote(p, limit);
  uint8_t* c = key_end;
  if (!at_end(key_end, limit)) c = at_end(key_end + 1, limit) ? key_end + 1 : key_end + 2;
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

}  // namespace tessera
