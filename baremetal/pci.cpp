// PCI configuration space: every bus, device and function is probed in order, a multi-function
// device's functions 1-7 only when function 0 says it has them. Start reading at pci_find.
#include "baremetal/pci.h"

#include "baremetal/machine.h"

namespace {

// The two ports work as a pair: a write to the first selects a dword of configuration space, and
// the second then reads or writes that dword. The selection stays in the hardware between the two
// steps, so another select in between would redirect the access.
constexpr uint16_t PCI_ADDRESS = 0xCF8, PCI_DATA = 0xCFC;
constexpr uint8_t PCI_ID = 0x00, PCI_COMMAND = 0x04, PCI_CLASS = 0x08, PCI_HEADER_TYPE = 0x0C,
                  PCI_BAR0 = 0x10;
constexpr uint32_t PCI_COMMAND_MEMORY = 0x2, PCI_COMMAND_BUS_MASTER = 0x4;
constexpr uint32_t PCI_MULTI_FUNCTION = 0x00800000;  // header type bit 7, in the dword at 0x0C
constexpr uint32_t PCI_BAR_IO = 0x1, PCI_BAR_64 = 0x4;

void config_select(uint32_t bus, uint32_t device, uint32_t function, uint8_t offset) {
  // Bit 31 turns the data port access into a configuration cycle, and the offset's low two bits
  // are dropped because a whole dword is selected. Bus 0, device 3, function 0, offset 0x10 gives
  // 0x80001810.
  port_out32(PCI_ADDRESS, 0x80000000u | bus << 16 | device << 11 | function << 8 | (offset & 0xFC));
}
uint32_t config_read(uint32_t bus, uint32_t device, uint32_t function, uint8_t offset) {
  config_select(bus, device, function, offset);
  return port_in32(PCI_DATA);
}

// The `index`th function that `match` accepts, on any bus.
template <typename Match>
bool pci_find(uint32_t index, pci_function* found, Match match) {
  for (uint32_t bus = 0; bus < 256; bus++) {
    for (uint32_t device = 0; device < 32; device++) {
      if ((config_read(bus, device, 0, PCI_ID) & 0xFFFF) == 0xFFFF) continue;
      bool multi = config_read(bus, device, 0, PCI_HEADER_TYPE) & PCI_MULTI_FUNCTION;
      for (uint32_t function = 0; function < (multi ? 8u : 1u); function++) {
        uint32_t id = config_read(bus, device, function, PCI_ID);
        // Function numbers may have gaps, so an absent one is skipped and the rest are still
        // probed.
        if ((id & 0xFFFF) == 0xFFFF) continue;
        uint32_t class_word = config_read(bus, device, function, PCI_CLASS);
        pci_function candidate = {uint8_t(bus),
                                  uint8_t(device),
                                  uint8_t(function),
                                  uint16_t(id),
                                  uint16_t(id >> 16),
                                  uint8_t(class_word >> 24),
                                  uint8_t(class_word >> 16),
                                  uint8_t(class_word >> 8)};
        // The index goes down only on a match: with index 1 the first match lowers it to 0 and the
        // second is returned. Until then `found` is left untouched.
        if (match(candidate) && index-- == 0) {
          *found = candidate;
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

bool pci_find_id(uint16_t vendor_id, uint16_t device_id, uint32_t index, pci_function* found) {
  return pci_find(index, found, [&](const pci_function& f) {
    return f.vendor_id == vendor_id && f.device_id == device_id;
  });
}

bool pci_find_class(uint8_t class_code, uint8_t subclass, uint8_t interface, uint32_t index,
                    pci_function* found) {
  return pci_find(index, found, [&](const pci_function& f) {
    return f.class_code == class_code && f.subclass == subclass && f.interface == interface;
  });
}

uint32_t pci_read32(const pci_function& function, uint8_t offset) {
  return config_read(function.bus, function.device, function.function, offset);
}

// Replaces the whole dword, so a caller changing a few bits must read it first.
void pci_write32(const pci_function& function, uint8_t offset, uint32_t value) {
  config_select(function.bus, function.device, function.function, offset);
  port_out32(PCI_DATA, value);
}

uint64_t pci_memory_bar(const pci_function& function, uint32_t index) {
  if (index > 5) return 0;
  uint32_t low = pci_read32(function, uint8_t(PCI_BAR0 + 4 * index));
  if (low & PCI_BAR_IO) return 0;
  // The low four bits of a memory BAR are flags, not address.
  uint64_t address = low & ~0xFu;
  // Slot 5 has no slot after it to hold an upper half. A low dword of 0x0000000C followed by 0x8
  // gives 0x800000000.
  if ((low & 0x6) == PCI_BAR_64 && index < 5) {
    address |= uint64_t(pci_read32(function, uint8_t(PCI_BAR0 + 4 * (index + 1)))) << 32;
  }
  return address;
}

void pci_enable_memory(const pci_function& function) {
  // Read first so that command bits already set stay set.
  uint32_t command = pci_read32(function, PCI_COMMAND);
  pci_write32(function, PCI_COMMAND, command | PCI_COMMAND_MEMORY | PCI_COMMAND_BUS_MASTER);
}
