// The report-descriptor reader (see hid_report.h): short items one by one, with the global state
// (and its push/pop stack), the local usages of the next main item, and one running bit offset
// per report id. Start at hid_report_parse.
#include "baremetal/usb/hid_report.h"

namespace {

constexpr uint8_t ITEM_MAIN = 0, ITEM_GLOBAL = 1, ITEM_LOCAL = 2;
constexpr uint8_t ITEM_LONG = 0xFE;
constexpr uint8_t MAIN_INPUT = 8, MAIN_OUTPUT = 9, MAIN_COLLECTION = 10, MAIN_FEATURE = 11,
                  MAIN_END_COLLECTION = 12;
constexpr uint8_t GLOBAL_USAGE_PAGE = 0, GLOBAL_LOGICAL_MIN = 1, GLOBAL_LOGICAL_MAX = 2,
                  GLOBAL_REPORT_SIZE = 7, GLOBAL_REPORT_ID = 8, GLOBAL_REPORT_COUNT = 9,
                  GLOBAL_PUSH = 10, GLOBAL_POP = 11;
constexpr uint8_t LOCAL_USAGE = 0, LOCAL_USAGE_MIN = 1, LOCAL_USAGE_MAX = 2;
constexpr uint32_t INPUT_CONSTANT = 1u << 0, INPUT_RELATIVE = 1u << 2;
constexpr uint32_t PAGE_GENERIC_DESKTOP = 0x01, PAGE_BUTTON = 0x09;
constexpr uint32_t USAGE_X = 0x30, USAGE_Y = 0x31;
// A descriptor that goes past the stack, collection, report id or field size limit is malformed;
// usages past USAGES_MAX are dropped and the parse goes on.
constexpr uint32_t GLOBAL_STACK_DEPTH = 4, COLLECTION_DEPTH = 16, USAGES_MAX = 16,
                   REPORT_IDS_MAX = 16, REPORT_SIZE_MAX = 32;

struct global_state {
  uint32_t usage_page;
  int32_t logical_min, logical_max;
  uint32_t report_size, report_count;
  uint8_t report_id;
};

// Only input items advance `bits`, so it is where the next input field of this id starts.
struct report_offset {
  uint8_t id;
  uint32_t bits;
};

struct parser {
  global_state global;
  global_state stack[GLOBAL_STACK_DEPTH];
  uint32_t stack_depth;
  uint32_t usages[USAGES_MAX];  // page << 16 | usage
  uint32_t usage_count;
  uint32_t usage_min, usage_max;
  // Once set, the range wins over any usages listed for the same main item.
  bool usage_range;
  uint32_t collections;
  report_offset offsets[REPORT_IDS_MAX];
  uint32_t offset_count;
  hid_pointer_layout found[REPORT_IDS_MAX];  // the fields seen per report id, by offsets' index
};

struct item {
  uint8_t type, tag;
  uint32_t data;  // unsigned; `signed_data` sign-extends it by its size
  uint32_t size;
};

// The item's own size decides the sign: a one-byte 0xFF is -1, while the two bytes of 0x00FF give
// 255. An item without data gives 0.
int32_t signed_data(const item& it) {
  if (it.size == 1) return int8_t(it.data);
  if (it.size == 2) return int16_t(it.data);
  return int32_t(it.data);
}

// The usage with its page: a 4-byte usage names its own page.
uint32_t full_usage(const parser& p, const item& it) {
  // Page 0x01 and usage 0x30 give 0x00010030. The page is the one in force when the usage is read,
  // so a later page item does not alter it.
  return it.size == 4 ? it.data : p.global.usage_page << 16 | it.data;
}

// The running offset of the current report id, added on first use; null when there are too many.
report_offset* offset_of(parser& p) {
  for (uint32_t i = 0; i < p.offset_count; i++) {
    if (p.offsets[i].id == p.global.report_id) return &p.offsets[i];
  }
  if (p.offset_count == REPORT_IDS_MAX) return nullptr;
  // `found` and `offsets` share one index, so both entries are filled before the count grows.
  p.found[p.offset_count] = hid_pointer_layout{};
  p.found[p.offset_count].report_id = p.global.report_id;
  p.offsets[p.offset_count] = report_offset{p.global.report_id, 0};
  return &p.offsets[p.offset_count++];
}

// The usage of the index-th field of an input item, or 0 for none.
uint32_t field_usage(const parser& p, uint32_t index) {
  if (p.usage_range) {
    // A range of buttons 1 to 3 over five fields names the first three; the other two get 0, which
    // matches no target.
    uint32_t usage = p.usage_min + index;
    return usage <= p.usage_max ? usage : 0;
  }
  if (p.usage_count == 0) return 0;
  // Fields beyond the list take its last usage: X, Y over three fields reads as X, Y, Y.
  return p.usages[index < p.usage_count ? index : p.usage_count - 1];
}

// The first field with a given usage is kept, as a nonzero bit_size marks the member as taken;
// repeats from field_usage therefore cannot overwrite it.
void field_note(hid_pointer_layout* layout, uint32_t usage, const hid_field& field) {
  struct target {
    uint32_t usage;
    hid_field hid_pointer_layout::*member;
  };
  constexpr target TARGETS[] = {{PAGE_GENERIC_DESKTOP << 16 | USAGE_X, &hid_pointer_layout::x},
                                {PAGE_GENERIC_DESKTOP << 16 | USAGE_Y, &hid_pointer_layout::y},
                                {PAGE_BUTTON << 16 | 1, &hid_pointer_layout::button}};
  for (const target& t : TARGETS) {
    if (t.usage == usage && (layout->*t.member).bit_size == 0) layout->*t.member = field;
  }
}

// Padding is not recorded but still moves the offset. Three 1-bit buttons, 5 constant bits, then X
// and Y of 8 bits put the button at bit 0, X at 8, Y at 16 and the end at 24.
bool input_item(parser& p, uint32_t flags) {
  const global_state& g = p.global;
  if (g.report_size > REPORT_SIZE_MAX) return false;
  report_offset* offset = offset_of(p);
  // In 64 bits the product of a 32-bit size and count cannot wrap and slip under the limit below.
  uint64_t end = uint64_t(offset ? offset->bits : 0) + uint64_t(g.report_size) * g.report_count;
  if (!offset || end > HID_REPORT_BYTES_MAX * 8) return false;
  hid_pointer_layout* layout = &p.found[offset - p.offsets];
  // A size of 0 passes the limit with any count, so it has to stop the loop here or the count
  // alone could mean billions of turns.
  for (uint32_t i = 0; i < g.report_count && !(flags & INPUT_CONSTANT) && g.report_size; i++) {
    hid_field field{uint16_t(offset->bits + i * g.report_size), uint8_t(g.report_size),
                    bool(flags & INPUT_RELATIVE), g.logical_min, g.logical_max};
    field_note(layout, field_usage(p, i), field);
  }
  offset->bits = uint32_t(end);
  return true;
}

// Locals belong to one main item. Without this, the usage given to a collection would stay first
// in the list and shift X and Y to the wrong fields.
void locals_clear(parser& p) {
  p.usage_count = 0;
  p.usage_range = false;
  p.usage_min = p.usage_max = 0;
}

bool main_item(parser& p, const item& it) {
  bool ok = true;
  if (it.tag == MAIN_INPUT) {
    ok = input_item(p, it.data);
  } else if (it.tag == MAIN_COLLECTION) {
    ok = ++p.collections <= COLLECTION_DEPTH;
  } else if (it.tag == MAIN_END_COLLECTION) {
    // The count is tested before it drops: an end with nothing open fails, and the parse stops
    // there.
    ok = p.collections-- > 0;
  } else if (it.tag != MAIN_OUTPUT && it.tag != MAIN_FEATURE) {
    ok = false;
  }
  locals_clear(p);
  return ok;
}

bool global_item(parser& p, const item& it) {
  global_state& g = p.global;
  switch (it.tag) {
    case GLOBAL_USAGE_PAGE:
      g.usage_page = it.data & 0xFFFF;
      break;
    case GLOBAL_LOGICAL_MIN:
      g.logical_min = signed_data(it);
      break;
    case GLOBAL_LOGICAL_MAX:
      g.logical_max = signed_data(it);
      break;
    case GLOBAL_REPORT_SIZE:
      // Stored unchecked: input_item applies the limit, so a large size used only by output or
      // feature items does no harm to the parse.
      g.report_size = it.data;
      break;
    case GLOBAL_REPORT_COUNT:
      g.report_count = it.data;
      break;
    case GLOBAL_REPORT_ID:
      // An id of 0 is refused because 0 stands for reports without an id byte.
      if (it.data == 0 || it.data > 0xFF) return false;
      g.report_id = uint8_t(it.data);
      break;
    case GLOBAL_PUSH:
      if (p.stack_depth == GLOBAL_STACK_DEPTH) return false;
      p.stack[p.stack_depth++] = g;
      break;
    case GLOBAL_POP:
      if (p.stack_depth == 0) return false;
      g = p.stack[--p.stack_depth];
      break;
    default:
      break;  // physical range, unit, exponent: nothing a pointer needs
  }
  return true;
}

void local_item(parser& p, const item& it) {
  // Minimum and maximum may come in either order, since each sets the range flag by itself.
  if (it.tag == LOCAL_USAGE && p.usage_count < USAGES_MAX) {
    p.usages[p.usage_count++] = full_usage(p, it);
  } else if (it.tag == LOCAL_USAGE_MIN) {
    p.usage_min = full_usage(p, it);
    p.usage_range = true;
  } else if (it.tag == LOCAL_USAGE_MAX) {
    p.usage_max = full_usage(p, it);
    p.usage_range = true;
  }
}

// The item at descriptor[*at], moving past it; false when it runs past the end.
bool item_read(const uint8_t* descriptor, uint32_t length, uint32_t* at, item* it) {
  // The caller ensures *at < length. From here *at never passes length, so the subtractions below
  // cannot wrap.
  uint8_t prefix = descriptor[(*at)++];
  if (prefix == ITEM_LONG) {  // long items: skipped whole, by their own size byte
    if (length - *at < 2 || length - *at - 2 < descriptor[*at]) return false;
    *at += 2u + descriptor[*at];
    *it = item{0xFF, 0, 0, 0};
    return true;
  }
  // A size code of 3 means four bytes. The bytes 0x05 0x01 decode as size 1, type 1 (global), tag
  // 0 (usage page), data 1.
  constexpr uint32_t SIZES[] = {0, 1, 2, 4};
  uint32_t size = SIZES[prefix & 3];
  if (length - *at < size) return false;
  uint32_t data = 0;
  for (uint32_t i = 0; i < size; i++) data |= uint32_t(descriptor[*at + i]) << (8 * i);
  *at += size;
  *it = item{uint8_t(prefix >> 2 & 3), uint8_t(prefix >> 4), data, size};
  return true;
}

bool item_apply(parser& p, const item& it) {
  if (it.type == ITEM_MAIN) return main_item(p, it);
  if (it.type == ITEM_GLOBAL) return global_item(p, it);
  if (it.type == ITEM_LOCAL) local_item(p, it);
  return true;  // reserved item types and long items carry nothing a pointer needs
}

}  // namespace

// `*layout` is written only when the answer is HID_PARSE_POINTER.
hid_parse_result hid_report_parse(const uint8_t* descriptor, uint32_t length,
                                  hid_pointer_layout* layout) {
  if (length > HID_DESCRIPTOR_BYTES_MAX) return HID_PARSE_MALFORMED;
  parser p{};
  item it;
  // item_read consumes at least the prefix byte, so each turn makes progress and the loop ends.
  for (uint32_t at = 0; at < length;) {
    if (!item_read(descriptor, length, &at, &it) || !item_apply(p, it)) return HID_PARSE_MALFORMED;
  }
  if (p.collections != 0) return HID_PARSE_MALFORMED;
  for (uint32_t i = 0; i < p.offset_count; i++) {
    // Ids are tried in the order they first appeared in an input item. The button is optional.
    if (p.found[i].x.bit_size && p.found[i].y.bit_size) {
      *layout = p.found[i];
      // Rounded up to whole bytes, 25 bits to 4, and counting the fields after Y too.
      layout->report_bytes = uint16_t((p.offsets[i].bits + 7) / 8);
      return HID_PARSE_POINTER;
    }
  }
  return HID_PARSE_NO_POINTER;
}

int32_t hid_field_read(const uint8_t* report, uint32_t length, const hid_field& field) {
  if (field.bit_size == 0 || field.bit_offset + field.bit_size > length * 8) return 0;
  uint64_t value = 0;
  for (uint32_t i = 0; i < field.bit_size; i++) {
    // Bits run from the lowest of each byte upwards, so a 12-bit field at bit 4 takes the high
    // half of byte 0 as its low bits, then all of byte 1.
    uint32_t bit = field.bit_offset + i;
    value |= uint64_t(report[bit / 8] >> (bit % 8) & 1) << i;
  }
  // Eight bits of 0xFF read as -1 with a logical minimum of -127, but as 255 with a minimum of 0.
  if (field.logical_min < 0 && (value >> (field.bit_size - 1) & 1)) {
    value |= ~uint64_t(0) << field.bit_size;  // sign extension
  }
  return int32_t(int64_t(value));
}

int32_t hid_field_scale(int32_t value, const hid_field& field, uint16_t size) {
  int64_t range = int64_t(field.logical_max) - field.logical_min;
  if (range <= 0 || size == 0) return 0;
  int64_t offset = int64_t(value) - field.logical_min;
  if (offset <= 0) return 0;
  // With range 32767 and size 1024, pixel 500 arrives as 15999; rounding up gives 500 again, where
  // rounding down would give 499.
  int64_t pixel = (offset * size + range - 1) / range;  // rounded up: undoes the host's floor
  // The logical maximum itself works out to `size`, one past the last pixel, hence the clamp.
  return int32_t(pixel >= size ? size - 1 : pixel);
}
