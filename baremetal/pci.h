// PCI configuration space through the legacy ports 0xCF8/0xCFC: finding a device by its id or its
// class on any bus, and reading its memory BARs (32 or 64 bits wide). Start reading at
// pci_find_id in pci.cpp.
#pragma once

#include <cstdint>

struct pci_function {
  uint8_t bus, device, function;
  uint16_t vendor_id, device_id;
  uint8_t class_code, subclass, interface;
};

// The `index`th function (0 first) with this vendor and device id, or with this class, subclass
// and programming interface, on any bus; false when there are fewer.
bool pci_find_id(uint16_t vendor_id, uint16_t device_id, uint32_t index, pci_function* found);
bool pci_find_class(uint8_t class_code, uint8_t subclass, uint8_t interface, uint32_t index,
                    pci_function* found);

uint32_t pci_read32(const pci_function& function, uint8_t offset);
void pci_write32(const pci_function& function, uint8_t offset, uint32_t value);
// The address a memory BAR decodes (a 64-bit BAR takes slots index and index + 1), or 0 for an
// I/O BAR or one that is not set.
uint64_t pci_memory_bar(const pci_function& function, uint32_t index);
// Lets the function answer memory accesses and master the bus (command bits 1 and 2).
void pci_enable_memory(const pci_function& function);
