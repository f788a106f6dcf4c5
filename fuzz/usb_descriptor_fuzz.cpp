// usb_configuration_read on fuzzed configuration descriptors, as a USB device could send them.
// The input ends at a guard page, so a read past its length faults; what it finds must be an
// interrupt IN endpoint.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "baremetal/usb/descriptor.h"
#include "fuzz/support.h"

constexpr size_t USB_DESCRIPTOR_FUZZ_MAX = 1024;  // the driver asks for no longer configuration

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > USB_DESCRIPTOR_FUZZ_MAX) return -1;
  guarded_buffer configuration = guarded_copy(data, size);
  usb_hid_interface hid;
  bool read = usb_configuration_read(configuration.data, uint32_t(size), &hid);
  guarded_free(configuration);
  if (read && hid.endpoint && !(hid.endpoint & 0x80)) abort();
  return 0;
}
