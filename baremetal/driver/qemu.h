// One QEMU running the bare-metal kernel for the driver: how it is started (window, VNC or
// stepped), and, when stepped, the two lines to it: QMP for input and screendumps, and the
// kernel's second serial port, on which it announces each main-loop iteration with one byte and
// waits for one byte before it starts the next.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// How the machine starts: the kernel through QEMU's own multiboot loader, or the GRUB image
// through SeaBIOS or OVMF.
enum qemu_firmware : uint8_t { QEMU_FIRMWARE_NONE, QEMU_FIRMWARE_BIOS, QEMU_FIRMWARE_UEFI };

constexpr const char* QEMU_OVMF = "/usr/share/ovmf/OVMF.fd";  // Debian's ovmf package

struct qemu_config {
  std::string kernel;  // the 32-bit ELF image
  std::string iso;     // the GRUB image, booted with a firmware
  qemu_firmware firmware = QEMU_FIRMWARE_NONE;
  bool ps2 = true;  // false: a PC without a PS/2 controller (i8042=off)
  uint16_t width = 1024;
  uint16_t height = 768;
  std::string clock;      // HH:MM:SS, or empty: the CMOS clock runs
  std::string wallpaper;  // multiboot modules
  std::string cursor;
  std::string serial_log;      // COM1; empty: the terminal
  std::string machine = "pc";  // QEMU's machine type: pc or q35
  std::string memory = "256M";
  // std (the standard VGA: Bochs registers and a PCI framebuffer), virtio (virtio-vga: for the
  // kernel, only the framebuffer a firmware hands over), or bochs (bochs-display: its registers
  // in BAR 2)
  std::string display = "std";
  bool usb = false;     // input from USB (xHCI keyboard and mouse) with no PS/2 controller
  bool tablet = false;  // a USB tablet as well, which takes the pointer's moves
};

// The display devices --display names, and the QEMU arguments of each; false for another name.
bool qemu_display_arguments(const std::string& display, std::vector<std::string>* arguments);

enum qemu_display : uint8_t { QEMU_WINDOW, QEMU_VNC, QEMU_STEPPED };

struct qemu_machine {
  pid_t pid = -1;
  int qmp = -1;
  int step = -1;
  std::string directory;  // sockets and screendumps
  uint64_t started_ms = 0;
  std::string received;  // QMP bytes not yet taken as lines
};

// QEMU's command line; vnc_display is the VNC display number (port - 5900).
std::vector<std::string> qemu_arguments(const qemu_config& config, qemu_display display,
                                        const qemu_machine& machine, int vnc_display);

// Starts QEMU stepped and waits for the first frame; false with a one-line error.
// Starts QEMU with these arguments (the first is the program); its pid, or -1.
pid_t qemu_spawn(const std::vector<std::string>& arguments);

bool qemu_start(const qemu_config& config, qemu_machine& machine, std::string& error);
// Lets the kernel run one more main-loop iteration and waits for its announcement.
bool qemu_frame(qemu_machine& machine, std::string& error);
// Sends a QMP command (a JSON object) and waits for its return.
bool qmp_execute(qemu_machine& machine, const std::string& command, std::string& error);
// The screen as 0xFFRRGGBB pixels, through a lossless QMP screendump.
bool qemu_screen(qemu_machine& machine, uint16_t width, uint16_t height,
                 std::vector<uint32_t>& pixels, std::string& error);
// The size of the screen the kernel set up, which a display may round (the standard VGA takes
// widths in steps of 8).
bool qemu_screen_size(qemu_machine& machine, uint16_t* width, uint16_t* height, std::string& error);
// Asks QEMU to quit and waits for it; removes the directory.
void qemu_stop(qemu_machine& machine);
// Milliseconds of the monotonic clock.
uint64_t qemu_now_ms();
