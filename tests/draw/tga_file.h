// Building small TGA files for the decoder's tests, and decoding them with guard pages after both
// the file and the target so that a read or write one byte too far faults.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "draw/tga.h"
#include "fuzz/support.h"

using namespace tessera;

// What target pixels hold before a decode; no test colour equals it.
constexpr uint32_t TGA_UNTOUCHED = 0x5A5A5A5A;

struct tga_fields {
  uint8_t image_type;
  uint8_t bits;  // pixel depth (types 2, 10) or colour-map entry size (types 1, 9)
  uint16_t width;
  uint16_t height;
  uint16_t y_origin;
  uint8_t id_length;
};

// Header, image-ID field (id_length bytes of 0xEE), colour map (only for types 1 and 9, and
// counted by the header), data.
inline std::vector<uint8_t> tga_file(const tga_fields& f, const std::vector<uint8_t>& map,
                                     const std::vector<uint8_t>& data) {
  bool mapped = f.image_type == 1 || f.image_type == 9;
  uint64_t entries = mapped ? map.size() / (f.bits / 8) : 0;
  std::vector<uint8_t> file = {f.id_length,
                               uint8_t(mapped ? 1 : 0),
                               f.image_type,
                               0,
                               0,
                               uint8_t(entries),
                               uint8_t(entries >> 8),
                               uint8_t(mapped ? f.bits : 0),
                               0,
                               0,
                               uint8_t(f.y_origin),
                               uint8_t(f.y_origin >> 8),
                               uint8_t(f.width),
                               uint8_t(f.width >> 8),
                               uint8_t(f.height),
                               uint8_t(f.height >> 8),
                               uint8_t(mapped ? 8 : f.bits),
                               0};
  file.insert(file.end(), f.id_length, 0xEE);
  file.insert(file.end(), map.begin(), map.end());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

struct tga_result {
  uint64_t accepted;
  std::vector<uint32_t> pixels;
};

// Decodes the first `length` bytes of the file into a width x height target that starts out
// TGA_UNTOUCHED; both buffers end at a guard page.
inline tga_result tga_decode_guarded(const std::vector<uint8_t>& file, uint64_t length,
                                     uint64_t width, uint64_t height) {
  guarded_buffer in = guarded_copy(file.data(), length);
  guarded_buffer out = guarded_alloc(width * height * 4);
  uint32_t* target = reinterpret_cast<uint32_t*>(out.data);
  for (uint64_t i = 0; i < width * height; i++) target[i] = TGA_UNTOUCHED;
  tga_result result{tga_decode(in.data, target, length), {target, target + width * height}};
  EXPECT_TRUE(guarded_front_intact(out)) << "the decoder wrote in front of its target";
  guarded_free(in);
  guarded_free(out);
  return result;
}

inline tga_result tga_decode_guarded(const std::vector<uint8_t>& file, uint64_t width,
                                     uint64_t height) {
  return tga_decode_guarded(file, file.size(), width, height);
}

// A file that is accepted and decodes to exactly `expected` (TGA_UNTOUCHED where the decoder
// must leave the target alone).
struct tga_case {
  const char* name;
  std::vector<uint8_t> file;
  uint16_t width, height;
  std::vector<uint32_t> expected;
};

inline void tga_expect_decodes(std::span<const tga_case> cases) {
  for (const tga_case& c : cases) {
    tga_result result = tga_decode_guarded(c.file, c.width, c.height);
    EXPECT_EQ(result.accepted, 1u) << c.name;
    EXPECT_EQ(result.pixels, c.expected) << c.name;
  }
}
