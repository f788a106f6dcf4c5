// The fw_cfg reader: the signature, the file directory (big-endian sizes and selectors) and one
// file's bytes through the selector and data ports. Start reading at fw_cfg_options.
#include "baremetal/fw_cfg.h"

#include <cstring>

#include "baremetal/machine.h"

namespace {

constexpr uint16_t FW_CFG_SELECTOR = 0x510, FW_CFG_DATA = 0x511;
constexpr uint16_t FW_CFG_SIGNATURE = 0x0000, FW_CFG_FILE_DIRECTORY = 0x0019;
constexpr uint32_t FW_CFG_NAME_BYTES = 56;
constexpr uint32_t FW_CFG_FILES_MAX = 4096;  // a longer directory is read this far
constexpr uint32_t CPUID_HYPERVISOR = 1u << 31;

char options[FW_CFG_OPTIONS_BYTES];

void bytes_read(uint8_t* target, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) target[i] = port_in8(FW_CFG_DATA);
}

uint32_t big_endian_read(uint32_t bytes) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < bytes; i++) value = value << 8 | port_in8(FW_CFG_DATA);
  return value;
}

bool device_present() {
  if (!(cpuid(1).ecx & CPUID_HYPERVISOR)) return false;  // a real PC: its ports are not ours
  port_out16(FW_CFG_SELECTOR, FW_CFG_SIGNATURE);
  uint8_t signature[4];
  bytes_read(signature, sizeof signature);
  return memcmp(signature, "QEMU", 4) == 0;
}

// The directory's entry for `name`: its size and selector; false when it has none.
bool file_find(const char* name, uint32_t* size, uint16_t* selector) {
  port_out16(FW_CFG_SELECTOR, FW_CFG_FILE_DIRECTORY);
  uint32_t count = big_endian_read(4);
  for (uint32_t i = 0; i < count && i < FW_CFG_FILES_MAX; i++) {
    *size = big_endian_read(4);
    *selector = uint16_t(big_endian_read(2));
    big_endian_read(2);  // reserved
    char entry[FW_CFG_NAME_BYTES];
    bytes_read(reinterpret_cast<uint8_t*>(entry), sizeof entry);
    entry[FW_CFG_NAME_BYTES - 1] = 0;
    if (strncmp(entry, name, FW_CFG_NAME_BYTES) == 0) return true;
  }
  return false;
}

}  // namespace

const char* fw_cfg_options() {
  uint32_t size;
  uint16_t selector;
  if (!device_present() || !file_find(FW_CFG_OPTIONS_FILE, &size, &selector)) return "";
  if (size > FW_CFG_OPTIONS_BYTES - 1) size = FW_CFG_OPTIONS_BYTES - 1;
  port_out16(FW_CFG_SELECTOR, selector);
  bytes_read(reinterpret_cast<uint8_t*>(options), size);
  options[size] = 0;
  return options;
}
