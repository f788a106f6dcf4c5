// Writing TGA files, top row first: both the y origin (for the core's decoder) and descriptor
// bit 5 (for every other reader) say so.
#pragma once

#include <cstdint>
#include <vector>

// Type 10, 24 bits: runs of equal pixels become run packets, never across a row end.
std::vector<uint8_t> tga_write_rle24(const std::vector<uint32_t>& pixels, uint16_t width,
                                     uint16_t height);
// Type 2, 32 bits with alpha.
std::vector<uint8_t> tga_write_raw32(const std::vector<uint32_t>& pixels, uint16_t width,
                                     uint16_t height);
