// TGA encoding. Start reading at tga_write_rle24.
#include "tools/assets/tga_write.h"

namespace {

constexpr uint8_t TGA_DESCRIPTOR_TOP_FIRST = 0x20;
// The packet's first byte keeps the length minus one in seven bits, so 128 pixels, stored as 127,
// is the longest packet.
constexpr uint32_t TGA_PACKET_MAX = 128;

// 18 bytes, with 16-bit values low byte first. A height of 768 is stored as 0, 3, so the y origin
// is non-zero for any height above 0.
std::vector<uint8_t> header(uint8_t type, uint8_t depth, uint16_t width, uint16_t height) {
  uint8_t alpha_bits = depth == 32 ? 8 : 0;
  return {0,
          0,
          type,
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
          uint8_t(TGA_DESCRIPTOR_TOP_FIRST | alpha_bits)};
}

// Low byte first gives TGA's blue, green, red order: 0xFFFF8000 becomes 00 80 FF, then FF with
// alpha.
void put_pixel(std::vector<uint8_t>& file, uint32_t pixel, bool alpha) {
  file.push_back(uint8_t(pixel));
  file.push_back(uint8_t(pixel >> 8));
  file.push_back(uint8_t(pixel >> 16));
  if (alpha) file.push_back(uint8_t(pixel >> 24));
}

// The length of the run of pixels equal to row[start], at most TGA_PACKET_MAX.
uint32_t run_length(const uint32_t* row, uint32_t start, uint32_t width) {
  // Whole words are compared, so a difference in alpha alone also ends a run.
  uint32_t length = 1;
  while (start + length < width && length < TGA_PACKET_MAX && row[start + length] == row[start]) {
    length++;
  }
  return length;
}

// A raw packet gathers pixels until a run of at least two begins.
uint32_t raw_length(const uint32_t* row, uint32_t start, uint32_t width) {
  // The first pixel is taken untested because encode_row has already found no run there. For A B C
  // C the result is 2, and the C pair becomes a run packet.
  uint32_t length = 1;
  while (start + length < width && length < TGA_PACKET_MAX &&
         run_length(row, start + length, width) < 2) {
    length++;
  }
  return length;
}

void encode_row(std::vector<uint8_t>& file, const uint32_t* row, uint32_t width) {
  uint32_t x = 0;
  while (x < width) {
    uint32_t run = run_length(row, x, width);
    if (run >= 2) {
      // The high bit marks a run packet: five equal pixels give 0x84 and one pixel.
      file.push_back(uint8_t(0x80 | (run - 1)));
      put_pixel(file, row[x], false);
      x += run;
      continue;
    }
    uint32_t raw = raw_length(row, x, width);
    file.push_back(uint8_t(raw - 1));
    for (uint32_t i = 0; i < raw; i++) put_pixel(file, row[x + i], false);
    x += raw;
  }
}

}  // namespace

// pixels must hold at least width * height entries, since each row is reached by pointer without a
// check.
std::vector<uint8_t> tga_write_rle24(const std::vector<uint32_t>& pixels, uint16_t width,
                                     uint16_t height) {
  std::vector<uint8_t> file = header(10, 24, width, height);
  for (uint32_t y = 0; y < height; y++)
    encode_row(file, pixels.data() + uint64_t(y) * width, width);
  return file;
}

std::vector<uint8_t> tga_write_raw32(const std::vector<uint32_t>& pixels, uint16_t width,
                                     uint16_t height) {
  std::vector<uint8_t> file = header(2, 32, width, height);
  for (uint32_t pixel : pixels) put_pixel(file, pixel, true);
  return file;
}
