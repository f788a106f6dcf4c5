// The TGA decoder for the wallpaper and the cursor: types 1, 2, 9 and 10 at 24 or 32 bits.
#pragma once

#include <cstdint>

constexpr uint64_t TGA_HEADER_BYTES = 18;

// 1 when the header was accepted and the image decoded into width x height pixels; 0 when the
// header was rejected or the file is shorter than a header (nothing written). Never reads at or
// past `length` and never writes outside the width x height target. Pixels the file does not hold
// (data cut short, a colour-map index past the map or past the end of the file) keep their
// previous values; values beyond width x height are dropped.
uint64_t tga_decode(const uint8_t* file, uint32_t* pixels, uint64_t length);
