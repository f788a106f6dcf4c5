// The TGA decoder for the wallpaper and the cursor: types 1, 2, 9 and 10 at 24 or 32 bits.
#pragma once

#include <cstdint>

constexpr uint64_t TGA_HEADER_BYTES = 18;

// 1 when the header was accepted and the image decoded into width x height pixels; 0 when the
// header was rejected (nothing written). Never reads at or past `length`.
uint64_t tga_decode(const uint8_t* file, uint32_t* pixels, uint64_t length);
