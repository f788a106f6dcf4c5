// The TGA decoder for the wallpaper and the cursor: types 1, 2, 9 and 10 at 24 or 32 bits.
#pragma once

#include <cstdint>

namespace tessera {

constexpr uint64_t TGA_HEADER_BYTES = 18;

// Byte offsets of the header's fields (16-bit fields little-endian).
constexpr uint64_t TGA_ID_LENGTH = 0;       // bytes of the image-ID field after the header
constexpr uint64_t TGA_MAP_TYPE = 1;        // 1 when a colour map follows
constexpr uint64_t TGA_IMAGE_TYPE = 2;      // 1, 2, 9 or 10 here
constexpr uint64_t TGA_MAP_FIRST = 3;       // 16 bits: first map index
constexpr uint64_t TGA_MAP_LENGTH = 5;      // 16 bits: map entries
constexpr uint64_t TGA_MAP_ENTRY_BITS = 7;  // 24 or 32
constexpr uint64_t TGA_Y_ORIGIN = 10;       // 16 bits: 0 for rows stored bottom up
constexpr uint64_t TGA_WIDTH = 12;          // 16 bits
constexpr uint64_t TGA_HEIGHT = 14;         // 16 bits
constexpr uint64_t TGA_DEPTH = 16;          // bits per pixel value: 24 or 32

// What a header announces: the image size and type, each read only when the file reaches past
// it (0 otherwise). Says nothing about whether tga_decode accepts the file.
struct tga_info_result {
  uint16_t width;
  uint16_t height;
  uint8_t image_type;
};
tga_info_result tga_info(const uint8_t* file, uint64_t length);

// Why tga_decode refuses a file (its header), or TGA_FAULT_NONE when it decodes it.
constexpr uint8_t TGA_FAULT_NONE = 0;
constexpr uint8_t TGA_FAULT_SHORT = 1;  // shorter than a header (or no file at all)
constexpr uint8_t TGA_FAULT_EMPTY = 2;  // width or height 0
constexpr uint8_t TGA_FAULT_TYPE = 3;   // an image type other than 1, 2, 9 or 10
constexpr uint8_t TGA_FAULT_MAP = 4;  // a colour map the type does not allow, or not from index 0,
                                      // or of more than 255 entries
constexpr uint8_t TGA_FAULT_DEPTH = 5;  // pixels or map entries other than 24 or 32 bits
constexpr uint8_t TGA_FAULT_COUNT = 6;
uint8_t tga_check(const uint8_t* file, uint64_t length);

// 1 when the header was accepted and the image decoded into width x height pixels; 0 when the
// header was rejected or the file is shorter than a header (nothing written). Never reads at or
// past `length` and never writes outside the width x height target. Pixels the file does not hold
// (data cut short, a colour-map index past the map or past the end of the file) keep their
// previous values; values beyond width x height are dropped.
uint64_t tga_decode(const uint8_t* file, uint32_t* pixels, uint64_t length);

}  // namespace tessera
