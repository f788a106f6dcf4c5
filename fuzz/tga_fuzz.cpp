// tga_decode on fuzzed bytes. The width and height come from the input's own header, as at
// start-up; the input ends at a guard page and so does a target of exactly width x height pixels,
// so a read past the byte count or a write past the image faults, and a write in front of the
// image is caught by the pattern there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "draw/tga.h"
#include "fuzz/support.h"

using namespace tessera;

// Headers announce up to 65535 x 65535 pixels (16 GiB). Larger targets than this would only cost
// memory: the decoder's arithmetic does not change with the size.
constexpr uint64_t TGA_FUZZ_MAX_PIXELS = uint64_t(1) << 22;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t width = size >= TGA_HEADER_BYTES ? uint64_t(data[12]) | uint64_t(data[13]) << 8 : 1;
  uint64_t height = size >= TGA_HEADER_BYTES ? uint64_t(data[14]) | uint64_t(data[15]) << 8 : 1;
  if (width * height > TGA_FUZZ_MAX_PIXELS) return -1;  // not added to the corpus
  guarded_buffer file = guarded_copy(data, size);
  guarded_buffer target = guarded_alloc(width * height * 4);
  uint64_t accepted = tga_decode(file.data, reinterpret_cast<uint32_t*>(target.data), size);
  if (!guarded_front_intact(target)) abort();
  // A rejected header writes nothing; the check is cheap only for small targets.
  if (accepted == 0 && target.size <= 4096) {
    for (uint64_t i = 0; i < target.size; i++) {
      if (target.data[i] != 0) abort();
    }
  }
  guarded_free(file);
  guarded_free(target);
  return 0;
}
