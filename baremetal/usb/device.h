// One USB device on the controller, from its port's reset to its removal: its slot and contexts,
// its default control endpoint, and, for a HID keyboard, mouse or tablet, the interrupt endpoint
// whose reports drive the system's input. device.cpp owns it; the USB task (usb.cpp) gives it
// commands and control transfers that wait for their events. Start at device_attach.
#pragma once

#include <cstdint>

#include "baremetal/usb/hid_keyboard.h"
#include "baremetal/usb/hid_report.h"
#include "baremetal/usb/xhci.h"

enum usb_device_kind : uint8_t { USB_DEVICE_NONE, USB_DEVICE_KEYBOARD, USB_DEVICE_POINTER };

struct usb_device {
  uint8_t slot;  // 0: no device
  uint8_t port;
  uint8_t speed;
  usb_device_kind kind;
  uint8_t endpoint_context;  // the interrupt IN endpoint's DCI
  uint16_t report_request;   // bytes asked for per report
  uint8_t* pages;
  uint8_t* input_context;
  uint8_t* output_context;
  uint8_t* control_buffer;
  uint8_t* report_buffer;
  trb_ring control;
  trb_ring reports;
  hid_keyboard keyboard;
  hid_pointer_layout pointer;
};

// Services of the USB task (usb.cpp). A command and its completion: false when it failed or
// none came within its time limit. A control transfer already on the slot's control ring: rings
// its doorbell and waits for the event that ends it (an error, or the status stage's); false when
// none came in time. The controller, and when it was found (for the first key's serial line).
bool usb_command(const trb& command, trb* completion);
bool usb_control_run(uint8_t slot, trb* event);
xhci_controller& usb_controller();
uint64_t usb_found_ms();

// Sets up the device on `port` (connected) in `*device`; false, with a serial line, when it is
// not a device the system drives or does not answer, and then nothing of it is kept.
bool device_attach(usb_device* device, uint8_t port);
// Asks for the first report; from then on each report's event comes to device_report.
void device_listen(usb_device* device);
// A transfer event on the device's interrupt endpoint: its report, then the next request. False
// when the device must go (a malformed report, an error).
bool device_report(usb_device* device, const trb& event);
// Types the repeats due at `now`; when the next is due (UINT64_MAX: none).
uint64_t device_repeat(usb_device* device, uint64_t now);
// Lets go of the slot and the pages; the device's held keys and button are released.
void device_detach(usb_device* device);
