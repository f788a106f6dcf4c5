// tessera-assets' pictures: scaled to cover the screen, the middle kept, rows in order through
// the TGA writer and the core's decoder.
#include <gtest/gtest.h>

#include <vector>

#include "assets/files.h"
#include "draw/tga.h"
#include "tests/support/tga_pixels.h"
#include "tools/assets/picture.h"

using namespace tessera;

namespace {

// A picture with a green band along its top, red on the left and blue on the right, so that a
// cut, a turn upside down or a mirror all show.
assets_picture banded(uint32_t width, uint32_t height, uint32_t band) {
  assets_picture picture{std::vector<uint32_t>(uint64_t(width) * height), width, height};
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++)
      picture.pixels[y * width + x] = y < band        ? 0xFF00FF00
                                      : x < width / 2 ? 0xFFFF0000
                                                      : 0xFF0000FF;
  return picture;
}

TEST(Picture, APictureIsScaledToCoverTheScreenAndItsMiddleKept) {
  constexpr uint32_t GREEN = 0xFF00FF00, RED = 0xFFFF0000, BLUE = 0xFF0000FF;
  struct cover_case {
    const char* what;
    assets_picture picture;
    uint16_t width, height;
    uint32_t top_left, bottom_left, bottom_right;
  };
  const cover_case cases[] = {
      {"same height, sides cut", banded(200, 100, 10), 100, 100, GREEN, RED, BLUE},
      {"ten times smaller", banded(400, 300, 100), 40, 30, GREEN, RED, BLUE},
      {"enlarged, top and bottom cut", banded(4, 2, 0), 40, 10, RED, RED, BLUE},
  };
  for (const cover_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> screen = assets_picture_cover(c.picture, c.width, c.height);
    ASSERT_EQ(screen.size(), uint64_t(c.width) * c.height);
    EXPECT_EQ(screen[0], c.top_left);
    EXPECT_EQ(screen[uint64_t(c.height - 1) * c.width], c.bottom_left);
    EXPECT_EQ(screen.back(), c.bottom_right);
    // Through the TGA writer and the core's decoder, the top row stays on top.
    EXPECT_EQ(tga_pixels(tga_write_rle24(screen, c.width, c.height), c.width, c.height), screen);
  }
  // The cut is the middle: with the sides cut, the red-blue border stays in the middle column.
  std::vector<uint32_t> screen = assets_picture_cover(banded(200, 100, 10), 100, 100);
  EXPECT_EQ(screen[50 * 100 + 49], RED);
  EXPECT_EQ(screen[50 * 100 + 50], BLUE);
}

}  // namespace
