// PNG writing: colours and alpha come back as written, opaque files ignore alpha, and a failed
// write says so on one line.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "script/png.h"

namespace {

struct read_back {
  uint32_t format;
  std::vector<uint32_t> pixels;
};

read_back read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  read_back result{image.format, {}};
  image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
  result.pixels.resize(uint64_t(image.width) * image.height);
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr));
  return result;
}

std::string temporary(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("tessera-png-" + std::to_string(getpid()) + "-" + name))
      .string();
}

const std::vector<uint32_t> PIXELS = {0xFF102030, 0x80405060, 0x00708090,
                                      0xFFFFFFFF, 0x01000000, 0xC0A0B0C0};

TEST(Png, AlphaIsKeptWhenAsked) {
  std::string path = temporary("alpha.png");
  ASSERT_TRUE(png_write(path.c_str(), PIXELS.data(), 3, 2, true));
  read_back image = read_png(path);
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA);
  EXPECT_EQ(image.pixels, PIXELS);
  std::filesystem::remove(path);
}

TEST(Png, OpaqueFilesIgnoreAlpha) {
  std::string path = temporary("opaque.png");
  ASSERT_TRUE(png_write(path.c_str(), PIXELS.data(), 3, 2, false));
  read_back image = read_png(path);
  EXPECT_FALSE(image.format & PNG_FORMAT_FLAG_ALPHA);
  for (size_t i = 0; i < PIXELS.size(); i++) {
    EXPECT_EQ(image.pixels[i], PIXELS[i] | 0xFF000000u) << i;
  }
  std::filesystem::remove(path);
}

TEST(Png, AFailedWriteSaysSoOnOneLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(png_write("/nonexistent/x.png", PIXELS.data(), 3, 2, false));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tessera: cannot write /nonexistent/x.png: No such file or directory\n");
}

// Only a regular file, emptied first, or a new one is written. A named pipe without a reader
// (whose open would wait for one), a device and a folder are refused at once and left as they
// were.
TEST(Png, OnlyARegularOrNewFileIsWritten) {
  std::string pipe = temporary("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string folder = temporary("folder");
  std::filesystem::create_directories(folder);
  for (const std::string& path : {pipe, std::string("/dev/null"), folder}) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(png_write(path.c_str(), PIXELS.data(), 3, 2, false));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tessera: cannot write " + path + ": not a regular file\n");
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  std::filesystem::remove(pipe);
  std::filesystem::remove(folder);

  std::string longer = temporary("longer.png");
  std::ofstream(longer) << std::string(100000, 'x');
  ASSERT_TRUE(png_write(longer.c_str(), PIXELS.data(), 3, 2, true));
  EXPECT_EQ(read_png(longer).pixels, PIXELS) << "the old bytes are gone";
  EXPECT_LT(std::filesystem::file_size(longer), 1000u);
  std::filesystem::remove(longer);
}

}  // namespace
