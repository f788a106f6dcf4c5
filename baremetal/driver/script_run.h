// A script of the headless front end, run against the stepped bare-metal kernel: pointer, button,
// move key and key lines become QMP input events (a move is relative for a mouse, PS/2 or USB,
// and absolute for a tablet), `frames N` lets N main-loop iterations run, and
// `screenshot` and `expect-pixel` read lossless screendumps.
#pragma once

#include <string>

#include "baremetal/driver/qemu.h"
#include "host/script.h"

// Refuses what the bare-metal kernel cannot take from outside (exec and clock lines) and keys
// without a scan code: false with "FILE:LINE: reason".
bool script_check(const host_script& script, std::string& error);

// What a run adds to its script, for trying the kernel's USB input: a key held down for a while
// (USB keyboards leave the repeat to the kernel), a device plugged in while the system runs.
struct script_extras {
  uint16_t hold_key = 0;  // the key lines of this key code hold it hold_ms milliseconds
  int hold_ms = 0;
  std::string plug;  // a QEMU USB device (usb-kbd) added before the script (which starts once the
                     // kernel has set it up) and removed after it, with SCRIPT_UNPLUG_FRAMES
                     // frames after that
};
constexpr int SCRIPT_UNPLUG_FRAMES = 10;

// 0 when every line ran, 1 when an expect-pixel line failed, 2 when QEMU failed or a file could
// not be written (with a line on stderr).
int script_run(const host_script& script, qemu_machine& machine, uint16_t width, uint16_t height,
               const qemu_config& config, const script_extras& extras);

// Writes the screen as PNG; false (with a line on stderr) on failure.
bool screen_write(qemu_machine& machine, uint16_t width, uint16_t height, const std::string& path);
