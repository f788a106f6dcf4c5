// json_squeeze and a full pair walk, nested objects included, on fuzzed text. The text's zero byte
// is the last byte before a guard page, so any read past it faults; every pointer a cursor hands
// out must lie inside the text. The walk's cost is bounded too: each nesting level covers every
// byte at most once, so a text of n bytes yields at most (n + 1) x (levels + 1) pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support.h"
#include "interface/json.h"

using namespace tessera;

namespace {

constexpr uint64_t JSON_FUZZ_DEPTH = 64;  // nesting followed; deeper objects are still skipped

struct text_bounds {
  const uint8_t* begin;
  const uint8_t* end;  // the terminating zero
};

uint64_t pairs_found;

void check_inside(const text_bounds& t, const uint8_t* p) {
  if (p < t.begin || p > t.end) abort();
}

void walk(uint8_t* object_text, const text_bounds& t, uint64_t depth) {
  json_cursor c;
  for (bool more = json_has_pair(json_init(&c, object_text)); more; more = json_next(&c)) {
    pairs_found++;
    check_inside(t, c.key);
    if (c.next && (c.next <= c.key || c.next >= t.end)) abort();  // always forward, never the end
    json_key_equals(&c, "option", 6);
    if (c.kind != JSON_KIND_STRING && c.kind != JSON_KIND_OBJECT) continue;
    auto* value = reinterpret_cast<uint8_t*>(c.value);
    check_inside(t, value);
    check_inside(t, value + c.length);
    if (c.kind == JSON_KIND_OBJECT && depth < JSON_FUZZ_DEPTH) walk(value, t, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  guarded_buffer text = guarded_alloc(size + 1);
  if (size > 0) memcpy(text.data, data, size);
  text.data[size] = 0;
  uint64_t kept = json_squeeze(text.data);
  if (kept > size || text.data[kept] != 0) abort();
  pairs_found = 0;
  walk(text.data, text_bounds{text.data, text.data + kept}, 0);
  if (pairs_found > (kept + 1) * (JSON_FUZZ_DEPTH + 1)) abort();
  guarded_free(text);
  return 0;
}
