// What a USB device's configuration descriptor offers the system: its first HID interface with an
// interrupt IN endpoint, and that endpoint's polling interval in the controller's terms. The
// descriptors come from the device and are hostile: each one is checked against the bytes the
// device sent before it is read. No hardware here: tested on the host and fuzzed
// (fuzz/usb_descriptor_fuzz.cpp). Start at usb_configuration_read.
#pragma once

#include <cstdint>

// Port speeds as the xHCI controller reports them.
constexpr uint8_t USB_SPEED_FULL = 1, USB_SPEED_LOW = 2, USB_SPEED_HIGH = 3, USB_SPEED_SUPER = 4;
constexpr uint8_t USB_DESCRIPTOR_CONFIGURATION = 2;
constexpr uint32_t USB_CONFIGURATION_HEADER_BYTES = 9;

struct usb_hid_interface {
  uint8_t configuration;  // bConfigurationValue, for SET_CONFIGURATION
  uint8_t number, subclass, protocol;
  uint16_t report_length;  // of its report descriptor
  uint8_t endpoint;        // the interrupt IN endpoint's address; 0: none found
  uint16_t packet;         // its largest packet
  uint8_t interval;        // its bInterval
};

// Walks the `total` bytes of a configuration descriptor and the descriptors that follow it;
// false when they are malformed (one runs past the end or is shorter than its kind). With none
// found, `found->endpoint` is 0.
bool usb_configuration_read(const uint8_t* bytes, uint32_t total, usb_hid_interface* found);

// The endpoint context's Interval (polling every 2^n x 125 us) for a bInterval at `speed`: high
// and super speed give the exponent plus one, full and low speed milliseconds.
uint32_t usb_endpoint_interval(uint8_t speed, uint8_t interval);
