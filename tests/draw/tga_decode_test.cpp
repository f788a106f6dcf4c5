// Exact pixels for the four types at both depths and both row orders, packets across row ends,
// the extreme run headers, the fields the decoder must not read, the headers it rejects, and
// random packet streams against a pixel-by-pixel reader.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/draw/tga_file.h"

namespace {

using bytes = std::vector<uint8_t>;
using pixels = std::vector<uint32_t>;

// The 2 x 2 image of blue, green, red triples 01 02 03, 04 05 06 / 07 08 09, 0A 0B 0C.
const bytes TRUE_24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const pixels TRUE_24_BOTTOM_UP = {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504};
const pixels TRUE_24_TOP_DOWN = {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A};
const bytes TRUE_32 = {1, 2, 3, 0x80, 4, 5, 6, 0x80, 7, 8, 9, 0x80, 10, 11, 12, 0x80};
const pixels TRUE_32_BOTTOM_UP = {0x80090807, 0x800C0B0A, 0x80030201, 0x80060504};

const bytes MAP_24 = {0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x12, 0x22, 0x32};
const bytes MAP_32 = {0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41, 0x12, 0x22, 0x32, 0x42};
constexpr uint32_t E0 = 0xFF302010, E1 = 0xFF312111, E2 = 0xFF322212;
constexpr uint32_t A0 = 0x40302010, A1 = 0x41312111, A2 = 0x42322212;

constexpr uint32_t RUN = 0xFF332211, RUN_32 = 0x80665544;

bytes repeated(uint8_t value, uint64_t count) {
  return bytes(count, value);
}

// One run of 0xFF and one raw packet of 128 make up 256 pixels of a 16 x 16 image.
bytes longest_packets() {
  bytes data = {0xFF, 2, 0x7F};
  bytes indices = repeated(1, 128);
  data.insert(data.end(), indices.begin(), indices.end());
  return data;
}

pixels longest_packets_expected() {
  pixels expected(256, E1);
  for (int row = 8; row < 16; row++) {
    for (int x = 0; x < 16; x++) expected[row * 16 + x] = E2;  // stored first, bottom-up
  }
  return expected;
}

// Patches a finished header: for fields the builder does not set.
bytes patched(bytes file, uint64_t offset, uint8_t value) {
  file[offset] = value;
  return file;
}

const tga_case DECODE_CASES[] = {
    {"type 2, 24 bits, bottom-up", tga_file({2, 24, 2, 2, 0, 0}, {}, TRUE_24), 2, 2,
     TRUE_24_BOTTOM_UP},
    {"type 2, 24 bits, y origin 2 is top-down", tga_file({2, 24, 2, 2, 2, 0}, {}, TRUE_24), 2, 2,
     TRUE_24_TOP_DOWN},
    {"type 2, 32 bits keeps alpha", tga_file({2, 32, 2, 2, 0, 0}, {}, TRUE_32), 2, 2,
     TRUE_32_BOTTOM_UP},
    {"type 2 skips a 5-byte ID field", tga_file({2, 24, 2, 2, 0, 5}, {}, TRUE_24), 2, 2,
     TRUE_24_BOTTOM_UP},
    {"type 2: the descriptor's origin bit is not read",
     patched(tga_file({2, 24, 2, 2, 0, 0}, {}, TRUE_24), 17, 0x20), 2, 2, TRUE_24_BOTTOM_UP},
    {"type 2: the first-entry index is not read",
     patched(tga_file({2, 24, 2, 2, 0, 0}, {}, TRUE_24), 3, 7), 2, 2, TRUE_24_BOTTOM_UP},
    {"type 1, 24-bit map, bottom-up",
     tga_file({1, 24, 2, 2, 0, 0}, MAP_24, {2, 0, 1, 2}),
     2,
     2,
     {E1, E2, E2, E0}},
    {"type 1, 32-bit map, top-down, ID field",
     tga_file({1, 32, 3, 1, 9, 3}, MAP_32, {2, 0, 1}),
     3,
     1,
     {A2, A0, A1}},
    {"type 1: the pixel depth is not read",
     patched(tga_file({1, 24, 2, 1, 1, 0}, MAP_24, {1, 0}), 16, 16),
     2,
     1,
     {E1, E0}},
    // With colour-map type 0 the map still sits after the ID field but the data starts there too.
    {"type 1, colour-map type 0: data and map share bytes",
     patched(patched(tga_file({1, 24, 2, 1, 1, 0}, {}, {1, 0, 0x30, 0x40, 0x50, 0x60}), 1, 0), 5,
             2),
     2,
     1,
     {0xFF605040, 0xFF300001}},
    {"type 10, run of 6 crosses the row end",
     tga_file({10, 24, 3, 2, 0, 0}, {}, {0x85, 0x11, 0x22, 0x33}), 3, 2, pixels(6, RUN)},
    {"type 10, 32 bits: raw of 5 across the row end, then a run of 1 (0x80)",
     tga_file({10, 32, 3, 2, 0, 0}, {},
              {0x04, 1,  2,  3,  4,  5,  6,  7,  8,    9,    10,   11,   12,
               13,   14, 15, 16, 17, 18, 19, 20, 0x80, 0x44, 0x55, 0x66, 0x80}),
     3,
     2,
     {0x100F0E0D, 0x14131211, RUN_32, 0x04030201, 0x08070605, 0x0C0B0A09}},
    {"type 10, 24 bits, top-down, ID field",
     tga_file({10, 24, 2, 2, 1, 4}, {}, {0x81, 0x11, 0x22, 0x33, 0x01, 1, 2, 3, 4, 5, 6}),
     2,
     2,
     {RUN, RUN, 0xFF030201, 0xFF060504}},
    {"type 9, run of 6 crosses the row end", tga_file({9, 24, 3, 2, 0, 0}, MAP_24, {0x85, 1}), 3, 2,
     pixels(6, E1)},
    {"type 9, 0x80 repeats once",
     tga_file({9, 24, 3, 1, 1, 0}, MAP_24, {0x80, 2, 0x80, 0, 0x80, 1}),
     3,
     1,
     {E2, E0, E1}},
    {"type 9, 32-bit map: raw across the row end, top-down",
     tga_file({9, 32, 2, 2, 1, 0}, MAP_32, {0x02, 0, 1, 2, 0x80, 1}),
     2,
     2,
     {A0, A1, A2, A1}},
    {"type 9, 0xFF repeats 128 times, then a raw packet of 128",
     tga_file({9, 24, 16, 16, 0, 0}, MAP_24, longest_packets()), 16, 16,
     longest_packets_expected()},
};

TEST(TgaDecode, ExactPixels) {
  tga_expect_decodes(DECODE_CASES);
}

struct reject_case {
  const char* name;
  uint8_t image_type;
  uint64_t offset;
  uint8_t value;
  uint8_t fault;  // what tga_check says of it
};

// Each case breaks one header field of an otherwise valid 2 x 2 file of its type.
const reject_case REJECT_CASES[] = {
    {"width 0 (type 2)", 2, 12, 0, TGA_FAULT_EMPTY},
    {"height 0 (type 2)", 2, 14, 0, TGA_FAULT_EMPTY},
    {"width 0 (type 9)", 9, 12, 0, TGA_FAULT_EMPTY},
    {"height 0 (type 1)", 1, 14, 0, TGA_FAULT_EMPTY},
    {"type 0", 2, 2, 0, TGA_FAULT_TYPE},
    {"type 3 (grey)", 2, 2, 3, TGA_FAULT_TYPE},
    {"type 11 (grey, run-length)", 10, 2, 11, TGA_FAULT_TYPE},
    {"type 32", 2, 2, 32, TGA_FAULT_TYPE},
    {"type 2, depth 16", 2, 16, 16, TGA_FAULT_DEPTH},
    {"type 2, depth 8", 2, 16, 8, TGA_FAULT_DEPTH},
    {"type 10, depth 16", 10, 16, 16, TGA_FAULT_DEPTH},
    {"type 2, colour-map type 1", 2, 1, 1, TGA_FAULT_MAP},
    {"type 10, colour-map length low byte", 10, 5, 1, TGA_FAULT_MAP},
    {"type 2, colour-map length high byte", 2, 6, 1, TGA_FAULT_MAP},
    {"type 1, entry size 16", 1, 7, 16, TGA_FAULT_DEPTH},
    {"type 9, entry size 8", 9, 7, 8, TGA_FAULT_DEPTH},
    {"type 1, 256 map entries", 1, 6, 1, TGA_FAULT_MAP},
    {"type 9, first-entry index low byte", 9, 3, 1, TGA_FAULT_MAP},
    {"type 1, first-entry index high byte", 1, 4, 1, TGA_FAULT_MAP},
};

struct valid_case {
  uint8_t image_type;
  bytes map, data;
};

const valid_case VALID_FILES[] = {
    {1, MAP_24, {0, 1, 2, 0}},
    {2, {}, TRUE_24},
    {9, MAP_24, {0x83, 1}},
    {10, {}, {0x83, 1, 2, 3}},
};

bytes valid_file(uint8_t image_type) {
  for (const valid_case& v : VALID_FILES) {
    if (v.image_type == image_type) return tga_file({image_type, 24, 2, 2, 0, 0}, v.map, v.data);
  }
  return {};
}

TEST(TgaDecode, RejectedHeadersWriteNothing) {
  for (const valid_case& v : VALID_FILES) {
    ASSERT_EQ(tga_decode_guarded(valid_file(v.image_type), 2, 2).accepted, 1u) << int(v.image_type);
  }
  for (const reject_case& c : REJECT_CASES) {
    tga_result result =
        tga_decode_guarded(patched(valid_file(c.image_type), c.offset, c.value), 2, 2);
    EXPECT_EQ(result.accepted, 0u) << c.name;
    EXPECT_EQ(result.pixels, pixels(4, TGA_UNTOUCHED)) << c.name;
  }
}

// The check names why a file is refused, exactly when the decoder refuses it.
TEST(TgaDecode, TheCheckNamesWhyAHeaderIsRefused) {
  for (const valid_case& v : VALID_FILES) {
    bytes file = valid_file(v.image_type);
    EXPECT_EQ(tga_check(file.data(), file.size()), TGA_FAULT_NONE) << int(v.image_type);
    EXPECT_EQ(tga_check(file.data(), TGA_HEADER_BYTES - 1), TGA_FAULT_SHORT);
  }
  EXPECT_EQ(tga_check(nullptr, 0), TGA_FAULT_SHORT);
  for (const reject_case& c : REJECT_CASES) {
    bytes file = patched(valid_file(c.image_type), c.offset, c.value);
    EXPECT_EQ(tga_check(file.data(), file.size()), c.fault) << c.name;
  }
}

// The packet types read one value at a time, as the format describes them: a value cut short by
// the end decodes nothing and ends the stream, a map index past the map leaves its pixel alone.
struct packet_reader {
  const bytes& file;
  uint64_t length;
  uint64_t width, height;
  bool mapped;
  uint64_t value_bytes;  // 1 for a map index
  uint64_t entry_bytes;  // of a colour, in the data or in the map
  const bytes& map;

  bool color(uint64_t at, uint32_t* pixel) const {
    const uint8_t* v = file.data() + at;
    if (mapped) {
      if (uint64_t(*v) * entry_bytes >= map.size()) return false;
      v = map.data() + uint64_t(*v) * entry_bytes;
    }
    uint32_t alpha = entry_bytes == 4 ? uint32_t(v[3]) : 0xFF;
    *pixel = alpha << 24 | uint32_t(v[2]) << 16 | uint32_t(v[1]) << 8 | v[0];
    return true;
  }

  pixels decode(uint64_t data) const {
    pixels out(width * height, TGA_UNTOUCHED);
    uint64_t position = data, stored = 0;
    auto put = [&](uint64_t at) {
      uint32_t pixel;
      if (stored < width * height && color(at, &pixel)) {
        uint64_t row = height - 1 - stored / width;  // bottom-up
        out[row * width + stored % width] = pixel;
      }
      stored++;
    };
    while (stored < width * height && position < length) {
      uint8_t header = file[position++];
      uint64_t count = uint64_t(header & 0x7F) + 1;
      if (header & 0x80) {
        if (length - position < value_bytes) break;
        for (uint64_t k = 0; k < count; k++) put(position);
        position += value_bytes;
        continue;
      }
      for (uint64_t k = 0; k < count; k++, position += value_bytes) {
        if (length - position < value_bytes) return out;
        put(position);
      }
    }
    return out;
  }
};

// Packets of every length, runs and raw ones, mostly inside a row and some across its end, with
// map indices past the map; every prefix of each stream decodes as the reader says.
TEST(TgaDecode, RandomPacketsDecodeAsAPixelByPixelReader) {
  const struct {
    const char* name;
    uint8_t type, bits;
    const bytes& map;
  } kinds[] = {
      {"type 10, 24 bits", 10, 24, MAP_24},
      {"type 10, 32 bits", 10, 32, MAP_24},
      {"type 9, 24-bit map", 9, 24, MAP_24},
      {"type 9, 32-bit map", 9, 32, MAP_32},
  };
  std::mt19937 random(2053);
  constexpr uint16_t WIDTH = 41, HEIGHT = 6;
  for (const auto& kind : kinds) {
    bool mapped = kind.type == 9;
    uint64_t value_bytes = mapped ? 1 : kind.bits / 8;
    bytes data;
    for (uint64_t stored = 0; stored < WIDTH * HEIGHT + 40;) {
      // Short packets most of the time, as in real pictures; now and then any length.
      uint64_t count = random() % 4 == 0 ? 1 + random() % 128 : 1 + random() % 18;
      bool run = random() % 3 != 0;
      data.push_back(uint8_t((run ? 0x80 : 0) | (count - 1)));
      for (uint64_t k = 0; k < (run ? 1 : count); k++) {
        for (uint64_t b = 0; b < value_bytes; b++) {
          data.push_back(uint8_t(mapped ? random() % 4 : random()));  // index 3 is past the map
        }
      }
      stored += count;
    }
    bytes file =
        tga_file({kind.type, kind.bits, WIDTH, HEIGHT, 0, 0}, mapped ? kind.map : bytes{}, data);
    uint64_t start = file.size() - data.size();
    for (uint64_t length = start; length <= file.size(); length++) {
      packet_reader reader{file,   length,      WIDTH,          HEIGHT,
                           mapped, value_bytes, kind.bits / 8u, kind.map};
      tga_result result = tga_decode_guarded(file, length, WIDTH, HEIGHT);
      ASSERT_EQ(result.pixels, reader.decode(start))
          << kind.name << ", first " << length << " of " << file.size() << " bytes";
    }
  }
}

}  // namespace
