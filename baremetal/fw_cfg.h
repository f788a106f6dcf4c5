// QEMU's firmware configuration device (fw_cfg): where a QEMU run hands the kernel options that
// the boot loader's command line cannot carry. A GRUB image has its command line written into
// its grub.cfg; the QEMU driver adds `step` and `clock=` for its scripts as the fw_cfg file
// FW_CFG_OPTIONS_FILE. Looked for only under a hypervisor, whose ports answer "QEMU".
#pragma once

#include <cstdint>

constexpr const char* FW_CFG_OPTIONS_FILE = "opt/tessera/options";
constexpr uint32_t FW_CFG_OPTIONS_BYTES = 256;

// The options file's text (zero-ended, cut to FW_CFG_OPTIONS_BYTES - 1), or "" when there is no
// such device or file.
const char* fw_cfg_options();
