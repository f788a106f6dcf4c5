// USB input for the bare-metal kernel: keyboards, mice and tablets on an xHCI controller, put
// together with PS/2 through input.h. usb_init finds the controller and starts the USB task,
// which brings the controller up, enumerates the devices present and those plugged in later, and
// turns their reports into keys and pointer moves. The layout: xhci (the controller), device (one
// device: descriptors, configuration, its reports), hid_report and hid_keyboard (the HID formats),
// trb_ring (ring arithmetic). Start at usb_task in usb.cpp.
#pragma once

#include <cstdint>

// Call before tasks_run: finds the xHCI controller on PCI and starts the USB task for it.
void usb_init();

// Milliseconds since boot.
uint64_t usb_now();
