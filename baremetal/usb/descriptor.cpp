// The configuration descriptor's walk (see descriptor.h). Start at usb_configuration_read.
#include "baremetal/usb/descriptor.h"

namespace {

// Finds the first HID interface with an interrupt IN endpoint by stepping from one length-prefixed
// descriptor to the next, and turns a polling interval into an exponent. The walk keeps one
// candidate in `*found`. An interface descriptor restarts it, and the HID and endpoint descriptors
// that follow fill it in while `in_hid` holds.
constexpr uint8_t DESCRIPTOR_INTERFACE = 4, DESCRIPTOR_ENDPOINT = 5, DESCRIPTOR_HID = 0x21;
constexpr uint8_t CLASS_HID = 3;
constexpr uint8_t ENDPOINT_IN = 0x80, ENDPOINT_TYPE_MASK = 3, ENDPOINT_INTERRUPT = 3;
constexpr uint32_t INTERFACE_BYTES = 9, HID_BYTES = 9, ENDPOINT_BYTES = 7;
constexpr uint16_t PACKET_SIZE_MASK = 0x7FF;

}  // namespace

bool usb_configuration_read(const uint8_t* bytes, uint32_t total, usb_hid_interface* found) {
  *found = usb_hid_interface{};
  if (total < USB_CONFIGURATION_HEADER_BYTES || bytes[1] != USB_DESCRIPTOR_CONFIGURATION ||
      bytes[0] < USB_CONFIGURATION_HEADER_BYTES) {
    return false;
  }
  found->configuration = bytes[5];
  bool in_hid = false;
  for (uint32_t at = bytes[0]; at + 2 <= total;) {
    const uint8_t* d = bytes + at;
    uint8_t length = d[0], type = d[1];
    // A length of at least 2 keeps the walk moving; `at` is below `total` here, so the subtraction
    // cannot wrap.
    if (length < 2 || length > total - at) return false;
    if (type == DESCRIPTOR_INTERFACE && length >= INTERFACE_BYTES) {
      if (found->endpoint) return true;  // the first HID interface is complete
      in_hid = d[5] == CLASS_HID;
      *found = usb_hid_interface{found->configuration, d[2], d[6], d[7], 0, 0, 0, 0};
    } else if (in_hid && type == DESCRIPTOR_HID && length >= HID_BYTES) {
      found->report_length = uint16_t(d[7] | d[8] << 8);
    } else if (in_hid && type == DESCRIPTOR_ENDPOINT && length >= ENDPOINT_BYTES &&
               (d[2] & ENDPOINT_IN) && (d[3] & ENDPOINT_TYPE_MASK) == ENDPOINT_INTERRUPT &&
               !found->endpoint) {
      found->endpoint = d[2];
      found->packet = uint16_t((d[4] | d[5] << 8) & PACKET_SIZE_MASK);
      found->interval = d[6];
    }
    at += length;
  }
  return true;
}

uint32_t usb_endpoint_interval(uint8_t speed, uint8_t interval) {
  if (speed == USB_SPEED_HIGH || speed == USB_SPEED_SUPER) {
    return interval < 1 ? 0 : interval > 16 ? 15 : interval - 1u;
  }
  // Milliseconds become microframes, rounded down to a power of two: 10 gives 80, so n is 6 (64
  // microframes, 8 ms).
  uint32_t microframes = (interval ? interval : 1) * 8u, n = 0;
  while (microframes >> (n + 1)) n++;
  return n < 3 ? 3 : n > 10 ? 10 : n;
}
