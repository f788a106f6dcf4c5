// Our own images for the system's two files: "wallpaper.tga", made at the screen size, and
// "cursor.tga". The hosted kernel builds them in memory at start-up; tessera-assets writes the
// same files to a directory, for --assets or for editing, the wallpaper also from a picture.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint16_t ASSETS_CURSOR_WIDTH = 12;
constexpr uint16_t ASSETS_CURSOR_HEIGHT = 20;

// The wallpaper's pixel (x, y) on a width x height screen, 0xFFRRGGBB.
uint32_t assets_wallpaper_pixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// The cursor's pixel (x, y), 0xAARRGGBB with straight alpha; the tip is pixel (0, 0).
uint32_t assets_cursor_pixel(uint32_t x, uint32_t y);

// A picture of the user's, 0xAARRGGBB row after row (alpha is not used).
struct assets_picture {
  std::vector<uint32_t> pixels;
  uint32_t width;
  uint32_t height;
};

// The picture at the screen's size, opaque: scaled by the same factor both ways until it covers
// width x height, centred, and what stands out on two sides cut off (no black bars, no
// stretching).
std::vector<uint32_t> assets_picture_cover(const assets_picture& picture, uint16_t width,
                                           uint16_t height);

// Whole files: the wallpaper run-length encoded at 24 bits (type 10), the cursor uncompressed at
// 32 bits (type 2).
std::vector<uint8_t> assets_wallpaper_tga(uint16_t width, uint16_t height);
std::vector<uint8_t> assets_cursor_tga();
