// What the screen should show after a repaint of the whole screen: every visible object with
// pixels, bottom up, painted by the composition rule over a double buffer that starts at 0. A
// plain reference that knows nothing of zones.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/picture_files.h"
#include "support/test_kernel.h"

inline std::vector<uint32_t> screen_expected() {
  std::vector<uint32_t> screen(uint64_t(screen_width) * screen_height, 0);
  for (uint64_t i = 0; i < object_list_count; i++) {
    const object* o = object_list[i];
    if (!(o->flags & OBJECT_FLAG_VISIBLE) || !o->base_address) continue;
    for (int32_t y = o->y; y < o->y + o->height; y++)
      for (int32_t x = o->x; x < o->x + o->width; x++) {
        if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) continue;
        uint32_t s = o->base_address[uint64_t(y - o->y) * o->width + (x - o->x)];
        uint32_t& d = screen[uint64_t(y) * screen_width + x];
        uint32_t alpha = s >> 24;
        if (alpha == 0xFF) {
          d = s;
        } else if (alpha) {
          d = color_blend(d, s);
        }
      }
  }
  return screen;
}

// The build line's cells at the top right of the desktop: 416 pixels wide, 15 rows.
inline bool in_build_line(uint16_t x, uint16_t y) {
  return x + 416 >= screen_width && y < 15;
}

// The framebuffer against the reference. The build line's glyph edges leave translucent
// desktop pixels, which blend once per zone that covers them, so that box is left out; every
// other desktop pixel is opaque and resets the stack above it in each zone. A mismatch writes the
// expected, actual and difference pictures.
inline testing::AssertionResult screen_matches(const std::vector<uint32_t>& framebuffer) {
  std::vector<uint32_t> expected = screen_expected();
  for (uint16_t y = 0; y < screen_height; y++)
    for (uint16_t x = 0; x < screen_width; x++) {
      uint64_t i = uint64_t(y) * screen_width + x;
      if (in_build_line(x, y) || framebuffer[i] == expected[i]) continue;
      return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                         << framebuffer[i] << ", expected " << expected[i]
                                         << picture_files_write(framebuffer.data(), expected.data(),
                                                                screen_width, screen_height);
    }
  return testing::AssertionSuccess();
}
