// The xHCI controller: its registers, the command ring, the event ring and the doorbells, for the
// USB task (usb.cpp) that enumerates devices on it. One controller is driven: the first on PCI
// (class 0x0C/0x03/0x30, any bus) that comes up within its time limits. Every wait is bounded;
// a controller that does not answer is reported on serial and left alone. Start at xhci_start.
#pragma once

#include <cstdint>

#include "baremetal/pci.h"
#include "baremetal/usb/trb_ring.h"

constexpr uint32_t XHCI_SLOTS_MAX = 32;  // devices at once; each is an input source (input.h)
constexpr uint32_t XHCI_PORTS_MAX = 64;
constexpr uint32_t XHCI_RING_TRBS = 256;  // one page

// Completion codes and TRB types the driver tells apart.
constexpr uint8_t XHCI_CC_SUCCESS = 1, XHCI_CC_SHORT_PACKET = 13;
constexpr uint32_t XHCI_TRB_NORMAL = 1, XHCI_TRB_SETUP = 2, XHCI_TRB_DATA = 3, XHCI_TRB_STATUS = 4,
                   XHCI_TRB_ENABLE_SLOT = 9, XHCI_TRB_DISABLE_SLOT = 10,
                   XHCI_TRB_ADDRESS_DEVICE = 11, XHCI_TRB_CONFIGURE_ENDPOINT = 12,
                   XHCI_TRB_EVALUATE_CONTEXT = 13, XHCI_TRB_RESET_ENDPOINT = 14,
                   XHCI_TRB_SET_DEQUEUE = 16, XHCI_TRB_TRANSFER_EVENT = 32,
                   XHCI_TRB_COMMAND_DONE = 33, XHCI_TRB_PORT_CHANGE = 34;
constexpr uint32_t XHCI_TRB_ISP = 1u << 2, XHCI_TRB_IOC = 1u << 5, XHCI_TRB_IDT = 1u << 6,
                   XHCI_TRB_DIRECTION_IN = 1u << 16;

// PORTSC bits.
constexpr uint32_t XHCI_PORT_CONNECTED = 1u << 0, XHCI_PORT_ENABLED = 1u << 1,
                   XHCI_PORT_RESET = 1u << 4, XHCI_PORT_POWER = 1u << 9,
                   XHCI_PORT_CONNECT_CHANGE = 1u << 17, XHCI_PORT_RESET_CHANGE = 1u << 21;

constexpr uint8_t xhci_event_code(const trb& event) {
  return uint8_t(event.status >> 24);
}
constexpr uint8_t xhci_event_slot(const trb& event) {
  return uint8_t(event.control >> 24);
}

struct xhci_controller {
  pci_function pci;
  volatile uint8_t* operational;
  volatile uint8_t* runtime;
  volatile uint32_t* doorbells;
  uint32_t ports;
  uint32_t slots;
  uint32_t context_bytes;     // 32 or 64
  uint64_t* device_contexts;  // DCBAA: slot -> output device context
  trb_ring commands;
  trb_ring events;
  bool interrupts;  // the pin interrupt is routed; otherwise the task polls
};

// Maps the BAR, takes the controller from the firmware, resets it, sets up its rings and runs it;
// false (with a serial line) when it is missing or does not answer in time.
bool xhci_start(xhci_controller* controller, const pci_function& function);

uint32_t xhci_port_status(const xhci_controller& controller, uint32_t port);  // ports from 1
// Writes PORTSC keeping what a write must keep, adding `bits` (change bits clear, PR resets).
void xhci_port_write(const xhci_controller& controller, uint32_t port, uint32_t bits);
void xhci_doorbell(const xhci_controller& controller, uint32_t slot, uint32_t target);

// Pushes a command and rings the command doorbell; the TRB written, to match its completion.
const trb* xhci_command_push(xhci_controller* controller, const trb& command);
// Takes the next event; false when there is none. xhci_events_done hands the ring back.
bool xhci_event_next(xhci_controller* controller, trb* event);
void xhci_events_done(xhci_controller* controller);
// The pin interrupt's work: acknowledges the controller; true when it was this controller's.
bool xhci_interrupt_acknowledge(xhci_controller* controller);
