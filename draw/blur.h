// A box blur in place, with scratch pages from the kernel.
#pragma once

#include <cstdint>

namespace tessera {

uint64_t image_blur(uint32_t* pixels, uint8_t radius, uint64_t width, uint64_t height);

}  // namespace tessera
