// hid_report_parse on fuzzed descriptors, as a USB device could send them. The input ends at a
// guard page, so a read past its length faults. A descriptor taken as a pointer must place every
// field inside its report, and reading them from a report of exactly that length (ending at a
// guard page too) and scaling them must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "baremetal/usb/hid_report.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > HID_DESCRIPTOR_BYTES_MAX + 1) return -1;  // all alike: refused by their length
  guarded_buffer descriptor = guarded_copy(data, size);
  hid_pointer_layout layout;
  bool pointer = hid_report_parse(descriptor.data, uint32_t(size), &layout) == HID_PARSE_POINTER;
  guarded_free(descriptor);
  if (!pointer) return 0;
  if (layout.report_bytes == 0 || layout.report_bytes > HID_REPORT_BYTES_MAX) abort();
  guarded_buffer report =
      guarded_copy(data, size < layout.report_bytes ? size : layout.report_bytes);
  for (const hid_field* field : {&layout.x, &layout.y, &layout.button}) {
    if (field->bit_offset + field->bit_size > layout.report_bytes * 8) abort();
    int32_t value = hid_field_read(report.data, uint32_t(report.size), *field);
    int32_t pixel = hid_field_scale(value, *field, 4096);
    if (pixel < 0 || pixel > 4095) abort();
  }
  guarded_free(report);
  return 0;
}
