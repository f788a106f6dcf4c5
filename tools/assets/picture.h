// A picture of the user's made into a wallpaper for tessera-assets: scaled to cover the screen.
#pragma once

#include <cstdint>
#include <vector>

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
