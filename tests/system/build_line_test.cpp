// The build line at the desktop's top right: glyph rows 1 to 15 of the right-aligned line on
// screen rows 0 to 14, nothing written outside the workbench's buffer on any screen width.
#include <gtest/gtest.h>

#include <string>

#include "draw/text_reference.h"
#include "system/build_line.h"
#include "tessera.h"

using namespace tessera;

namespace {

constexpr uint32_t DESKTOP = 0xFF102030;
constexpr uint32_t CANARY = 0x12345678;
const std::string LINE = "build: v0.2051 x86_64, compiled Dec  8 2022 10:45:44";

// A workbench of width x height whose buffer has a canary row before and after it.
struct guarded_workbench {
  object record{};
  std::vector<uint32_t> memory;

  guarded_workbench(uint16_t width, uint16_t height)
      : memory(uint64_t(width) * (height + 2) + 2, CANARY) {
    std::fill(memory.begin() + width + 1, memory.end() - width - 1, DESKTOP);
    record.width = width;
    record.height = height;
    record.base_address = memory.data() + width + 1;
    workbench = &record;
    screen_width = width;
    screen_height = height;
  }
  ~guarded_workbench() { workbench = nullptr; }

  void expect_canaries_intact() const {
    uint64_t before = record.base_address - memory.data();
    uint64_t after = before + uint64_t(record.width) * record.height;
    for (uint64_t i = 0; i < before; ++i) EXPECT_EQ(memory[i], CANARY) << "before " << i;
    for (uint64_t i = after; i < memory.size(); ++i) EXPECT_EQ(memory[i], CANARY) << "after";
  }
  std::vector<uint32_t> pixels() const {
    return {record.base_address, record.base_address + uint64_t(record.width) * record.height};
  }
};

// What the screen must show: the last `length` characters of the line drawn with their cells
// starting one row above the screen, right-aligned at its right edge.
std::vector<uint32_t> expected_screen(uint16_t width, uint16_t height, uint64_t length) {
  canvas taller = canvas_make(width, height + 1, DESKTOP);
  reference_draw(taller, FONT_FIXED, LINE.substr(LINE.size() - length), BUILD_LINE_COLOR,
                 width - 8 * length, 0);
  return {taller.pixels.begin() + width, taller.pixels.end()};
}

TEST(BuildLine, CoversTheTopRightOfAWideScreen) {
  guarded_workbench desktop(1024, 40);
  build_line_draw();
  desktop.expect_canaries_intact();
  std::vector<uint32_t> pixels = desktop.pixels();
  EXPECT_EQ(pixels, expected_screen(1024, 40, 52));
  bool grey = false;
  for (uint64_t y = 0; y < 40; ++y) {
    for (uint64_t x = 0; x < 1024; ++x) {
      if (pixels[y * 1024 + x] == DESKTOP) continue;
      EXPECT_TRUE(x >= 608 && y <= 14) << x << "," << y;
      grey = true;
    }
  }
  EXPECT_TRUE(grey);
}

struct narrow_case {
  uint16_t width;
  uint64_t characters;  // that fit whole, from the line's end
};

class BuildLineNarrow : public testing::TestWithParam<narrow_case> {};

TEST_P(BuildLineNarrow, KeepsTheLinesEndAndWritesNothingOutside) {
  const narrow_case& c = GetParam();
  guarded_workbench desktop(c.width, 20);
  build_line_draw();
  desktop.expect_canaries_intact();
  EXPECT_EQ(desktop.pixels(), expected_screen(c.width, 20, c.characters));
}

INSTANTIATE_TEST_SUITE_P(Widths, BuildLineNarrow,
                         testing::Values(narrow_case{416, 52}, narrow_case{415, 51},
                                         narrow_case{100, 12}, narrow_case{8, 1}, narrow_case{7, 0},
                                         narrow_case{1, 0}));

TEST(BuildLine, ScreenTooShortForItsRowsShowsNothing) {
  for (uint16_t height : {1, 14}) {
    guarded_workbench desktop(1024, height);
    build_line_draw();
    desktop.expect_canaries_intact();
    EXPECT_EQ(desktop.pixels(), std::vector<uint32_t>(1024u * height, DESKTOP));
  }
  guarded_workbench exact(1024, 15);
  build_line_draw();
  exact.expect_canaries_intact();
  EXPECT_EQ(exact.pixels(), expected_screen(1024, 15, 52));
}

}  // namespace
