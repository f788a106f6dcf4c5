// The three PNG files of a failed picture comparison, written with libpng.
#include "support/picture_files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// Straight-alpha 0xAARRGGBB rows as RGBA bytes.
bool png_write(const std::string& path, const uint32_t* pixels, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  // On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, so libpng can read
  // the pixels in place.
  image.format = PNG_FORMAT_BGRA;
  // Row stride 0 means tightly packed rows, so `pixels` must hold exactly width words per row.
  bool written = png_image_write_to_stdio(&image, file, 0, pixels, 0, nullptr) != 0;
  // The close comes first so that the file is closed even after a failed write; it also flushes,
  // so a failure there counts as not written.
  return std::fclose(file) == 0 && written;
}

uint32_t difference_pixel(uint32_t actual, uint32_t expected) {
  if (actual != expected) return 0xFFFF0000;
  // Dividing the sum of three channels by 12 gives a quarter of their average: white becomes 765 /
  // 12 = 63, dark enough for the red to stand out.
  uint32_t grey = (((expected >> 16) & 0xFF) + ((expected >> 8) & 0xFF) + (expected & 0xFF)) / 12;
  return 0xFF000000 | grey << 16 | grey << 8 | grey;
}

}  // namespace

std::string picture_files_write(const uint32_t* actual, const uint32_t* expected, int width,
                                int height) {
  // Null when no test is running; the files are then named "picture".
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(TESSERA_TEST_OUTPUT_DIR) + "/" +
                     (test ? std::string(test->test_suite_name()) + "." + test->name() : "picture");
  std::vector<uint32_t> difference(size_t(width) * height);
  for (size_t i = 0; i < difference.size(); i++)
    difference[i] = difference_pixel(actual[i], expected[i]);
  // Stops at the first failure, so files written before it stay behind.
  bool written = png_write(name + ".expected.png", expected, width, height) &&
                 png_write(name + ".actual.png", actual, width, height) &&
                 png_write(name + ".difference.png", difference.data(), width, height);
  return written ? " Pictures: " + name + ".{expected,actual,difference}.png"
                 : " (the pictures could not be written to " + name + ".*.png)";
}
