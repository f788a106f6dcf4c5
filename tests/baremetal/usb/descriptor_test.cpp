// Configuration descriptors as devices send them (QEMU's keyboard, a composite device whose HID
// interface comes second) and broken ones, and the endpoint interval by speed.
#include "baremetal/usb/descriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// QEMU's usb-kbd: configuration, interface (HID, boot, keyboard), HID (report 63 bytes), endpoint
// 0x81 (interrupt, 8 bytes, bInterval 7).
const bytes KEYBOARD = {0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xa0, 0x32, 0x09, 0x04, 0x00,
                        0x00, 0x01, 0x03, 0x01, 0x01, 0x00, 0x09, 0x21, 0x01, 0x01, 0x00, 0x01,
                        0x22, 0x3f, 0x00, 0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x07};

// A storage interface with a bulk IN endpoint, then a report-protocol HID interface whose OUT
// endpoint comes before its IN one, then a second HID interface.
const bytes COMPOSITE = {0x09, 0x02, 0x49, 0x00, 0x03, 0x02, 0x00, 0xa0, 0x32,  // configuration 2
                         0x09, 0x04, 0x00, 0x00, 0x01, 0x08, 0x06, 0x50, 0x00,  // storage
                         0x07, 0x05, 0x81, 0x02, 0x00, 0x02, 0x00,              // bulk IN
                         0x09, 0x04, 0x01, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00,  // HID, report
                         0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x4a, 0x00,  // report 74 bytes
                         0x07, 0x05, 0x02, 0x03, 0x40, 0x00, 0x01,              // interrupt OUT
                         0x07, 0x05, 0x83, 0x03, 0x10, 0x00, 0x04,              // interrupt IN
                         0x09, 0x04, 0x02, 0x00, 0x01, 0x03, 0x01, 0x02, 0x00,  // HID, boot mouse
                         0x07, 0x05, 0x84, 0x03, 0x04, 0x00, 0x0a};             // interrupt IN

// QEMU's keyboard, and a composite device: its first HID interface's IN endpoint, not the storage
// interface's bulk IN nor the HID interface's OUT.
TEST(UsbDescriptor, FirstHidInterfaceAndItsInEndpoint) {
  const struct {
    const char* name;
    const bytes* descriptor;
    usb_hid_interface expected;
  } cases[] = {
      {"QEMU keyboard", &KEYBOARD, {1, 0, 1, 1, 63, 0x81, 8, 7}},
      {"composite", &COMPOSITE, {2, 1, 0, 0, 74, 0x83, 16, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    usb_hid_interface hid;
    ASSERT_TRUE(usb_configuration_read(c.descriptor->data(), uint32_t(c.descriptor->size()), &hid));
    EXPECT_EQ(hid.configuration, c.expected.configuration);
    EXPECT_EQ(hid.number, c.expected.number);
    EXPECT_EQ(hid.subclass, c.expected.subclass);
    EXPECT_EQ(hid.protocol, c.expected.protocol);
    EXPECT_EQ(hid.report_length, c.expected.report_length);
    EXPECT_EQ(hid.endpoint, c.expected.endpoint);
    EXPECT_EQ(hid.packet, c.expected.packet);
    EXPECT_EQ(hid.interval, c.expected.interval);
  }
}

TEST(UsbDescriptor, MalformedOrEmptyConfigurations) {
  bytes past_end = KEYBOARD;
  past_end[27] = 0x09;  // the endpoint claims two bytes more than were sent
  bytes zero_length = KEYBOARD;
  zero_length[18] = 0x00;
  bytes not_configuration = KEYBOARD;
  not_configuration[1] = 0x01;
  const bytes short_header = {0x09, 0x02, 0x09, 0x00};
  const bytes* malformed[] = {&past_end, &zero_length, &not_configuration, &short_header};
  for (size_t i = 0; i < std::size(malformed); i++) {
    usb_hid_interface hid;
    EXPECT_FALSE(usb_configuration_read(malformed[i]->data(), uint32_t(malformed[i]->size()), &hid))
        << i;
  }
  // Cut before the endpoint: well formed, but nothing to drive.
  usb_hid_interface hid;
  ASSERT_TRUE(usb_configuration_read(KEYBOARD.data(), 27, &hid));
  EXPECT_EQ(hid.endpoint, 0);
}

TEST(UsbDescriptor, EndpointIntervalBySpeed) {
  struct interval_case {
    uint8_t speed, interval;
    uint32_t exponent;
  };
  const interval_case cases[] = {
      {USB_SPEED_HIGH, 7, 6},    {USB_SPEED_HIGH, 4, 3},   {USB_SPEED_HIGH, 0, 0},
      {USB_SPEED_SUPER, 1, 0},   {USB_SPEED_HIGH, 40, 15}, {USB_SPEED_FULL, 10, 6},
      {USB_SPEED_FULL, 1, 3},    {USB_SPEED_LOW, 0, 3},    {USB_SPEED_LOW, 255, 10},
      {USB_SPEED_FULL, 128, 10}, {USB_SPEED_FULL, 32, 8},
  };
  for (const interval_case& c : cases) {
    EXPECT_EQ(usb_endpoint_interval(c.speed, c.interval), c.exponent)
        << int(c.speed) << " " << int(c.interval);
  }
}

}  // namespace
