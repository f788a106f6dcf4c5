// Tile compare of the framebuffer against the last frame shown: see frame_diff.h.
#include "host/frontend/frame_diff.h"

#include <algorithm>
#include <cstring>

void frame_copy_init(frame_copy* copy, uint32_t width, uint32_t height) {
  copy->width = width;
  copy->height = height;
  copy->pixels.assign(size_t{width} * height, 0);
  copy->initial = true;
}

// Compares one tile row by row and copies it when it differs. Returns whether it differed.
static bool tile_refresh(frame_copy* copy, const uint32_t* frame, const frame_rect& tile) {
  size_t bytes = size_t{tile.width} * sizeof(uint32_t);
  size_t row = size_t{tile.y} * copy->width + tile.x;
  size_t end = row + size_t{tile.height} * copy->width;
  for (; row < end; row += copy->width) {
    if (std::memcmp(&copy->pixels[row], frame + row, bytes) != 0) break;
  }
  if (row == end && !copy->initial) return false;
  for (; row < end; row += copy->width) std::memcpy(&copy->pixels[row], frame + row, bytes);
  return true;
}

void frame_copy_update(frame_copy* copy, const uint32_t* frame, std::vector<frame_rect>* changed) {
  for (uint32_t y = 0; y < copy->height; y += FRAME_TILE) {
    uint32_t band = std::min(FRAME_TILE, copy->height - y);
    bool run_open = false;
    for (uint32_t x = 0; x < copy->width; x += FRAME_TILE) {
      frame_rect tile{x, y, std::min(FRAME_TILE, copy->width - x), band};
      if (!tile_refresh(copy, frame, tile)) {
        run_open = false;
      } else if (run_open) {
        changed->back().width += tile.width;
      } else {
        changed->push_back(tile);
        run_open = true;
      }
    }
  }
  copy->initial = false;
}
