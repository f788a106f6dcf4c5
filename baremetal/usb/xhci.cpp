// The xHCI controller (see xhci.h): capability and operational registers, the firmware handoff,
// the reset, the rings and the doorbells. Start at xhci_start.
#include "baremetal/usb/xhci.h"

#include "baremetal/memory.h"
#include "baremetal/serial.h"
#include "baremetal/tasks.h"
#include "baremetal/usb/usb.h"

namespace {

// Capability registers.
constexpr uint32_t CAP_LENGTH = 0x00, CAP_HCSPARAMS1 = 0x04, CAP_HCSPARAMS2 = 0x08,
                   CAP_HCCPARAMS1 = 0x10, CAP_DOORBELLS = 0x14, CAP_RUNTIME = 0x18;
constexpr uint32_t HCC_CONTEXT_64 = 1u << 2;
// Operational registers.
constexpr uint32_t OP_COMMAND = 0x00, OP_STATUS = 0x04, OP_COMMAND_RING = 0x18, OP_CONTEXTS = 0x30,
                   OP_CONFIG = 0x38, OP_PORTS = 0x400, PORT_STRIDE = 0x10;
constexpr uint32_t COMMAND_RUN = 1u << 0, COMMAND_RESET = 1u << 1, COMMAND_INTERRUPTS = 1u << 2;
constexpr uint32_t STATUS_HALTED = 1u << 0, STATUS_INTERRUPT = 1u << 3, STATUS_NOT_READY = 1u << 11;
// Interrupter 0 of the runtime registers.
constexpr uint32_t INTERRUPTER = 0x20, IR_MANAGEMENT = 0x00, IR_MODERATION = 0x04,
                   IR_TABLE_SIZE = 0x08, IR_TABLE = 0x10, IR_DEQUEUE = 0x18;
constexpr uint32_t MANAGEMENT_PENDING = 1u << 0, MANAGEMENT_ENABLE = 1u << 1;
constexpr uint64_t DEQUEUE_BUSY = 1u << 3;
constexpr uint32_t MODERATION_250_US = 1000;  // in 250 ns steps: at most 4000 interrupts a second
// The legacy support capability: the firmware's and the system's ownership flags.
constexpr uint32_t EXTENDED_LEGACY = 1, LEGACY_BIOS_OWNED = 1u << 16, LEGACY_OS_OWNED = 1u << 24,
                   LEGACY_CONTROL = 4, LEGACY_SMI_ENABLES = 0xE01F, LEGACY_SMI_EVENTS = 0xE0000000;
constexpr uint32_t EXTENDED_STEPS_MAX = 64;
// PORTSC: bits kept as read (the rest are change bits cleared by writing 1, or PED, which a 1
// disables).
constexpr uint32_t PORT_PRESERVE = 0x0E00C3E0 | 0x40003C09;
constexpr uint32_t SCRATCHPAD_MAX = 1023;
constexpr uint64_t HANDOFF_MS = 1000, HALT_MS = 50, RESET_MS = 1000;
constexpr uint64_t REGISTERS_BYTES = 0x10000;  // capabilities to doorbells, extended capabilities

uint32_t read32(volatile const uint8_t* base, uint32_t offset) {
  return *reinterpret_cast<volatile const uint32_t*>(base + offset);
}
void write32(volatile uint8_t* base, uint32_t offset, uint32_t value) {
  *reinterpret_cast<volatile uint32_t*>(base + offset) = value;
}
// 64-bit registers as two writes, low first: the controller takes the value on the high half.
void write64(volatile uint8_t* base, uint32_t offset, uint64_t value) {
  write32(base, offset, uint32_t(value));
  write32(base, offset + 4, uint32_t(value >> 32));
}

// Waits until (read32(base, offset) & mask) == want, sleeping 1 ms between reads.
bool wait_bits(volatile const uint8_t* base, uint32_t offset, uint32_t mask, uint32_t want,
               uint64_t limit_ms) {
  uint64_t deadline = usb_now() + limit_ms;
  while ((read32(base, offset) & mask) != want) {
    if (usb_now() >= deadline) return false;
    task_sleep(1);
  }
  return true;
}

// Asks the firmware to let go (the legacy support capability); a firmware that does not answer
// within HANDOFF_MS is overruled, as every system does.
void firmware_handoff(volatile uint8_t* base, uint32_t first) {
  uint32_t offset = first;
  for (uint32_t step = 0; offset && offset < REGISTERS_BYTES && step < EXTENDED_STEPS_MAX; step++) {
    uint32_t capability = read32(base, offset);
    if ((capability & 0xFF) == EXTENDED_LEGACY) {
      write32(base, offset, capability | LEGACY_OS_OWNED);
      if (!wait_bits(base, offset, LEGACY_BIOS_OWNED, 0, HANDOFF_MS)) {
        log_line("usb: the firmware kept the controller for %u ms; taken over", HANDOFF_MS);
        write32(base, offset, (read32(base, offset) & ~LEGACY_BIOS_OWNED) | LEGACY_OS_OWNED);
      }
      uint32_t control = read32(base, offset + LEGACY_CONTROL);
      write32(base, offset + LEGACY_CONTROL, (control & ~LEGACY_SMI_ENABLES) | LEGACY_SMI_EVENTS);
      return;
    }
    uint32_t next = capability >> 8 & 0xFF;
    offset = next ? offset + next * 4 : 0;
  }
}

bool reset(volatile uint8_t* operational) {
  write32(operational, OP_COMMAND, read32(operational, OP_COMMAND) & ~COMMAND_RUN);
  if (!wait_bits(operational, OP_STATUS, STATUS_HALTED, STATUS_HALTED, HALT_MS)) return false;
  write32(operational, OP_COMMAND, COMMAND_RESET);
  return wait_bits(operational, OP_COMMAND, COMMAND_RESET, 0, RESET_MS) &&
         wait_bits(operational, OP_STATUS, STATUS_NOT_READY, 0, RESET_MS);
}

void* pages(uint64_t count) {
  return memory_alloc_page(count);
}

// Scratchpad buffers, when the controller asks for them: an array of page addresses in slot 0
// of the DCBAA.
bool scratchpads(xhci_controller* c, uint32_t hcsparams2) {
  uint32_t count = (hcsparams2 >> 27 & 0x1F) | (hcsparams2 >> 21 & 0x1F) << 5;
  if (count == 0) return true;
  if (count > SCRATCHPAD_MAX) return false;
  auto* array = static_cast<uint64_t*>(pages(1));
  if (!array) return false;
  for (uint32_t i = 0; i < count; i++) {
    void* page = pages(1);
    if (!page) return false;
    array[i] = reinterpret_cast<uint64_t>(page);
  }
  c->device_contexts[0] = reinterpret_cast<uint64_t>(array);
  log_line("usb: %u scratchpad pages", uint64_t(count));
  return true;
}

// The DCBAA, the command ring, the event ring and its segment table, then the run.
bool rings_start(xhci_controller* c, uint32_t hcsparams2) {
  c->device_contexts = static_cast<uint64_t*>(pages(1));
  auto* command_trbs = static_cast<trb*>(pages(1));
  auto* event_trbs = static_cast<trb*>(pages(1));
  auto* segment_table = static_cast<uint64_t*>(pages(1));
  if (!c->device_contexts || !command_trbs || !event_trbs || !segment_table ||
      !scratchpads(c, hcsparams2)) {
    log_line("usb: no memory for the controller's rings");
    return false;
  }
  trb_ring_init(&c->commands, command_trbs, XHCI_RING_TRBS);
  event_ring_init(&c->events, event_trbs, XHCI_RING_TRBS);
  segment_table[0] = reinterpret_cast<uint64_t>(event_trbs);
  segment_table[1] = XHCI_RING_TRBS;
  volatile uint8_t* op = c->operational;
  volatile uint8_t* interrupter = c->runtime + INTERRUPTER;
  write32(op, OP_CONFIG, c->slots);
  write64(op, OP_CONTEXTS, reinterpret_cast<uint64_t>(c->device_contexts));
  write64(op, OP_COMMAND_RING, trb_ring_dequeue(c->commands));
  write32(interrupter, IR_TABLE_SIZE, 1);
  write64(interrupter, IR_DEQUEUE, event_ring_position(c->events));
  write64(interrupter, IR_TABLE, reinterpret_cast<uint64_t>(segment_table));
  write32(interrupter, IR_MODERATION, MODERATION_250_US);
  write32(interrupter, IR_MANAGEMENT, MANAGEMENT_PENDING | MANAGEMENT_ENABLE);
  write32(op, OP_COMMAND, COMMAND_RUN | COMMAND_INTERRUPTS);
  return wait_bits(op, OP_STATUS, STATUS_HALTED, 0, HALT_MS);
}

}  // namespace

bool xhci_start(xhci_controller* c, const pci_function& function) {
  uint64_t bar = pci_memory_bar(function, 0);
  if (bar == 0) {
    log_line("usb: the controller's registers are not set up: left alone");
    return false;
  }
  pci_enable_memory(function);
  auto* base = static_cast<volatile uint8_t*>(memory_map_device(bar, REGISTERS_BYTES));
  uint32_t hcsparams1 = read32(base, CAP_HCSPARAMS1);
  uint32_t hccparams1 = read32(base, CAP_HCCPARAMS1);
  *c = xhci_controller{};
  c->pci = function;
  c->operational = base + (read32(base, CAP_LENGTH) & 0xFF);
  c->runtime = base + (read32(base, CAP_RUNTIME) & ~0x1Fu);
  c->doorbells = reinterpret_cast<volatile uint32_t*>(base + (read32(base, CAP_DOORBELLS) & ~3u));
  c->slots = hcsparams1 & 0xFF;
  if (c->slots > XHCI_SLOTS_MAX - 1) c->slots = XHCI_SLOTS_MAX - 1;
  c->ports = hcsparams1 >> 24;
  if (c->ports > XHCI_PORTS_MAX) c->ports = XHCI_PORTS_MAX;
  c->context_bytes = hccparams1 & HCC_CONTEXT_64 ? 64 : 32;
  firmware_handoff(base, (hccparams1 >> 16) * 4);
  if (!reset(c->operational)) {
    log_line("usb: the controller did not reset in time: left alone");
    return false;
  }
  if (!rings_start(c, read32(base, CAP_HCSPARAMS2))) {
    log_line("usb: the controller did not start in time: left alone");
    return false;
  }
  // Controllers that switch port power leave it off after the reset; a device on a port that
  // powers up now announces itself with a port status change.
  for (uint32_t port = 1; port <= c->ports; port++) {
    if (!(xhci_port_status(*c, port) & XHCI_PORT_POWER)) xhci_port_write(*c, port, XHCI_PORT_POWER);
  }
  log_line("usb: xHCI %x:%x.%x running, %u ports, %u slots", uint64_t(function.bus),
           uint64_t(function.device), uint64_t(function.function), uint64_t(c->ports),
           uint64_t(c->slots));
  return true;
}

uint32_t xhci_port_status(const xhci_controller& c, uint32_t port) {
  return read32(c.operational, OP_PORTS + PORT_STRIDE * (port - 1));
}

void xhci_port_write(const xhci_controller& c, uint32_t port, uint32_t bits) {
  uint32_t offset = OP_PORTS + PORT_STRIDE * (port - 1);
  write32(c.operational, offset, (read32(c.operational, offset) & PORT_PRESERVE) | bits);
}

void xhci_doorbell(const xhci_controller& c, uint32_t slot, uint32_t target) {
  c.doorbells[slot] = target;
}

const trb* xhci_command_push(xhci_controller* c, const trb& command) {
  const trb* written = trb_ring_push(&c->commands, command);
  xhci_doorbell(*c, 0, 0);
  return written;
}

bool xhci_event_next(xhci_controller* c, trb* event) {
  return event_ring_next(&c->events, event);
}

void xhci_events_done(xhci_controller* c) {
  write64(c->runtime + INTERRUPTER, IR_DEQUEUE, event_ring_position(c->events) | DEQUEUE_BUSY);
}

bool xhci_interrupt_acknowledge(xhci_controller* c) {
  volatile uint8_t* interrupter = c->runtime + INTERRUPTER;
  if (!(read32(interrupter, IR_MANAGEMENT) & MANAGEMENT_PENDING)) return false;
  write32(interrupter, IR_MANAGEMENT, MANAGEMENT_PENDING | MANAGEMENT_ENABLE);
  write32(c->operational, OP_STATUS, STATUS_INTERRUPT);
  return true;
}
