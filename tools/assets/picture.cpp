// A picture of any size made into a wallpaper of the screen's size: scaled until it covers the
// screen, the middle kept and the overhang cut off, sampled bilinearly at pixel centres.
#include <algorithm>
#include <cmath>

#include "tools/assets/picture.h"

namespace {

uint32_t channel_mix(const uint32_t corners[4], double fx, double fy, int shift) {
  auto c = [&](int i) { return double((corners[i] >> shift) & 0xFF); };
  double top = c(0) + (c(1) - c(0)) * fx;
  double bottom = c(2) + (c(3) - c(2)) * fx;
  return uint32_t(std::lround(top + (bottom - top) * fy)) << shift;
}

// The picture's colour at (x, y) in picture pixels, pixel centres at .5; edges are repeated.
uint32_t sample(const assets_picture& picture, double x, double y) {
  double sx = std::clamp(x - 0.5, 0.0, double(picture.width - 1));
  double sy = std::clamp(y - 0.5, 0.0, double(picture.height - 1));
  uint32_t x0 = uint32_t(sx), y0 = uint32_t(sy);
  uint32_t x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
  const uint32_t corners[4] = {picture.pixels[uint64_t(y0) * picture.width + x0],
                               picture.pixels[uint64_t(y0) * picture.width + x1],
                               picture.pixels[uint64_t(y1) * picture.width + x0],
                               picture.pixels[uint64_t(y1) * picture.width + x1]};
  double fx = sx - x0, fy = sy - y0;
  return 0xFF000000 | channel_mix(corners, fx, fy, 16) | channel_mix(corners, fx, fy, 8) |
         channel_mix(corners, fx, fy, 0);
}

}  // namespace

std::vector<uint32_t> assets_picture_cover(const assets_picture& picture, uint16_t width,
                                           uint16_t height) {
  std::vector<uint32_t> screen(uint64_t(width) * height, 0xFF000000);
  if (picture.width == 0 || picture.height == 0) return screen;
  double scale = std::max(double(width) / picture.width, double(height) / picture.height);
  double left = (picture.width - width / scale) / 2;  // the cut, in picture pixels
  double top = (picture.height - height / scale) / 2;
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++)
      screen[uint64_t(y) * width + x] =
          sample(picture, left + (x + 0.5) / scale, top + (y + 0.5) / scale);
  return screen;
}
