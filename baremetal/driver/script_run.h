// A script of the headless front end, run against the stepped bare-metal kernel: pointer, button,
// move key, key and type lines become QMP input events, `frames N` lets N main-loop iterations
// run, and `screenshot` and `expect-pixel` read lossless screendumps.
#pragma once

#include <string>

#include "baremetal/driver/qemu.h"
#include "script/script.h"

// Refuses what the bare-metal kernel cannot take from outside (exec and clock lines) and keys
// without a scan code: false with "FILE:LINE: reason".
bool script_check(const host_script& script, std::string& error);

// 0 when every line ran, 1 when an expect-pixel line failed, 2 when QEMU failed or a file could
// not be written (with a line on stderr).
int script_run(const host_script& script, qemu_machine& machine, uint16_t width, uint16_t height);

// Writes the screen as PNG; false (with a line on stderr) on failure.
bool screen_write(qemu_machine& machine, uint16_t width, uint16_t height, const std::string& path);
