// One USB device (see device.h): the port's reset, a slot and its address, the descriptors, the
// configuration, the boot protocol for keyboards and mice or the report descriptor for tablets,
// the interrupt endpoint, and then its reports. Everything the device says is checked against
// the lengths asked for. Start at device_attach.
#include "baremetal/usb/device.h"

#include <cstring>

#include "baremetal/input.h"
#include "baremetal/memory.h"
#include "baremetal/serial.h"
#include "baremetal/tasks.h"
#include "baremetal/usb/descriptor.h"
#include "baremetal/usb/usb.h"
#include "kernel/keys.h"

namespace {

// Brings a device from a connected port to live input, and takes it away again. device_attach
// resets the port, takes a slot, then addresses and configures the device, each step relying on
// what the one before left in `usb_device`. After that device_listen queues one interrupt request,
// and device_report turns its event into input and queues the next. Control transfers share one
// buffer per device, so what a step reads from it must be used before the next read.
constexpr uint32_t PORT_SPEED_SHIFT = 10, PORT_SPEED_MASK = 0xF;
constexpr uint64_t PORT_RESET_MS = 100, PORT_RECOVERY_MS = 10;

// The device's pages: contexts, rings, then the buffers.
constexpr uint64_t DEVICE_PAGES = 5;
constexpr uint32_t PAGE_OUTPUT = 0, PAGE_INPUT = 1, PAGE_CONTROL = 2, PAGE_REPORTS = 3,
                   PAGE_BUFFERS = 4;
constexpr uint32_t CONTROL_BUFFER_BYTES = 2048;  // the report buffer follows it

// Requests and descriptors.
constexpr uint8_t REQUEST_IN = 0x80, REQUEST_CLASS_INTERFACE = 0x21,
                  REQUEST_STANDARD_INTERFACE_IN = 0x81;
constexpr uint8_t GET_DESCRIPTOR = 6, SET_CONFIGURATION = 9, SET_IDLE = 0x0A, SET_PROTOCOL = 0x0B;
constexpr uint8_t DESCRIPTOR_DEVICE = 1, DESCRIPTOR_REPORT = 0x22;
constexpr uint16_t CONFIGURATION_BYTES_MAX = 1024;
constexpr uint8_t SUBCLASS_BOOT = 1, PROTOCOL_KEYBOARD = 1, PROTOCOL_MOUSE = 2;
constexpr uint16_t PROTOCOL_BOOT = 0;

// Endpoint contexts.
constexpr uint32_t ENDPOINT_CONTROL = 4, ENDPOINT_INTERRUPT_IN = 7, ENDPOINT_ERRORS = 3;
constexpr uint32_t CONTROL_TARGET = 1;

// The boot protocol's mouse report: buttons, then X and Y as signed bytes.
constexpr hid_pointer_layout BOOT_MOUSE = {
    0, 3, {8, 8, true, -127, 127}, {16, 8, true, -127, 127}, {0, 1, false, 0, 1}};

// Shared by all keyboards, so the first key's serial line appears once, not per device.
bool first_key_seen;

uint64_t address(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}

// The controller decides the context size (32 or 64 bytes), hence the byte offset: with 64 bytes,
// index 2 starts at byte 128.
uint32_t* context(uint8_t* base, uint32_t index) {
  return reinterpret_cast<uint32_t*>(base + index * usb_controller().context_bytes);
}

// The input context's parts: its control context, the slot, and endpoint `target` (its DCI).
uint32_t* input_control(usb_device* d) {
  return context(d->input_context, 0);
}
uint32_t* input_slot(usb_device* d) {
  return context(d->input_context, 1);
}
uint32_t* input_endpoint(usb_device* d, uint32_t target) {
  return context(d->input_context, 1 + target);
}

// Each command's input context is built from zero; a flag left from an earlier command would make
// the controller apply that context again.
void input_clear(usb_device* d) {
  memset(d->input_context, 0, PAGE_BYTES);
}

bool port_reset(uint8_t port, uint8_t* speed) {
  xhci_controller& c = usb_controller();
  if (!(xhci_port_status(c, port) & XHCI_PORT_ENABLED)) {  // USB 3 ports enable themselves
    xhci_port_write(c, port, XHCI_PORT_RESET);
    uint64_t deadline = usb_now() + PORT_RESET_MS;
    while (!(xhci_port_status(c, port) & XHCI_PORT_RESET_CHANGE)) {
      if (usb_now() >= deadline) return false;
      task_sleep(1);
    }
    // The change bit is cleared by writing 1 to it; left set, it would end the next reset's wait
    // at once.
    xhci_port_write(c, port, XHCI_PORT_RESET_CHANGE);
    task_sleep(PORT_RECOVERY_MS);
  }
  uint32_t status = xhci_port_status(c, port);
  *speed = uint8_t(status >> PORT_SPEED_SHIFT & PORT_SPEED_MASK);
  // The range check also keeps `speed` a valid index for control_packet_default, whose table has
  // entries 0 to 4.
  return (status & XHCI_PORT_ENABLED) && *speed >= USB_SPEED_FULL && *speed <= USB_SPEED_SUPER;
}

uint16_t control_packet_default(uint8_t speed) {
  constexpr uint16_t BY_SPEED[] = {0, 8, 8, 64, 512};  // full and low speed: 8 until known
  return BY_SPEED[speed];
}

trb command_for(uint32_t type, const usb_device* d, uint64_t parameter = 0) {
  return trb{parameter, 0, type << TRB_TYPE_SHIFT | uint32_t(d->slot) << 24};
}

// A halted endpoint made usable again: reset, and its ring resumed at the next free TRB.
void endpoint_recover(usb_device* d, uint32_t target, const trb_ring& ring) {
  trb done;
  usb_command(
      trb{0, 0, XHCI_TRB_RESET_ENDPOINT << TRB_TYPE_SHIFT | uint32_t(d->slot) << 24 | target << 16},
      &done);
  // Order matters: the reset takes the endpoint from halted to stopped, the state in which its
  // dequeue pointer may be set. Moving the pointer skips what is left of the failed transfer.
  usb_command(trb{trb_ring_dequeue(ring), 0,
                  XHCI_TRB_SET_DEQUEUE << TRB_TYPE_SHIFT | uint32_t(d->slot) << 24 | target << 16},
              &done);
}

// One control transfer; an IN transfer's data lands in the control buffer.
bool control(usb_device* d, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
             uint16_t length) {
  bool in = type & REQUEST_IN;
  // The eight setup bytes, packed little-endian: reading the 18-byte device descriptor (0x80, 6,
  // 0x0100, 0, 18) gives 0x0012000001000680.
  uint64_t setup = type | uint64_t(request) << 8 | uint64_t(value) << 16 | uint64_t(index) << 32 |
                   uint64_t(length) << 48;
  uint32_t stage = length == 0 ? 0 : in ? 3 : 2;  // no data, OUT or IN
  trb_ring_push(&d->control,
                trb{setup, 8, XHCI_TRB_SETUP << TRB_TYPE_SHIFT | XHCI_TRB_IDT | stage << 16});
  if (length) {
    trb_ring_push(&d->control,
                  trb{address(d->control_buffer), length,
                      XHCI_TRB_DATA << TRB_TYPE_SHIFT | (in ? XHCI_TRB_DIRECTION_IN : 0)});
  }
  // The status stage runs against the data stage: OUT after IN data, otherwise IN. Only this TRB
  // asks for an event, so a transfer that succeeds yields one.
  trb_ring_push(&d->control, trb{0, 0,
                                 XHCI_TRB_STATUS << TRB_TYPE_SHIFT | XHCI_TRB_IOC |
                                     (in && length ? 0 : XHCI_TRB_DIRECTION_IN)});
  trb event;
  if (!usb_control_run(d->slot, &event)) return false;
  if (xhci_event_code(event) == XHCI_CC_SUCCESS) return true;
  // An error can leave the endpoint halted; without this, a request the device refuses, such as
  // SET_IDLE, would block the control transfers after it.
  endpoint_recover(d, CONTROL_TARGET, d->control);
  return false;
}

bool descriptor_read(usb_device* d, uint8_t type, uint16_t length) {
  return control(d, REQUEST_IN, GET_DESCRIPTOR, uint16_t(type << 8), 0, length) &&
         d->control_buffer[1] == type;
}

// Slot, address, the control endpoint's real packet size and the device descriptor.
bool address_assign(usb_device* d) {
  input_clear(d);
  input_control(d)[1] = 0x3;  // add the slot and the control endpoint
  input_slot(d)[0] = uint32_t(d->speed) << 20 | 1u << 27;
  input_slot(d)[1] = uint32_t(d->port) << 16;
  uint32_t* endpoint = input_endpoint(d, CONTROL_TARGET);
  // For a high-speed device this is 3 << 1 | 4 << 3 | 64 << 16 = 0x00400026.
  endpoint[1] = ENDPOINT_ERRORS << 1 | ENDPOINT_CONTROL << 3 |
                uint32_t(control_packet_default(d->speed)) << 16;
  uint64_t dequeue = trb_ring_dequeue(d->control);
  endpoint[2] = uint32_t(dequeue);
  endpoint[3] = uint32_t(dequeue >> 32);
  endpoint[4] = 8;  // average TRB length: setup packets
  trb done;
  // Eight bytes fit one packet at the smallest size and reach byte 7, the real packet size, which
  // must be known before a longer read.
  if (!usb_command(command_for(XHCI_TRB_ADDRESS_DEVICE, d, address(d->input_context)), &done) ||
      !descriptor_read(d, DESCRIPTOR_DEVICE, 8)) {
    return false;
  }
  uint16_t packet = d->control_buffer[7];
  // The other speeds have fixed sizes, and at super speed byte 7 is an exponent. A full-speed
  // device that answers 64 moves the context from 8 to 64.
  if ((d->speed == USB_SPEED_FULL || d->speed == USB_SPEED_LOW) &&
      packet != control_packet_default(d->speed)) {
    if (packet != 8 && packet != 16 && packet != 32 && packet != 64) return false;
    input_clear(d);
    input_control(d)[1] = 0x2;  // the control endpoint only
    endpoint[1] = ENDPOINT_ERRORS << 1 | ENDPOINT_CONTROL << 3 | uint32_t(packet) << 16;
    if (!usb_command(command_for(XHCI_TRB_EVALUATE_CONTEXT, d, address(d->input_context)), &done)) {
      return false;
    }
  }
  return descriptor_read(d, DESCRIPTOR_DEVICE, 18) && d->control_buffer[0] == 18;
}

// The kind of device, its protocol set and, for report-protocol pointers, its layout.
bool hid_setup(usb_device* d, const usb_hid_interface& hid) {
  bool boot = hid.subclass == SUBCLASS_BOOT &&
              (hid.protocol == PROTOCOL_KEYBOARD || hid.protocol == PROTOCOL_MOUSE);
  if (boot) {
    if (!control(d, REQUEST_CLASS_INTERFACE, SET_PROTOCOL, PROTOCOL_BOOT, hid.number, 0)) {
      return false;
    }
    d->kind = hid.protocol == PROTOCOL_KEYBOARD ? USB_DEVICE_KEYBOARD : USB_DEVICE_POINTER;
    d->pointer = BOOT_MOUSE;
  } else {
    // A length of 0 also means the interface had no HID descriptor, since usb_configuration_read
    // then leaves it at 0.
    if (hid.report_length == 0 || hid.report_length > HID_DESCRIPTOR_BYTES_MAX ||
        !control(d, REQUEST_STANDARD_INTERFACE_IN, GET_DESCRIPTOR, DESCRIPTOR_REPORT << 8,
                 hid.number, hid.report_length)) {
      return false;
    }
    hid_parse_result result = hid_report_parse(d->control_buffer, hid.report_length, &d->pointer);
    if (result != HID_PARSE_POINTER) {
      log_line("usb: port %u: a %s report descriptor", uint64_t(d->port),
               result == HID_PARSE_MALFORMED ? "malformed" : "pointerless");
      return false;
    }
    d->kind = USB_DEVICE_POINTER;
  }
  // Reports only on change; a device that does not know the request still works (QEMU's
  // pointers start sending on it).
  control(d, REQUEST_CLASS_INTERFACE, SET_IDLE, 0, hid.number, 0);
  return true;
}

bool endpoint_configure(usb_device* d, const usb_hid_interface& hid) {
  // An IN endpoint's DCI is twice its number plus one: address 0x81 gives 3, whose add flag below
  // is bit 3.
  d->endpoint_context = uint8_t((hid.endpoint & 0xF) * 2 + 1);
  d->report_request = hid.packet < HID_REPORT_BYTES_MAX ? hid.packet : HID_REPORT_BYTES_MAX;
  if (d->report_request == 0) return false;
  input_clear(d);
  input_control(d)[1] = 1u | 1u << d->endpoint_context;
  // Starting from the controller's own slot context keeps the values set when the device was
  // addressed; only the last valid context is then raised. The output context has no control
  // context in front, so its slot is index 0.
  memcpy(input_slot(d), context(d->output_context, 0), usb_controller().context_bytes);
  input_slot(d)[0] = (input_slot(d)[0] & ~(0x1Fu << 27)) | uint32_t(d->endpoint_context) << 27;
  uint32_t* endpoint = input_endpoint(d, d->endpoint_context);
  endpoint[0] = usb_endpoint_interval(d->speed, hid.interval) << 16;
  endpoint[1] = ENDPOINT_ERRORS << 1 | ENDPOINT_INTERRUPT_IN << 3 | uint32_t(hid.packet) << 16;
  uint64_t dequeue = trb_ring_dequeue(d->reports);
  endpoint[2] = uint32_t(dequeue);
  endpoint[3] = uint32_t(dequeue >> 32);
  endpoint[4] = uint32_t(hid.packet) | uint32_t(hid.packet) << 16;
  trb done;
  return usb_command(command_for(XHCI_TRB_CONFIGURE_ENDPOINT, d, address(d->input_context)), &done);
}

bool configure(usb_device* d) {
  // The header comes first because it tells the total length: bytes 2 and 3 of 0x22, 0x00 mean 34.
  // That total is bounded before the whole set is read.
  if (!descriptor_read(d, USB_DESCRIPTOR_CONFIGURATION, USB_CONFIGURATION_HEADER_BYTES))
    return false;
  uint16_t total = uint16_t(d->control_buffer[2] | d->control_buffer[3] << 8);
  if (total < USB_CONFIGURATION_HEADER_BYTES || total > CONFIGURATION_BYTES_MAX ||
      !descriptor_read(d, USB_DESCRIPTOR_CONFIGURATION, total)) {
    return false;
  }
  usb_hid_interface hid;
  // `hid` holds copies, which hid_setup needs: its read of a report descriptor overwrites the
  // control buffer.
  if (!usb_configuration_read(d->control_buffer, total, &hid) || !hid.endpoint) {
    log_line("usb: port %u: no HID interface with an interrupt endpoint", uint64_t(d->port));
    return false;
  }
  // The interface answers class requests only once its configuration is set, and the interrupt
  // endpoint is opened last, when the kind and layout of its reports are known.
  return control(d, 0, SET_CONFIGURATION, hid.configuration, 0, 0) && hid_setup(d, hid) &&
         endpoint_configure(d, hid);
}

bool slot_take(usb_device* d) {
  trb done;
  if (!usb_command(trb{0, 0, XHCI_TRB_ENABLE_SLOT << TRB_TYPE_SHIFT}, &done)) return false;
  d->slot = xhci_event_slot(done);
  if (d->slot == 0 || d->slot >= XHCI_SLOTS_MAX) return false;
  d->pages = static_cast<uint8_t*>(memory_alloc_page(DEVICE_PAGES));
  if (!d->pages) return false;
  d->output_context = d->pages + PAGE_OUTPUT * PAGE_BYTES;
  d->input_context = d->pages + PAGE_INPUT * PAGE_BYTES;
  d->control_buffer = d->pages + PAGE_BUFFERS * PAGE_BYTES;
  d->report_buffer = d->control_buffer + CONTROL_BUFFER_BYTES;
  trb_ring_init(&d->control, reinterpret_cast<trb*>(d->pages + PAGE_CONTROL * PAGE_BYTES),
                XHCI_RING_TRBS);
  trb_ring_init(&d->reports, reinterpret_cast<trb*>(d->pages + PAGE_REPORTS * PAGE_BYTES),
                XHCI_RING_TRBS);
  // Must be in place before address_assign: the controller finds the output context through this
  // table and writes the slot's state there.
  usb_controller().device_contexts[d->slot] = address(d->output_context);
  return true;
}

void key_type(uint16_t code) {
  if (code == KEY_NONE) return;
  if (!first_key_seen) {
    first_key_seen = true;
    log_line("usb: first key %u ms after the controller was found", usb_now() - usb_found_ms());
  }
  input_key_push(code);
}

// Repeats that came due before the report are typed first, so a release that the task takes a
// little late still ends the repeat where the key came up.
bool keyboard_report(usb_device* d, uint32_t length) {
  uint64_t now = usb_now();
  device_repeat(d, now);
  hid_typed typed;
  if (!hid_keyboard_report(&d->keyboard, d->report_buffer, length, now, &typed)) return false;
  for (uint32_t i = 0; i < typed.count; i++) key_type(typed.codes[i]);
  if (typed.stopped_repeats) {
    log_line("usb: a key held %u ms repeated %u times", typed.stopped_held_ms,
             uint64_t(typed.stopped_repeats));
  }
  input_move_key(d->slot, hid_keyboard_alt(d->keyboard));
  return true;
}

bool pointer_report(usb_device* d, uint32_t length) {
  const hid_pointer_layout& layout = d->pointer;
  const uint8_t* data = d->report_buffer;
  if (layout.report_id) {
    // Returning true keeps the device: device_report then asks for the next report, while false
    // means that it must go.
    if (length == 0 || data[0] != layout.report_id) return true;  // another of its reports
    data++, length--;
  }
  if (length < layout.report_bytes) return false;
  int32_t x = hid_field_read(data, length, layout.x), y = hid_field_read(data, length, layout.y);
  if (layout.x.relative) {
    // A mouse gives a distance; a tablet gives a position, scaled from its field's range to the
    // screen.
    input_pointer_move(x, y);
  } else {
    input_pointer_place(hid_field_scale(x, layout.x, input_screen_width()),
                        hid_field_scale(y, layout.y, input_screen_height()));
  }
  input_button(d->slot, hid_field_read(data, length, layout.button) != 0);
  return true;
}

}  // namespace

// `*d` has to arrive zeroed: if the first command fails, `slot` is never written, yet the failure
// path reads it to tell whether there is anything to give back.
bool device_attach(usb_device* d, uint8_t port) {
  d->port = port;
  if (!port_reset(port, &d->speed)) {
    log_line("usb: port %u did not come up after its reset", uint64_t(port));
    return false;
  }
  if (!slot_take(d) || !address_assign(d) || !configure(d)) {
    log_line("usb: the device on port %u was not set up: left alone", uint64_t(port));
    if (d->slot) device_detach(d);
    return false;
  }
  log_line("usb: port %u: %s in slot %u, %u ms after the controller was found", uint64_t(port),
           d->kind == USB_DEVICE_KEYBOARD ? "keyboard"
           : d->pointer.x.relative        ? "mouse"
                                          : "tablet",
           uint64_t(d->slot), usb_now() - usb_found_ms());
  return true;
}

// One request is outstanding at a time, as there is a single report buffer: device_report calls
// this only after reading it. ISP makes a report shorter than the request raise an event too.
void device_listen(usb_device* d) {
  trb_ring_push(&d->reports, trb{address(d->report_buffer), d->report_request,
                                 XHCI_TRB_NORMAL << TRB_TYPE_SHIFT | XHCI_TRB_IOC | XHCI_TRB_ISP});
  xhci_doorbell(usb_controller(), d->slot, d->endpoint_context);
}

bool device_report(usb_device* d, const trb& event) {
  uint8_t code = xhci_event_code(event);
  uint32_t residual = event.status & 0xFFFFFF;
  // The residual counts the bytes not received: a request of 8 with residual 5 gives a 3-byte
  // report. The bound keeps the subtraction below from wrapping.
  if ((code != XHCI_CC_SUCCESS && code != XHCI_CC_SHORT_PACKET) || residual > d->report_request) {
    return false;
  }
  uint32_t length = d->report_request - residual;
  bool ok = d->kind == USB_DEVICE_KEYBOARD ? keyboard_report(d, length) : pointer_report(d, length);
  if (ok) device_listen(d);
  return ok;
}

uint64_t device_repeat(usb_device* d, uint64_t now) {
  if (d->kind != USB_DEVICE_KEYBOARD) return UINT64_MAX;
  // Each call moves the next due time on, so a task that runs late may type several repeats here
  // before none is due.
  for (uint16_t code; (code = hid_keyboard_repeat(&d->keyboard, now)) != KEY_NONE;) key_type(code);
  return hid_keyboard_next_repeat(d->keyboard);
}

void device_detach(usb_device* d) {
  input_source_gone(d->slot);
  trb done;
  // The slot is disabled before its context entry and pages go, because the controller writes to
  // those pages while the slot is in use.
  usb_command(command_for(XHCI_TRB_DISABLE_SLOT, d), &done);
  usb_controller().device_contexts[d->slot] = 0;
  if (d->pages) memory_release_page(d->pages, DEVICE_PAGES);
}
