// The wallpaper: a soft diagonal gradient from deep teal to dusky plum, a warm glow in the upper
// right, a faint diamond lattice that fades towards the bottom, and darker corners.
#include "assets/assets.h"
#include "assets/math.h"
#include "assets/tga_write.h"

namespace {

struct colour {
  double r, g, b;
};

constexpr colour WALLPAPER_TOP_LEFT = {28, 72, 92};
constexpr colour WALLPAPER_BOTTOM_RIGHT = {92, 52, 98};
constexpr colour WALLPAPER_GLOW = {255, 206, 160};
constexpr double WALLPAPER_GLOW_STRENGTH = 0.22;
constexpr double WALLPAPER_LATTICE_SPACING = 48;  // pixels between lattice lines
constexpr double WALLPAPER_LATTICE_LIGHT = 7;     // added at a line's centre, out of 255
constexpr double WALLPAPER_VIGNETTE = 0.28;       // darkening in the far corners

colour mix(colour a, colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// 1 on a lattice line, falling to 0 one and a half pixels away.
double lattice_line(double along) {
  double phase = math_remainder(along, WALLPAPER_LATTICE_SPACING);
  double distance = math_min(phase, WALLPAPER_LATTICE_SPACING - phase);
  return math_max(0.0, 1.0 - distance / 1.5);
}

uint32_t channel(double value) {
  return math_round(math_min(255.0, math_max(0.0, value)));
}

}  // namespace

uint32_t assets_wallpaper_pixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  double u = (x + 0.5) / width;
  double v = (y + 0.5) / height;
  colour c = mix(WALLPAPER_TOP_LEFT, WALLPAPER_BOTTOM_RIGHT, 0.55 * u + 0.45 * v);

  double gx = u - 0.8, gy = (v - 0.18) * height / width;
  double glow = WALLPAPER_GLOW_STRENGTH * math_exp(-(gx * gx + gy * gy) / 0.09);
  c = mix(c, WALLPAPER_GLOW, glow);

  double lattice = math_max(lattice_line(x + y + 0.5), lattice_line(x + 4 * height - y + 0.5));
  double light = WALLPAPER_LATTICE_LIGHT * lattice * (1.0 - 0.7 * v);

  double cx = u - 0.5, cy = v - 0.5;
  double shade = 1.0 - WALLPAPER_VIGNETTE * math_min(1.0, 2.0 * (cx * cx + cy * cy));
  return 0xFF000000u | channel((c.r + light) * shade) << 16 | channel((c.g + light) * shade) << 8 |
         channel((c.b + light) * shade);
}

uint64_t assets_wallpaper_bytes(uint16_t width, uint16_t height) {
  return tga_rle24_bytes(width, height);
}

uint64_t assets_wallpaper_write(uint8_t* file, uint32_t* row, uint16_t width, uint16_t height) {
  uint64_t length = tga_header_write(file, true, width, height);
  for (uint32_t y = 0; y < height; y++) {
    for (uint32_t x = 0; x < width; x++) row[x] = assets_wallpaper_pixel(x, y, width, height);
    length += tga_rle24_row_write(file + length, row, width);
  }
  return length;
}
