// The system's own images: what the writer encodes, the core's decoder gives back, pixel for
// pixel, at any size, within the bounds the buffers are sized by.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "assets/files.h"
#include "draw/tga.h"
#include "tests/support/tga_pixels.h"

using namespace tessera;

namespace {

// Runs longer than one packet, lone pixels between runs, and runs that reach a row's end: the
// packets never cross a row.
TEST(Assets, RunLengthPacketsRoundTrip) {
  constexpr uint16_t width = 300, height = 3;
  std::vector<uint32_t> pixels(width * height);
  for (uint32_t i = 0; i < pixels.size(); i++) {
    uint32_t x = i % width;
    pixels[i] = 0xFF000000u | (x < 200 ? 0x00AA00u : x % 3 == 0 ? x : 0x0000FFu + (i / width));
  }
  std::vector<uint8_t> file = tga_write_rle24(pixels, width, height);
  EXPECT_EQ(file[2], 10);
  EXPECT_LT(file.size(), pixels.size() * 3);
  EXPECT_EQ(tga_pixels(file, width, height), pixels);
}

TEST(Assets, TheWallpaperDecodesToItsPixels) {
  constexpr uint16_t width = 320, height = 200;
  std::vector<uint32_t> pixels = tga_pixels(assets_wallpaper_tga(width, height), width, height);
  for (uint32_t y = 0; y < height; y++) {
    for (uint32_t x = 0; x < width; x++) {
      ASSERT_EQ(pixels[y * width + x], assets_wallpaper_pixel(x, y, width, height))
          << x << "," << y;
    }
  }
}

TEST(Assets, TheCursorIsAnOutlinedArrowWithAlpha) {
  std::vector<uint32_t> pixels =
      tga_pixels(assets_cursor_tga(), ASSETS_CURSOR_WIDTH, ASSETS_CURSOR_HEIGHT);
  for (uint32_t y = 0; y < ASSETS_CURSOR_HEIGHT; y++) {
    for (uint32_t x = 0; x < ASSETS_CURSOR_WIDTH; x++) {
      ASSERT_EQ(pixels[y * ASSETS_CURSOR_WIDTH + x], assets_cursor_pixel(x, y));
    }
  }
  EXPECT_EQ(assets_cursor_pixel(0, 5), 0xFF000000u);  // the outline along the left edge
  EXPECT_EQ(assets_cursor_pixel(3, 8), 0xFFFFFFFFu);  // the fill
  EXPECT_EQ(assets_cursor_pixel(11, 2), 0u);          // beside the arrow: transparent
  uint32_t edge = assets_cursor_pixel(4, 4) >> 24;    // on the slanted edge: partly covered
  EXPECT_GT(edge, 0u);
  EXPECT_LT(edge, 255u);
}

// The run-length writer's bound holds for the rows that cost it most: every pixel different,
// lone pixels between pairs, pairs only, and full packets; the file is what the decoder reads.
TEST(Assets, RunLengthRowsStayWithinTheirBound) {
  struct row_case {
    const char* what;
    uint32_t (*pixel)(uint32_t x);
  };
  const row_case cases[] = {
      {"all different", [](uint32_t x) { return 0xFF000000u | x; }},
      {"lone, pair, lone, pair",
       [](uint32_t x) { return 0xFF000000u | (x % 3 == 0 ? x : x / 3 * 3 + 1); }},
      {"pairs", [](uint32_t x) { return 0xFF000000u | x / 2; }},
      {"one colour", [](uint32_t) { return 0xFF123456u; }},
  };
  for (uint16_t width : {1, 2, 127, 128, 129, 300, 1366}) {
    for (const row_case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(width));
      std::vector<uint32_t> pixels(width);
      for (uint32_t x = 0; x < width; x++) pixels[x] = c.pixel(x);
      std::vector<uint8_t> row(tga_rle24_row_bytes(width) + 64, 0xEE);
      uint64_t length = tga_rle24_row_write(row.data(), pixels.data(), width);
      EXPECT_LE(length, tga_rle24_row_bytes(width));
      EXPECT_EQ(row[tga_rle24_row_bytes(width)], 0xEE);
      EXPECT_EQ(tga_pixels(tga_write_rle24(pixels, width, 1), width, 1), pixels);
    }
  }
}

// The wallpaper at sizes the displays give (1360: the standard VGA's 1366 rounded down), made
// row by row into the buffer the library sizes, decodes to its pixels.
TEST(Assets, TheWallpaperIsMadeAtAnySize) {
  for (auto [width, height] : {std::pair<uint16_t, uint16_t>{1360, 768}, {1, 1}, {333, 7}}) {
    std::vector<uint8_t> file = assets_wallpaper_tga(width, height);
    EXPECT_LE(file.size(), assets_wallpaper_bytes(width, height));
    std::vector<uint32_t> pixels = tga_pixels(file, width, height);
    for (uint32_t y = 0; y < height; y += 7) {
      for (uint32_t x = 0; x < width; x += 5) {
        ASSERT_EQ(pixels[y * width + x], assets_wallpaper_pixel(x, y, width, height));
      }
    }
  }
}

}  // namespace
