// tessera-assets on the command line: a PNG of your own becomes a wallpaper.tga of the screen
// size that the core's decoder shows the right way up; bad arguments and pictures are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "draw/tga.h"
#include "script/png.h"
#include "tests/support/file_bytes.h"

using namespace tessera;

namespace {

constexpr uint32_t TOP = 0xFF00FF00;     // the picture's top quarter
constexpr uint32_t BOTTOM = 0xFFFF0000;  // the rest

int run(const std::string& arguments) {
  std::string command = std::string(TESSERA_ASSETS_BINARY) + " " + arguments + " 2>/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AssetsTool, PictureBecomesAnUprightWallpaperOfTheScreenSize) {
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("tessera_assets_tool_" + std::to_string(getpid()));
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  std::vector<uint32_t> picture(320 * 120);
  for (uint32_t i = 0; i < picture.size(); i++) picture[i] = i / 320 < 30 ? TOP : BOTTOM;
  std::string png = (directory / "mine.png").string();
  ASSERT_TRUE(png_write(png.c_str(), picture.data(), 320, 120, false));

  ASSERT_EQ(run((directory / "out").string() + " 64x48 --wallpaper " + png), 0);
  std::vector<uint8_t> tga = file_bytes(directory / "out" / "wallpaper.tga");
  ASSERT_GE(tga.size(), 18u);
  EXPECT_EQ(tga[12] | tga[13] << 8, 64);
  EXPECT_EQ(tga[14] | tga[15] << 8, 48);
  std::vector<uint32_t> screen(64 * 48);
  ASSERT_EQ(tga_decode(tga.data(), screen.data(), tga.size()), 1u);
  EXPECT_EQ(screen[0], TOP);  // 120 rows to 48: the top quarter is 12 rows
  EXPECT_EQ(screen[10 * 64 + 63], TOP);
  EXPECT_EQ(screen[13 * 64], BOTTOM);
  EXPECT_EQ(screen[47 * 64 + 63], BOTTOM);
  EXPECT_TRUE(std::filesystem::exists(directory / "out" / "cursor.tga"));

  EXPECT_EQ(run((directory / "bad").string() + " --wallpaper " + (directory / "none.png").string()),
            1);
  EXPECT_EQ(run((directory / "bad").string() + " 64x48 --wallpaper"), 2);
  EXPECT_EQ(run((directory / "bad").string() + " 0x48"), 2);
  std::filesystem::remove_all(directory);
}

// An option is never taken for the folder to write into: --help prints the usage and writes
// nothing, an unknown option is an error.
TEST(AssetsTool, OptionsAreNeverFolders) {
  EXPECT_EQ(run("--help >/dev/null"), 0);
  EXPECT_FALSE(std::filesystem::exists("--help"));
  EXPECT_EQ(run("--size 64x48"), 2);
  EXPECT_FALSE(std::filesystem::exists("--size"));
}

}  // namespace
