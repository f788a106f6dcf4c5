// The preview tool end to end: tessera --preview draws the 150 x 80 example window into a PNG
// whose pixels, alpha included, are the window's own, pixel for pixel.
#include <png.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "example_150.h"

namespace {

std::vector<uint32_t> png_pixels(const std::string& path, uint32_t* width, uint32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  std::vector<uint32_t> pixels(uint64_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *width = image.width;
  *height = image.height;
  return pixels;
}

int run(const std::string& arguments) {
  return std::system((std::string(TESSERA_BINARY) + " " + arguments + " 2>/dev/null").c_str());
}

TEST(Preview, ExampleWindowPixelForPixel) {
  std::string png = testing::TempDir() + "preview_150.png";
  ASSERT_EQ(run("--preview data/window_150.json --size 148x78 --screenshot " + png), 0);
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels = png_pixels(png, &width, &height);
  ASSERT_EQ(width, 150u);
  ASSERT_EQ(height, 80u);
  EXPECT_TRUE(same_pixels(pixels.data(), example_150_picture()));
}

TEST(Preview, MissingFileIsAnError) {
  std::string png = testing::TempDir() + "preview_missing.png";
  EXPECT_EQ(WEXITSTATUS(run("--preview data/no_such_file.json --screenshot " + png)), 2);
}

}  // namespace
