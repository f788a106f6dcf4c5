// HID report descriptors, read for what a pointer needs: where X, Y and the first button lie in its
// input report, their logical ranges, and whether X and Y are absolute (a tablet) or relative (a
// mouse). Descriptors come from the device and are hostile: every item is checked against the
// descriptor's end, nesting and sizes are bounded, and a field that would lie past
// HID_REPORT_BYTES_MAX makes the whole descriptor malformed. No hardware here: the parser is tested
// on the host and fuzzed (fuzz/hid_report_fuzz.cpp). Start at hid_report_parse.
#pragma once

#include <cstdint>

constexpr uint32_t HID_REPORT_BYTES_MAX = 64;  // an input report longer than this is refused
constexpr uint32_t HID_DESCRIPTOR_BYTES_MAX = 1024;

struct hid_field {
  uint16_t bit_offset;  // from the start of the report's data, after its id byte if it has one
  uint8_t bit_size;     // 0: the report has no such field
  bool relative;
  int32_t logical_min;
  int32_t logical_max;
};

struct hid_pointer_layout {
  uint8_t report_id;  // 0: the device's reports carry no id byte
  uint16_t report_bytes;
  hid_field x, y, button;
};

enum hid_parse_result : uint8_t { HID_PARSE_POINTER, HID_PARSE_NO_POINTER, HID_PARSE_MALFORMED };

// Finds the first input report with both X and Y on the generic desktop page.
hid_parse_result hid_report_parse(const uint8_t* descriptor, uint32_t length,
                                  hid_pointer_layout* layout);

// The field's value in `report` (its data, after any id byte), sign-extended when its logical
// minimum is negative; 0 when the field is absent or lies past `length`.
int32_t hid_field_read(const uint8_t* report, uint32_t length, const hid_field& field);

// An absolute value scaled to a screen side of `size` pixels, the inverse of how QEMU and most
// hypervisors scale the host pointer (value = pixel * range / size), so it lands on that pixel.
int32_t hid_field_scale(int32_t value, const hid_field& field, uint16_t size);
