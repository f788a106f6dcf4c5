// QEMU's standard VGA (the Bochs display interface): PCI finds BAR 0, the linear framebuffer;
// the mode is set through index/data ports 0x1CE/0x1CF. Start reading at vga_init.
#include "baremetal/devices.h"
#include "baremetal/machine.h"
#include "baremetal/pci.h"
#include "baremetal/serial.h"

using namespace tessera;

namespace {

constexpr uint16_t VGA_VENDOR = 0x1234, VGA_DEVICE = 0x1111;
constexpr uint16_t VGA_INDEX = 0x1CE, VGA_DATA = 0x1CF;
constexpr uint16_t VGA_ID = 0, VGA_WIDTH = 1, VGA_HEIGHT = 2, VGA_DEPTH = 3, VGA_ENABLE = 4,
                   VGA_VIRTUAL_WIDTH = 6;
constexpr uint16_t VGA_ID_FIRST = 0xB0C0, VGA_ID_LAST = 0xB0C5;
constexpr uint16_t VGA_ENABLED_LINEAR = 0x41;

// BAR 0 of the first 1234:1111, or 0.
uint64_t vga_framebuffer_address() {
  pci_function card;
  return pci_find_id(VGA_VENDOR, VGA_DEVICE, 0, &card) ? pci_memory_bar(card, 0) : 0;
}

// The index port selects the register that the next data port access reaches, so nothing else may
// write VGA_INDEX between the two steps. vga_read depends on the same pairing.
void vga_write(uint16_t index, uint16_t value) {
  port_out16(VGA_INDEX, index);
  port_out16(VGA_DATA, value);
}
uint16_t vga_read(uint16_t index) {
  port_out16(VGA_INDEX, index);
  return port_in16(VGA_DATA);
}

}  // namespace

bool vga_init(kernel_interface* table, uint16_t width, uint16_t height) {
  uint64_t address = vga_framebuffer_address();
  uint16_t id = vga_read(VGA_ID);
  // A framebuffer address alone is not enough: the id register must also read 0xB0C0 to 0xB0C5. On
  // failure the table is left untouched.
  if (!address || id < VGA_ID_FIRST || id > VGA_ID_LAST) {
    log_line("vga: no standard VGA (PCI 1234:1111) found; run QEMU with -vga std");
    return false;
  }
  // The interface takes a new size or depth only while the display is disabled, so it goes off
  // first and on last.
  vga_write(VGA_ENABLE, 0);
  vga_write(VGA_WIDTH, width);
  vga_write(VGA_HEIGHT, height);
  vga_write(VGA_DEPTH, 32);
  vga_write(VGA_ENABLE, VGA_ENABLED_LINEAR);
  table->framebuffer_base_address = address;
  // The geometry is read back, so the table holds what the device reports, not what was asked for.
  // A virtual width of 1920 pixels at 4 bytes each gives rows of 7680 bytes.
  table->framebuffer_width_pixel = vga_read(VGA_WIDTH);
  table->framebuffer_height_pixel = vga_read(VGA_HEIGHT);
  table->framebuffer_scanline_byte = uint32_t(vga_read(VGA_VIRTUAL_WIDTH)) * 4;
  log_line("vga: %ux%u, %u bytes per row at 0x%x", uint64_t(table->framebuffer_width_pixel),
           uint64_t(table->framebuffer_height_pixel), uint64_t(table->framebuffer_scanline_byte),
           address);
  return true;
}
