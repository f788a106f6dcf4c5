// Writing TGA files into a buffer the caller sized, top row first: both the y origin (for the
// core's decoder) and descriptor bit 5 (for every other reader) say so.
#pragma once

#include <cstdint>

constexpr uint64_t ASSETS_TGA_HEADER_BYTES = 18;
constexpr uint32_t ASSETS_TGA_PACKET_MAX = 128;  // pixels in one run-length packet

// The header of a type 10 (run-length, 24 bits) or type 2 (raw, 32 bits with alpha) file.
uint64_t tga_header_write(uint8_t* file, bool run_length, uint16_t width, uint16_t height);

// One row run-length encoded at 24 bits: runs of equal pixels become run packets, others raw
// packets. Writes at most tga_rle24_row_bytes(width) bytes; returns how many.
constexpr uint64_t tga_rle24_row_bytes(uint32_t width) {
  return uint64_t(width) * 3 + (width + ASSETS_TGA_PACKET_MAX - 1) / ASSETS_TGA_PACKET_MAX;
}
uint64_t tga_rle24_row_write(uint8_t* out, const uint32_t* row, uint32_t width);

// Whole images, width x height pixels row after row: type 10 at 24 bits (at most
// tga_rle24_bytes), and type 2 at 32 bits (exactly tga_raw32_bytes). Each returns its length.
constexpr uint64_t tga_rle24_bytes(uint16_t width, uint16_t height) {
  return ASSETS_TGA_HEADER_BYTES + tga_rle24_row_bytes(width) * height;
}
constexpr uint64_t tga_raw32_bytes(uint16_t width, uint16_t height) {
  return ASSETS_TGA_HEADER_BYTES + uint64_t(width) * height * 4;
}
uint64_t tga_rle24_write(uint8_t* file, const uint32_t* pixels, uint16_t width, uint16_t height);
uint64_t tga_raw32_write(uint8_t* file, const uint32_t* pixels, uint16_t width, uint16_t height);
