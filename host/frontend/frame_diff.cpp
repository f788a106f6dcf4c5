// Tile compare of the framebuffer against the last frame shown: see frame_diff.h.
#include "host/frontend/frame_diff.h"

#include <algorithm>
#include <cstring>

// The zeroed pixels are only a placeholder: while `initial` is set, every tile counts as changed,
// even one that is all zero. Rows are packed without padding, so a frame compared later must have
// the same layout.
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
  // The first loop stops at the first differing row. The copy resumes there, since the rows above
  // are already equal. On the first compare an equal tile is still reported, with nothing left to
  // copy.
  if (row == end && !copy->initial) return false;
  for (; row < end; row += copy->width) std::memcpy(&copy->pixels[row], frame + row, bytes);
  return true;
}

// The tile-aligned span of [start, start + length) within 0 .. limit - 1, as first and end.
static void tile_span(uint32_t start, uint32_t length, uint32_t limit, uint32_t* first,
                      uint32_t* end) {
  // The sum is taken in 64 bits so that it cannot wrap. With start 40, length 30 and limit 100,
  // the span is 32 to 70; an empty or off-screen one gives first = end = limit, and no tile is
  // visited.
  uint64_t stop = std::min<uint64_t>(uint64_t{start} + length, limit);
  *first = start >= stop ? limit : start / FRAME_TILE * FRAME_TILE;
  *end = start >= stop ? limit : uint32_t(stop);
}

void frame_copy_update(frame_copy* copy, const uint32_t* frame, const frame_rect& look,
                       std::vector<frame_rect>* changed) {
  frame_rect area = copy->initial ? frame_rect{0, 0, copy->width, copy->height} : look;
  uint32_t top, bottom, left, right;
  tile_span(area.y, area.height, copy->height, &top, &bottom);
  tile_span(area.x, area.width, copy->width, &left, &right);
  for (uint32_t y = top; y < bottom; y += FRAME_TILE) {
    uint32_t band = std::min(FRAME_TILE, copy->height - y);
    bool run_open = false;
    for (uint32_t x = left; x < right; x += FRAME_TILE) {
      frame_rect tile{x, y, std::min(FRAME_TILE, copy->width - x), band};
      if (!tile_refresh(copy, frame, tile)) {
        run_open = false;
      } else if (run_open) {
        // The run's rectangle is the last one appended, because run_open starts false in each band
        // and falls at each unchanged tile.
        changed->back().width += tile.width;
      } else {
        changed->push_back(tile);
        run_open = true;
      }
    }
  }
  copy->initial = false;
}
