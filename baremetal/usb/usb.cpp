// The USB task (see usb.h), started when the boot finds an xHCI controller: it brings it up, then
// loops: the controller's events (command completions, control and report transfers, port changes),
// devices that went or came, key repeats, and a wait for the next interrupt or repeat. The
// controller's pin interrupt only acknowledges it and wakes the task with a message, so an idle USB
// costs nothing; without a usable pin the task polls every USB_POLL_MS. Start at usb_task.
#include "baremetal/usb/usb.h"

#include "baremetal/devices.h"
#include "baremetal/input.h"
#include "baremetal/interrupts.h"
#include "baremetal/serial.h"
#include "baremetal/tasks.h"
#include "baremetal/usb/device.h"

namespace {

constexpr uint8_t PCI_CLASS_SERIAL_BUS = 0x0C, PCI_SUBCLASS_USB = 0x03, PCI_INTERFACE_XHCI = 0x30;
constexpr uint8_t PCI_COMMAND = 0x04, PCI_INTERRUPT_LINE = 0x3C;
constexpr uint32_t PCI_COMMAND_INTERRUPTS_OFF = 1u << 10;
constexpr uint32_t PORT_CHANGES = 0x00FE0000;  // CSC PEC WRC OCC PRC PLC CEC, cleared by a 1
constexpr uint64_t COMMAND_MS = 1000, CONTROL_MS = 1000;
constexpr uint64_t USB_POLL_MS = 8;
constexpr uint64_t CONTROLLERS_TRIED = 8;

struct awaited {
  bool done;
  trb event;
};

uint64_t task;
pci_function found;
uint64_t found_ms;
xhci_controller controller;
usb_device devices[XHCI_SLOTS_MAX];  // by slot
uint64_t pending_ports;              // bit port - 1: its status changed
uint32_t doomed_slots;               // devices to drop at the next turn of the loop
const trb* command_sent;
awaited command_done;
uint8_t control_slot;
awaited control_done;

void usb_interrupt() {
  if (!xhci_interrupt_acknowledge(&controller)) return;
  uint8_t message[TASK_MESSAGE_BYTES] = {};
  task_ipc_send(task, message);  // a full mailbox wakes the task just the same
}

void transfer_event(const trb& event) {
  uint8_t slot = xhci_event_slot(event), target = event.control >> 16 & 0x1F;
  if (slot == 0 || slot >= XHCI_SLOTS_MAX) return;
  if (target == 1 && slot == control_slot) {
    control_done = awaited{true, event};
  } else if (devices[slot].slot && target == devices[slot].endpoint_context &&
             !(doomed_slots & 1u << slot) && !device_report(&devices[slot], event)) {
    doomed_slots |= 1u << slot;
  }
}

void event_dispatch(const trb& event) {
  uint32_t type = trb_type(event);
  if (type == XHCI_TRB_COMMAND_DONE &&
      event.parameter == reinterpret_cast<uint64_t>(command_sent)) {
    command_done = awaited{true, event};
  } else if (type == XHCI_TRB_PORT_CHANGE) {
    uint32_t port = uint32_t(event.parameter >> 24);
    if (port >= 1 && port <= controller.ports) pending_ports |= uint64_t(1) << (port - 1);
  } else if (type == XHCI_TRB_TRANSFER_EVENT) {
    transfer_event(event);
  }
}

void events_drain() {
  trb event;
  while (xhci_event_next(&controller, &event)) event_dispatch(event);
  xhci_events_done(&controller);
}

// Sleeps until an interrupt's message or `until`, then takes every message that came.
void events_wait(uint64_t until) {
  uint64_t now = usb_now();
  uint64_t wait = until > now ? until - now : 0;
  if (!controller.interrupts && wait > USB_POLL_MS) wait = USB_POLL_MS;
  uint8_t message[TASK_MESSAGE_BYTES];
  if (wait) task_wait(message, wait);
  while (task_wait(message, 0) == TASK_WAIT_MESSAGE) {
  }
}

bool wait_for(const awaited& what, uint64_t limit_ms) {
  uint64_t deadline = usb_now() + limit_ms;
  for (;;) {
    events_drain();
    if (what.done) return true;
    if (usb_now() >= deadline) return false;
    events_wait(deadline);
  }
}

void device_drop(uint8_t slot, const char* why) {
  log_line("usb: the device on port %u (slot %u) %s", uint64_t(devices[slot].port), uint64_t(slot),
           why);
  device_detach(&devices[slot]);
  devices[slot] = usb_device{};
}

usb_device* device_on(uint32_t port) {
  for (usb_device& device : devices) {
    if (device.slot && device.port == port) return &device;
  }
  return nullptr;
}

// A port whose status changed: a device that left is dropped, one that came is set up.
void port_service(uint32_t port) {
  uint32_t status = xhci_port_status(controller, port);
  xhci_port_write(controller, port, status & PORT_CHANGES);
  usb_device* present = device_on(port);
  bool connected = status & XHCI_PORT_CONNECTED;
  if (present && (!connected || (status & XHCI_PORT_CONNECT_CHANGE)))
    device_drop(present->slot, "was removed");
  if (!connected || device_on(port)) return;
  usb_device fresh{};
  if (!device_attach(&fresh, uint8_t(port))) return;
  devices[fresh.slot] = fresh;
  device_listen(&devices[fresh.slot]);
}

void interrupt_route() {
  const pci_function& f = controller.pci;
  uint32_t line = pci_read32(f, PCI_INTERRUPT_LINE) & 0xFF;
  bool usable = line < 16 && line != IRQ_TIMER && line != IRQ_KEYBOARD && line != IRQ_CASCADE &&
                line != IRQ_MOUSE;
  if (!usable) {
    log_line("usb: no usable interrupt line (%u): polling every %u ms", uint64_t(line),
             USB_POLL_MS);
    return;
  }
  pci_write32(f, PCI_COMMAND, pci_read32(f, PCI_COMMAND) & ~PCI_COMMAND_INTERRUPTS_OFF);
  interrupts_route(uint8_t(line), usb_interrupt);
  controller.interrupts = true;
  log_line("usb: interrupts on IRQ %u", uint64_t(line));
}

bool find(uint32_t index, pci_function* function) {
  return pci_find_class(PCI_CLASS_SERIAL_BUS, PCI_SUBCLASS_USB, PCI_INTERFACE_XHCI, index,
                        function);
}

// The controller found at boot, or when it does not come up, the next ones.
bool controller_start(const pci_function& first) {
  pci_function f = first;
  for (uint32_t index = 1; !xhci_start(&controller, f); index++) {
    if (index == CONTROLLERS_TRIED || !find(index, &f)) return false;
    log_line("usb: another xHCI controller found at %u ms", usb_now());
  }
  return true;
}

uint64_t repeats() {
  uint64_t next = UINT64_MAX, now = usb_now();
  for (usb_device& device : devices) {
    if (!device.slot) continue;
    uint64_t due = device_repeat(&device, now);
    if (due < next) next = due;
  }
  return next;
}

void usb_task(uint64_t) {
  if (!controller_start(found)) return;
  interrupt_route();
  pending_ports = controller.ports == 64 ? ~uint64_t(0) : (uint64_t(1) << controller.ports) - 1;
  for (;;) {
    events_drain();
    for (uint8_t slot = 1; slot < XHCI_SLOTS_MAX; slot++) {
      if (doomed_slots & 1u << slot) device_drop(slot, "sent a bad report or failed: dropped");
    }
    doomed_slots = 0;
    for (uint32_t port = 1; port <= controller.ports; port++) {
      if (!(pending_ports & uint64_t(1) << (port - 1))) continue;
      pending_ports &= ~(uint64_t(1) << (port - 1));
      port_service(port);
    }
    if (!pending_ports) events_wait(repeats());
  }
}

}  // namespace

void usb_init() {
  if (!find(0, &found)) {
    log_line("usb: no xHCI controller: no USB input");
    return;
  }
  found_ms = usb_now();
  log_line("usb: xHCI controller found at %u ms", found_ms);
  task = task_start(usb_task, 0);
}

uint64_t usb_now() {
  return time_now();
}

bool usb_command(const trb& command, trb* completion) {
  command_done = awaited{};
  command_sent = xhci_command_push(&controller, command);
  if (!wait_for(command_done, COMMAND_MS)) {
    log_line("usb: command %u got no answer in %u ms", uint64_t(trb_type(command)), COMMAND_MS);
    return false;
  }
  *completion = command_done.event;
  return xhci_event_code(*completion) == XHCI_CC_SUCCESS;
}

bool usb_control_run(uint8_t slot, trb* event) {
  control_done = awaited{};
  control_slot = slot;
  xhci_doorbell(controller, slot, 1);
  bool done = wait_for(control_done, CONTROL_MS);
  control_slot = 0;
  *event = control_done.event;
  return done;
}

xhci_controller& usb_controller() {
  return controller;
}

uint64_t usb_found_ms() {
  return found_ms;
}
