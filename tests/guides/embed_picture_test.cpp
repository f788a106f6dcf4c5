// The picture the embedding example writes: its wallpaper the right way up, and the client's
// window centred on the 640 x 480 screen with its frame, header band, interior and the square the
// client painted.
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "draw/blend.h"

using namespace tessera;

namespace {

constexpr uint32_t SCREEN_WIDTH = 640;
constexpr uint32_t SCREEN_HEIGHT = 480;
constexpr uint32_t WINDOW_X = (SCREEN_WIDTH - 242) / 2;  // a content of 240 x 120, framed
constexpr uint32_t WINDOW_Y = (SCREEN_HEIGHT - 122) / 2;

// The example's wallpaper: blue and green grow from the top row down.
uint32_t wallpaper(uint32_t y) {
  uint32_t shade = 64 + y * 128 / SCREEN_HEIGHT;
  return 0xFF200000 | (shade / 2) << 8 | shade;
}

std::vector<uint32_t> picture_read() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> pixels;
  if (!png_image_begin_read_from_file(&image, EMBED_PICTURE)) return pixels;
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in a little-endian word
  pixels.resize(PNG_IMAGE_SIZE(image) / 4);
  if (image.width != SCREEN_WIDTH || image.height != SCREEN_HEIGHT ||
      !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    pixels.clear();
  return pixels;
}

TEST(EmbedPicture, ShowsTheWallpaperAndTheClientWindow) {
  std::vector<uint32_t> screen = picture_read();
  ASSERT_EQ(screen.size(), SCREEN_WIDTH * SCREEN_HEIGHT) << "no 640 x 480 picture";
  auto at = [&](uint32_t x, uint32_t y) { return screen[y * SCREEN_WIDTH + x]; };
  auto in_window = [&](uint32_t x, uint32_t y) { return at(WINDOW_X + x, WINDOW_Y + y); };
  struct expected_pixel {
    const char* what;
    uint32_t actual;
    uint32_t expected;
  };
  const expected_pixel cases[] = {
      {"wallpaper above the window", at(600, 100), wallpaper(100)},
      {"wallpaper below the window", at(600, 400), wallpaper(400)},
      {"frame, left column", in_window(0, 60),
       0xFF000000 | color_blend(wallpaper(WINDOW_Y + 60), 0x40000000)},  // the picture is opaque
      {"header band", in_window(150, 3), 0xFF282828},
      {"interior", in_window(200, 100), 0xFF202020},
      {"square, top left", in_window(20, 60), 0xFF3070C0},
      {"square, bottom right", in_window(89, 109), 0xFF3070C0},
      {"beside the square", in_window(90, 109), 0xFF202020},
  };
  for (const expected_pixel& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.actual, c.expected);
  }
}

}  // namespace
