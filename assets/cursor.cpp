// The cursor: the classic arrow, white with a black outline, its edges smoothed by sampling each
// pixel 4 x 4 times. Alpha is the share of the pixel the arrow covers; the colour is the share of
// that covered part which is fill rather than outline.
#include "assets/assets.h"
#include "assets/math.h"
#include "assets/tga_write.h"

namespace {

struct point {
  double x, y;
};

// The arrow's outline, tip at the top-left corner of pixel (0, 0).
constexpr point CURSOR_SHAPE[] = {{0.0, 0.0},   {0.0, 17.0}, {4.1, 13.3}, {6.9, 19.7},
                                  {10.3, 18.3}, {7.5, 12.1}, {12.0, 12.1}};
constexpr int CURSOR_CORNERS = sizeof CURSOR_SHAPE / sizeof CURSOR_SHAPE[0];
constexpr double CURSOR_OUTLINE = 1.0;  // outline width in pixels
constexpr int CURSOR_SAMPLES = 4;       // per axis

bool inside(point p) {
  bool in = false;
  for (int i = 0, j = CURSOR_CORNERS - 1; i < CURSOR_CORNERS; j = i++) {
    point a = CURSOR_SHAPE[i], b = CURSOR_SHAPE[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

double distance(double dx, double dy) {
  return math_sqrt(dx * dx + dy * dy);
}

double edge_distance(point p) {
  double nearest = 1e9;
  for (int i = 0, j = CURSOR_CORNERS - 1; i < CURSOR_CORNERS; j = i++) {
    point a = CURSOR_SHAPE[j], b = CURSOR_SHAPE[i];
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = math_min(1.0, math_max(0.0, t));
    nearest = math_min(nearest, distance(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
  }
  return nearest;
}

}  // namespace

uint32_t assets_cursor_pixel(uint32_t x, uint32_t y) {
  int covered = 0, filled = 0;
  for (int sy = 0; sy < CURSOR_SAMPLES; sy++) {
    for (int sx = 0; sx < CURSOR_SAMPLES; sx++) {
      point p = {x + (sx + 0.5) / CURSOR_SAMPLES, y + (sy + 0.5) / CURSOR_SAMPLES};
      if (!inside(p)) continue;
      covered++;
      if (edge_distance(p) > CURSOR_OUTLINE) filled++;
    }
  }
  if (covered == 0) return 0;
  uint32_t alpha = uint32_t(covered * 255 / (CURSOR_SAMPLES * CURSOR_SAMPLES));
  uint32_t grey = uint32_t(filled * 255 / covered);
  return alpha << 24 | grey << 16 | grey << 8 | grey;
}

void assets_cursor_write(uint8_t* file) {
  uint32_t pixels[ASSETS_CURSOR_WIDTH * ASSETS_CURSOR_HEIGHT];
  for (uint32_t y = 0; y < ASSETS_CURSOR_HEIGHT; y++) {
    for (uint32_t x = 0; x < ASSETS_CURSOR_WIDTH; x++) {
      pixels[y * ASSETS_CURSOR_WIDTH + x] = assets_cursor_pixel(x, y);
    }
  }
  tga_raw32_write(file, pixels, ASSETS_CURSOR_WIDTH, ASSETS_CURSOR_HEIGHT);
}
