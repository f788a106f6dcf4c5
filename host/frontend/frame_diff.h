// What changed on the screen since a front end last looked: the framebuffer is compared with a
// copy of the frame shown last, tile by tile, and the copy is brought up to date. Live front ends
// then send only the changed rectangles (VNC, and SDL to its window). The core writes the
// framebuffer without telling anyone, so comparing is the only way to know; a full 1024x768 compare
// costs about a third of a millisecond.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t FRAME_TILE = 32;  // tile edge in pixels: small enough for a moving cursor

struct frame_rect {
  uint32_t x, y, width, height;
};

struct frame_copy {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;  // the frame as shown last, row after row
  bool initial = true;           // nothing shown yet
};

// A copy of a width x height frame that differs from every real frame only in that nothing has
// been shown yet: the first compare reports the whole screen.
void frame_copy_init(frame_copy* copy, uint32_t width, uint32_t height);

// Compares `frame` with the copy, updates the copy and appends the changed areas to `changed`:
// in each band of FRAME_TILE rows, one rectangle per run of neighbouring changed tiles. Only the
// tiles that meet `look` are compared (the caller knows nothing changed elsewhere), except on
// the first compare, which takes the whole frame.
void frame_copy_update(frame_copy* copy, const uint32_t* frame, const frame_rect& look,
                       std::vector<frame_rect>* changed);
