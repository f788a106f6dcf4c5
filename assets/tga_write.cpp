// TGA encoding into the caller's buffer. Start reading at tga_rle24_row_write.
#include "assets/tga_write.h"

namespace {

constexpr uint8_t TGA_TYPE_RAW = 2, TGA_TYPE_RUN_LENGTH = 10;
constexpr uint8_t TGA_DESCRIPTOR_TOP_FIRST = 0x20;

// Lowest byte first, so 0xAARRGGBB is stored as blue, green, red and, if asked for, alpha. Returns
// the position after the pixel, which lets calls be chained.
uint8_t* put_pixel(uint8_t* out, uint32_t pixel, bool alpha) {
  *out++ = uint8_t(pixel);
  *out++ = uint8_t(pixel >> 8);
  *out++ = uint8_t(pixel >> 16);
  if (alpha) *out++ = uint8_t(pixel >> 24);
  return out;
}

// The length of the run of pixels equal to row[start], at most ASSETS_TGA_PACKET_MAX.
uint32_t run_length(const uint32_t* row, uint32_t start, uint32_t width) {
  uint32_t length = 1;
  // The bound is tested before the pixel is read. All 32 bits are compared, so a differing top
  // byte ends a run too.
  while (start + length < width && length < ASSETS_TGA_PACKET_MAX &&
         row[start + length] == row[start]) {
    length++;
  }
  return length;
}

// A raw packet gathers pixels until a run of at least two begins.
uint32_t raw_length(const uint32_t* row, uint32_t start, uint32_t width) {
  // The caller has already found no run at start, so that pixel is taken untested. A result of at
  // least 1 keeps the row loop advancing.
  uint32_t length = 1;
  while (start + length < width && length < ASSETS_TGA_PACKET_MAX &&
         run_length(row, start + length, width) < 2) {
    length++;
  }
  return length;
}

}  // namespace

uint64_t tga_header_write(uint8_t* file, bool run_length, uint16_t width, uint16_t height) {
  uint8_t depth = run_length ? 24 : 32;
  // Sizes are split low byte first: a width of 300 is stored as 44, 1.
  const uint8_t header[ASSETS_TGA_HEADER_BYTES] = {
      0,
      0,
      run_length ? TGA_TYPE_RUN_LENGTH : TGA_TYPE_RAW,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      uint8_t(height),
      uint8_t(height >> 8),  // y origin: non-zero means top row first
      uint8_t(width),
      uint8_t(width >> 8),
      uint8_t(height),
      uint8_t(height >> 8),
      depth,
      uint8_t(TGA_DESCRIPTOR_TOP_FIRST | (run_length ? 0 : 8))};  // 8 alpha bits at 32
  for (uint64_t i = 0; i < ASSETS_TGA_HEADER_BYTES; i++) file[i] = header[i];
  return ASSETS_TGA_HEADER_BYTES;
}

// Each call encodes one row by itself, so no packet crosses into the next row. The pixels A A A B
// C become 0x82 A, then 0x01 B C: 11 bytes in all.
uint64_t tga_rle24_row_write(uint8_t* out, const uint32_t* row, uint32_t width) {
  uint8_t* at = out;
  for (uint32_t x = 0; x < width;) {
    uint32_t run = run_length(row, x, width);
    // In a packet's first byte the high bit marks a run and the low seven bits hold the count less
    // one.
    if (run >= 2) {
      *at++ = uint8_t(0x80 | (run - 1));
      at = put_pixel(at, row[x], false);
      x += run;
      continue;
    }
    uint32_t raw = raw_length(row, x, width);
    *at++ = uint8_t(raw - 1);
    for (uint32_t i = 0; i < raw; i++) at = put_pixel(at, row[x + i], false);
    x += raw;
  }
  return uint64_t(at - out);
}

uint64_t tga_rle24_write(uint8_t* file, const uint32_t* pixels, uint16_t width, uint16_t height) {
  uint64_t length = tga_header_write(file, true, width, height);
  for (uint32_t y = 0; y < height; y++) {
    // The running length is also the offset at which the next row starts.
    length += tga_rle24_row_write(file + length, pixels + uint64_t(y) * width, width);
  }
  return length;
}

uint64_t tga_raw32_write(uint8_t* file, const uint32_t* pixels, uint16_t width, uint16_t height) {
  uint8_t* at = file + tga_header_write(file, false, width, height);
  // The product is widened first, because two large 16-bit sizes would overflow int.
  for (uint64_t i = 0; i < uint64_t(width) * height; i++) at = put_pixel(at, pixels[i], true);
  return uint64_t(at - file);
}
