// A TGA file decoded by the core, for tests of what writes them: every pixel starts as a marker
// that no writer makes, so a pixel the decoder left alone shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draw/tga.h"

inline std::vector<uint32_t> tga_pixels(const std::vector<uint8_t>& file, uint32_t width,
                                        uint32_t height) {
  std::vector<uint32_t> pixels(uint64_t(width) * height, 0x12345678);
  EXPECT_EQ(tessera::tga_decode(file.data(), pixels.data(), file.size()), 1u);
  return pixels;
}
