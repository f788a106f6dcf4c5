// Report descriptors as real devices send them (QEMU's tablet, a boot mouse with a report id,
// a keyboard) and broken ones: where the pointer's fields lie, and that nothing malformed passes.
#include "baremetal/usb/hid_report.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// QEMU's usb-tablet, as it sends it.
const bytes TABLET = {0x05, 0x01, 0x09, 0x02, 0xa1, 0x01, 0x09, 0x01, 0xa1, 0x00, 0x05, 0x09, 0x19,
                      0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
                      0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
                      0x00, 0x26, 0xff, 0x7f, 0x35, 0x00, 0x46, 0xff, 0x7f, 0x75, 0x10, 0x95, 0x02,
                      0x81, 0x02, 0x05, 0x01, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7f, 0x35, 0x00, 0x45,
                      0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06, 0xc0, 0xc0};

// A boot mouse with a report id, three buttons, X and Y as relative bytes, a wheel; its report 2
// (a vendor feature) comes first.
const bytes MOUSE_WITH_ID = {
    0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x85, 0x02, 0x09, 0x01, 0x15, 0x00, 0x26, 0xff, 0x00,
    0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0xc0, 0x05, 0x01, 0x09, 0x02, 0xa1, 0x01, 0x85, 0x01, 0x09,
    0x01, 0xa1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75,
    0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x03, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09,
    0x38, 0x15, 0x81, 0x25, 0x7f, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xc0, 0xc0};

// A boot keyboard's report descriptor, as USB keyboards commonly give it: no X or Y.
const bytes KEYBOARD = {
    0x05, 0x01, 0x09, 0x06, 0xa1, 0x01, 0x05, 0x07, 0x19, 0xe0, 0x29, 0xe7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xc0};

TEST(HidReport, QemuTablet) {
  hid_pointer_layout layout;
  ASSERT_EQ(hid_report_parse(TABLET.data(), uint32_t(TABLET.size()), &layout), HID_PARSE_POINTER);
  EXPECT_EQ(layout.report_id, 0);
  EXPECT_EQ(layout.report_bytes, 6);
  struct field_case {
    const hid_field& field;
    uint16_t offset;
    uint8_t size;
    bool relative;
    int32_t min, max;
  };
  const field_case cases[] = {{layout.button, 0, 1, false, 0, 1},
                              {layout.x, 8, 16, false, 0, 0x7fff},
                              {layout.y, 24, 16, false, 0, 0x7fff}};
  for (const field_case& c : cases) {
    EXPECT_EQ(c.field.bit_offset, c.offset);
    EXPECT_EQ(c.field.bit_size, c.size);
    EXPECT_EQ(c.field.relative, c.relative);
    EXPECT_EQ(c.field.logical_min, c.min);
    EXPECT_EQ(c.field.logical_max, c.max);
  }
  const uint8_t report[] = {0x01, 0x00, 0x40, 0xff, 0x7f, 0xfe};  // left, x 0x4000, y max
  EXPECT_EQ(hid_field_read(report, 6, layout.button), 1);
  EXPECT_EQ(hid_field_read(report, 6, layout.x), 0x4000);
  EXPECT_EQ(hid_field_read(report, 6, layout.y), 0x7fff);
  EXPECT_EQ(hid_field_read(report, 4, layout.y), 0) << "a field past a short report reads 0";
}

TEST(HidReport, MouseWithReportIdTakesThePointersReport) {
  hid_pointer_layout layout;
  ASSERT_EQ(hid_report_parse(MOUSE_WITH_ID.data(), uint32_t(MOUSE_WITH_ID.size()), &layout),
            HID_PARSE_POINTER);
  EXPECT_EQ(layout.report_id, 1);
  EXPECT_EQ(layout.report_bytes, 4);
  EXPECT_EQ(layout.x.bit_offset, 8);
  EXPECT_EQ(layout.y.bit_offset, 16);
  EXPECT_TRUE(layout.x.relative);
  const uint8_t report[] = {0x00, 0xfb, 0x05, 0x00};  // no button, dx -5, dy 5
  EXPECT_EQ(hid_field_read(report, 4, layout.button), 0);
  EXPECT_EQ(hid_field_read(report, 4, layout.x), -5);
  EXPECT_EQ(hid_field_read(report, 4, layout.y), 5);
}

TEST(HidReport, KeyboardHasNoPointer) {
  hid_pointer_layout layout;
  EXPECT_EQ(hid_report_parse(KEYBOARD.data(), uint32_t(KEYBOARD.size()), &layout),
            HID_PARSE_NO_POINTER);
}

TEST(HidReport, MalformedDescriptorsAreRefused) {
  const bytes cut_item = {0x05, 0x01, 0x26, 0xff};  // two data bytes announced, one there
  const bytes unclosed = {0x05, 0x01, 0xa1, 0x01, 0x09, 0x30};
  const bytes extra_end = {0xc0};
  const bytes too_long = {0x05, 0x01, 0x09, 0x30, 0x75, 0x08, 0x96, 0x00, 0x01, 0x81, 0x02};
  const bytes huge_size = {0x05, 0x01, 0x09, 0x30, 0x75, 0x40, 0x95, 0x01, 0x81, 0x02};
  const bytes pop_empty = {0xb4};
  const bytes id_zero = {0x85, 0x00};
  const bytes long_item_cut = {0xfe, 0x10, 0x00, 0x01};
  bytes deep;
  for (int i = 0; i < 17; i++) deep.insert(deep.end(), {0xa1, 0x00});
  for (int i = 0; i < 17; i++) deep.push_back(0xc0);
  const bytes* cases[] = {&cut_item,  &unclosed, &extra_end,     &too_long, &huge_size,
                          &pop_empty, &id_zero,  &long_item_cut, &deep};
  for (size_t i = 0; i < std::size(cases); i++) {
    hid_pointer_layout layout;
    EXPECT_EQ(hid_report_parse(cases[i]->data(), uint32_t(cases[i]->size()), &layout),
              HID_PARSE_MALFORMED)
        << "descriptor " << i;
  }
  bytes oversized(HID_DESCRIPTOR_BYTES_MAX + 1, 0);
  hid_pointer_layout layout;
  EXPECT_EQ(hid_report_parse(oversized.data(), uint32_t(oversized.size()), &layout),
            HID_PARSE_MALFORMED);
}

// Every pixel of a screen side survives the trip through the host's scaling and back.
TEST(HidReport, ScaledValuesLandOnTheHostsPixel) {
  hid_field x{8, 16, false, 0, 0x7fff};
  for (uint16_t size : {320, 800, 1024, 1366, 4096}) {
    for (int32_t pixel = 0; pixel < size; pixel++) {
      int32_t value = int32_t(int64_t(pixel) * 0x7fff / size);
      ASSERT_EQ(hid_field_scale(value, x, size), pixel) << size;
    }
    EXPECT_EQ(hid_field_scale(0x7fff, x, size), size - 1);
    EXPECT_EQ(hid_field_scale(-5, x, size), 0);
  }
  EXPECT_EQ(hid_field_scale(100, hid_field{0, 8, false, 5, 5}, 800), 0) << "an empty range";
}

}  // namespace
