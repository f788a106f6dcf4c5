// Files that do not hold what their headers announce: every prefix of valid files, colour-map
// indices past the map, maps and data that lie past the end, and packets that decode more than
// W x H pixels. The file and the target each end at a guard page, so one byte too far faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/draw/tga_file.h"

namespace {

using bytes = std::vector<uint8_t>;
using pixels = std::vector<uint32_t>;

constexpr uint32_t U = TGA_UNTOUCHED;
const bytes MAP_24 = {0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x12, 0x22, 0x32};
constexpr uint32_t E0 = 0xFF302010, E1 = 0xFF312111, E2 = 0xFF322212;
constexpr uint32_t RUN = 0xFF332211;

struct prefix_case {
  const char* name;
  bytes file;
  uint16_t width, height;
  bool run_length;
  uint64_t data_offset, value_bytes;  // for the uncompressed files
};

bytes counting(uint64_t count) {
  bytes values(count);
  for (uint64_t i = 0; i < count; i++) values[i] = uint8_t(i * 7 + 1);
  return values;
}

const prefix_case PREFIX_CASES[] = {
    {"type 2, 24 bits, ID field", tga_file({2, 24, 4, 3, 0, 2}, {}, counting(36)), 4, 3, false, 20,
     3},
    {"type 2, 32 bits, top-down", tga_file({2, 32, 3, 2, 1, 0}, {}, counting(24)), 3, 2, false, 18,
     4},
    {"type 1, 24-bit map", tga_file({1, 24, 3, 3, 0, 0}, MAP_24, {0, 1, 2, 2, 1, 0, 1, 1, 2}), 3, 3,
     false, 27, 1},
    {"type 10, 32 bits",
     tga_file({10, 32, 5, 3, 0, 0}, {},
              {0x83, 1,  2,    3,  4,  0x02, 5,  6,    7,  8,  9,  10, 11, 12, 13, 14,
               15,   16, 0x86, 17, 18, 19,   20, 0x01, 21, 22, 23, 24, 25, 26, 27, 28}),
     5, 3, true, 0, 0},
    {"type 10, 24 bits, top-down",
     tga_file({10, 24, 3, 3, 1, 1}, {}, {0x81, 1,  2,  3,  0x04, 4,  5,  6,  7,    8,  9,  10,
                                         11,   12, 13, 14, 15,   16, 17, 18, 0x81, 19, 20, 21}),
     3, 3, true, 0, 0},
    {"type 9, 24-bit map",
     tga_file({9, 24, 5, 3, 0, 0}, MAP_24, {0x84, 2, 0x03, 0, 1, 2, 1, 0x86, 0}), 5, 3, true, 0, 0},
};

// Where the n-th stored pixel lands in the target.
uint64_t output_index(const bytes& file, uint64_t width, uint64_t height, uint64_t stored) {
  bool bottom_up = file[10] == 0 && file[11] == 0;
  uint64_t row = stored / width;
  return (bottom_up ? height - 1 - row : row) * width + stored % width;
}

TEST(TgaBounds, EveryPrefixDecodesWithinTheFile) {
  for (const prefix_case& c : PREFIX_CASES) {
    uint64_t count = uint64_t(c.width) * c.height;
    pixels full = tga_decode_guarded(c.file, c.width, c.height).pixels;
    ASSERT_EQ(std::count(full.begin(), full.end(), U), 0) << c.name;
    pixels previous(count, U);
    for (uint64_t length = 0; length <= c.file.size(); length++) {
      tga_result result = tga_decode_guarded(c.file, length, c.width, c.height);
      std::string where = std::string(c.name) + ", first " + std::to_string(length) + " bytes";
      ASSERT_EQ(result.accepted, length >= TGA_HEADER_BYTES ? 1u : 0u) << where;
      // Pixels once decoded stay decoded with more bytes, and each is its full-file value.
      for (uint64_t i = 0; i < count; i++) {
        if (previous[i] != U) {
          ASSERT_EQ(result.pixels[i], full[i]) << where << ", pixel " << i;
        }
        ASSERT_TRUE(result.pixels[i] == U || result.pixels[i] == full[i])
            << where << ", pixel " << i;
      }
      if (!c.run_length) {
        // Uncompressed: exactly the stored pixels whose bytes are all present.
        uint64_t present = length > c.data_offset ? (length - c.data_offset) / c.value_bytes : 0;
        pixels expected(count, U);
        for (uint64_t s = 0; s < count && s < present; s++) {
          uint64_t i = output_index(c.file, c.width, c.height, s);
          expected[i] = full[i];
        }
        ASSERT_EQ(result.pixels, expected) << where;
      }
      previous = result.pixels;
    }
    EXPECT_EQ(previous, full) << c.name;
  }
}

// Patches a finished header: for fields the builder does not set.
bytes patched(bytes file, uint64_t offset, uint8_t value) {
  file[offset] = value;
  return file;
}

bytes raw_of_128() {
  bytes data = {0x7F};
  for (int i = 0; i < 128; i++) data.insert(data.end(), {0x11, 0x22, 0x33});
  return data;
}

const tga_case LYING_CASES[] = {
    {"type 1, indices past a 3-entry map",
     tga_file({1, 24, 4, 1, 1, 0}, MAP_24, {0, 3, 255, 2}),
     4,
     1,
     {E0, U, U, E2}},
    {"type 9, run and raw indices past the map",
     tga_file({9, 24, 4, 2, 1, 0}, MAP_24, {0x83, 7, 0x03, 1, 9, 2, 3}),
     4,
     2,
     {U, U, U, U, E1, U, E2, U}},
    // Colour-map type 0 and 255 entries announced: the map shares its bytes with the data and
    // only its first entry (bytes 00 01 02) lies inside the file.
    {"type 1, map announced past the end",
     patched(patched(tga_file({1, 24, 4, 1, 1, 0}, {}, {0, 1, 2, 200}), 1, 0), 5, 255),
     4,
     1,
     {0xFF020100, U, U, U}},
    {"type 9, map announced past the end",
     patched(patched(tga_file({9, 24, 4, 1, 1, 0}, {}, {0x83, 0}), 1, 0), 5, 200), 4, 1,
     pixels(4, U)},
    {"type 2, nothing after a 200-byte ID field",
     tga_file({2, 24, 2, 1, 1, 200}, {}, {}),
     2,
     1,
     {U, U}},
    {"type 10, data offset past the end",
     patched(tga_file({10, 24, 2, 1, 1, 0}, {}, {}), 0, 9),
     2,
     1,
     {U, U}},
    {"type 9, colour map counted past the end",
     patched(tga_file({9, 24, 2, 1, 1, 0}, MAP_24, {0x81, 0}), 5, 100),
     2,
     1,
     {U, U}},
    {"type 10, 0xFF run into a 2 x 2 image",
     tga_file({10, 24, 2, 2, 0, 0}, {}, {0xFF, 0x11, 0x22, 0x33}), 2, 2, pixels(4, RUN)},
    {"type 10, raw of 128 into a 2 x 2 image", tga_file({10, 24, 2, 2, 0, 0}, {}, raw_of_128()), 2,
     2, pixels(4, RUN)},
    {"type 10, packets after the image is full",
     tga_file({10, 24, 2, 1, 0, 0}, {}, {0x81, 0x11, 0x22, 0x33, 0xFF, 1, 2, 3, 0x7F, 4, 5, 6}), 2,
     1, pixels(2, RUN)},
    {"type 9, raw of 128 then a run into a 3 x 1 image",
     tga_file({9, 24, 3, 1, 0, 0}, MAP_24,
              [] {
                bytes data = {0x7F};
                data.insert(data.end(), 128, 1);
                data.insert(data.end(), {0xFF, 2});
                return data;
              }()),
     3, 1, pixels(3, E1)},
    {"type 10, top-down, 0xFF run into a 3 x 2 image",
     tga_file({10, 24, 3, 2, 2, 0}, {}, {0xFF, 0x11, 0x22, 0x33}), 3, 2, pixels(6, RUN)},
    {"type 9, top-down, raw of 128 into a 2 x 2 image",
     tga_file({9, 24, 2, 2, 2, 0}, MAP_24,
              [] {
                bytes data = {0x7F};
                data.insert(data.end(), 128, 0);
                return data;
              }()),
     2, 2, pixels(4, E0)},
    {"type 2, bytes beyond W x H",
     tga_file({2, 24, 1, 1, 0, 0}, {}, {0x11, 0x22, 0x33, 9, 9, 9}),
     1,
     1,
     {RUN}},
};

TEST(TgaBounds, LyingFilesLeaveWhatTheyCannotDecode) {
  tga_expect_decodes(LYING_CASES);
}

}  // namespace
