// The screen, from the first of: the framebuffer the boot loader handed over (GRUB on BIOS or
// UEFI); the Bochs display interface of QEMU's standard VGA (index and data ports 0x1CE/0x1CF);
// the same registers memory-mapped in BAR 2 of the bochs-display device. Both Bochs kinds are PCI
// 1234:1111 with the framebuffer in BAR 0. Start reading at display_init.
#include "baremetal/devices.h"
#include "baremetal/machine.h"
#include "baremetal/memory.h"
#include "baremetal/pci.h"
#include "baremetal/serial.h"

namespace {

constexpr uint16_t BOCHS_VENDOR = 0x1234, BOCHS_DEVICE = 0x1111;
constexpr uint16_t BOCHS_PORT_INDEX = 0x1CE, BOCHS_PORT_DATA = 0x1CF;
constexpr uint64_t BOCHS_MMIO_BYTES = 4096, BOCHS_MMIO_REGISTERS = 0x500;  // in BAR 2
constexpr uint16_t BOCHS_ID = 0, BOCHS_WIDTH = 1, BOCHS_HEIGHT = 2, BOCHS_DEPTH = 3,
                   BOCHS_ENABLE = 4, BOCHS_VIRTUAL_WIDTH = 6;
constexpr uint16_t BOCHS_ID_FIRST = 0xB0C0, BOCHS_ID_LAST = 0xB0C5;
constexpr uint16_t BOCHS_ENABLED_LINEAR = 0x41;
constexpr uint16_t BOCHS_WIDTH_STEP = 8;  // the standard VGA rounds a width down to this

constexpr uint32_t DISPLAY_SIDE_MAX = 4096;  // the largest screen the system composes
constexpr uint32_t DISPLAY_BYTES_PER_PIXEL = 4;

struct screen {
  uint64_t address;
  uint32_t width, height, pitch;
};

// The Bochs display's registers: through the ports, or memory-mapped when `mmio` is set.
struct bochs_registers {
  volatile uint16_t* mmio;
};

uint16_t bochs_read(const bochs_registers& r, uint16_t index) {
  if (r.mmio) return r.mmio[index];
  port_out16(BOCHS_PORT_INDEX, index);
  return port_in16(BOCHS_PORT_DATA);
}
void bochs_write(const bochs_registers& r, uint16_t index, uint16_t value) {
  if (r.mmio) {
    r.mmio[index] = value;
    return;
  }
  port_out16(BOCHS_PORT_INDEX, index);
  port_out16(BOCHS_PORT_DATA, value);
}

bool bochs_present(const bochs_registers& r) {
  uint16_t id = bochs_read(r, BOCHS_ID);
  return id >= BOCHS_ID_FIRST && id <= BOCHS_ID_LAST;
}

// The first 1234:1111 and a way to its registers: the ports when they answer (standard VGA),
// else BAR 2 (bochs-display, which has no ports). False when there is none.
bool bochs_find(bochs_registers* r, uint64_t* framebuffer) {
  pci_function card;
  if (!pci_find_id(BOCHS_VENDOR, BOCHS_DEVICE, 0, &card)) return false;
  *framebuffer = pci_memory_bar(card, 0);
  *r = {nullptr};
  if (bochs_present(*r)) return *framebuffer != 0;
  uint64_t registers = pci_memory_bar(card, 2);
  if (!registers || !*framebuffer) return false;
  pci_enable_memory(card);
  auto* mapped = static_cast<uint8_t*>(memory_map_device(registers, BOCHS_MMIO_BYTES));
  *r = {reinterpret_cast<volatile uint16_t*>(mapped + BOCHS_MMIO_REGISTERS)};
  log_line("display: bochs-display, registers at 0x%x", registers);
  return bochs_present(*r);
}

// Sets width x height x 32 and reads back what the display made of it.
bool bochs_screen(uint16_t width, uint16_t height, screen* s) {
  bochs_registers r;
  if (!bochs_find(&r, &s->address)) return false;
  bochs_write(r, BOCHS_ENABLE, 0);
  bochs_write(r, BOCHS_WIDTH, width);
  bochs_write(r, BOCHS_HEIGHT, height);
  bochs_write(r, BOCHS_DEPTH, 32);
  bochs_write(r, BOCHS_ENABLE, BOCHS_ENABLED_LINEAR);
  s->width = bochs_read(r, BOCHS_WIDTH);
  s->height = bochs_read(r, BOCHS_HEIGHT);
  // bochs-display leaves the virtual width 0 until one is set: rows are then the width apart.
  uint32_t virtual_width = bochs_read(r, BOCHS_VIRTUAL_WIDTH);
  s->pitch = (virtual_width > s->width ? virtual_width : s->width) * DISPLAY_BYTES_PER_PIXEL;
  if (width % BOCHS_WIDTH_STEP && s->width == width - width % BOCHS_WIDTH_STEP) {
    log_line("display: %u is not a multiple of %u; the screen is %u wide", uint64_t(width),
             uint64_t(BOCHS_WIDTH_STEP), uint64_t(s->width));
  } else if (s->width != width || s->height != height) {
    log_line("display: asked for %ux%u, the display gives %ux%u", uint64_t(width), uint64_t(height),
             uint64_t(s->width), uint64_t(s->height));
  }
  return bochs_read(r, BOCHS_DEPTH) == 32;
}

// The system draws 0x00RRGGBB words: red at bit 16, green at 8, blue at 0, 8 bits each.
bool loader_layout_usable(const boot_framebuffer& fb) {
  bool usable = fb.type == BOOT_FRAMEBUFFER_RGB && fb.bits_per_pixel == 32 &&
                fb.red_position == 16 && fb.green_position == 8 && fb.blue_position == 0 &&
                fb.red_size == 8 && fb.green_size == 8 && fb.blue_size == 8;
  if (!usable && fb.type != BOOT_FRAMEBUFFER_RGB) {
    log_line(
        "display: the boot loader's framebuffer is indexed (%u bits per pixel); only 32-bit "
        "pixels with red at bit 16, green at 8 and blue at 0 are drawn: halted",
        uint64_t(fb.bits_per_pixel));
  } else if (!usable) {
    log_line(
        "display: the boot loader's framebuffer is %u bits per pixel with red at bit %u, green "
        "at %u, blue at %u; only 32-bit pixels with red at bit 16, green at 8 and blue at 0 "
        "are drawn: halted",
        uint64_t(fb.bits_per_pixel), uint64_t(fb.red_position), uint64_t(fb.green_position),
        uint64_t(fb.blue_position));
  }
  return usable;
}

bool screen_usable(const screen& s) {
  bool usable = s.width && s.height && s.width <= DISPLAY_SIDE_MAX &&
                s.height <= DISPLAY_SIDE_MAX && s.pitch >= s.width * DISPLAY_BYTES_PER_PIXEL;
  if (!usable) {
    log_line(
        "display: a %ux%u screen with %u bytes per row cannot be used (each side 1 to %u): "
        "halted",
        uint64_t(s.width), uint64_t(s.height), uint64_t(s.pitch), uint64_t(DISPLAY_SIDE_MAX));
  }
  return usable;
}

}  // namespace

bool display_init(kernel_interface* table, const boot_information& boot, uint16_t width,
                  uint16_t height) {
  screen s{};
  const char* source = "the boot loader's framebuffer";
  if (boot.has_framebuffer && boot.framebuffer.type != BOOT_FRAMEBUFFER_TEXT) {
    const boot_framebuffer& fb = boot.framebuffer;
    if (!loader_layout_usable(fb)) return false;
    s = {fb.address, fb.width, fb.height, fb.pitch};
  } else if (bochs_screen(width, height, &s)) {
    source = "the Bochs display";
  } else {
    log_line(
        "display: no screen: the boot loader handed over no framebuffer and there is no "
        "Bochs display (QEMU's -vga std or -device bochs-display): halted");
    return false;
  }
  if (!screen_usable(s)) return false;
  memory_map_framebuffer(s.address, uint64_t(s.pitch) * s.height);
  table->framebuffer_base_address = s.address;
  table->framebuffer_width_pixel = uint16_t(s.width);
  table->framebuffer_height_pixel = uint16_t(s.height);
  table->framebuffer_scanline_byte = s.pitch;
  log_line("display: %s, %ux%u, %u bytes per row at 0x%x", source, uint64_t(s.width),
           uint64_t(s.height), uint64_t(s.pitch), s.address);
  return true;
}
