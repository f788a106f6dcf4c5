#include "host/frontend/frame_diff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 70 x 40: the last tile column is 6 wide and the last band 8 high.
constexpr uint32_t WIDTH = 70;
constexpr uint32_t HEIGHT = 40;

struct FrameDiff : ::testing::Test {
  frame_copy copy;
  std::vector<uint32_t> frame = std::vector<uint32_t>(WIDTH * HEIGHT, 0xFF102030);
  std::vector<frame_rect> changed;

  void SetUp() override {
    frame_copy_init(&copy, WIDTH, HEIGHT);
    frame_copy_update(&copy, frame.data(), &changed);
    changed.clear();
  }
  void set(uint32_t x, uint32_t y, uint32_t value) { frame[y * WIDTH + x] = value; }
  std::vector<frame_rect> update() {
    changed.clear();
    frame_copy_update(&copy, frame.data(), &changed);
    return changed;
  }
};

void expect_rects(const std::vector<frame_rect>& got, const std::vector<frame_rect>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].y, want[i].y) << i;
    EXPECT_EQ(got[i].width, want[i].width) << i;
    EXPECT_EQ(got[i].height, want[i].height) << i;
  }
}

TEST(FrameDiffStart, FirstCompareReportsTheWholeScreenEvenWhenItIsBlack) {
  frame_copy copy;
  frame_copy_init(&copy, WIDTH, HEIGHT);
  std::vector<uint32_t> black(WIDTH * HEIGHT, 0);
  std::vector<frame_rect> changed;
  frame_copy_update(&copy, black.data(), &changed);
  expect_rects(changed, {{0, 0, 70, 32}, {0, 32, 70, 8}});
}

TEST_F(FrameDiff, NothingChangedReportsNothing) {
  EXPECT_TRUE(update().empty());
}

TEST_F(FrameDiff, OnePixelReportsItsTileAndTheCopyTakesIt) {
  set(40, 35, 0xFFFFFFFF);
  expect_rects(update(), {{32, 32, 32, 8}});
  EXPECT_EQ(copy.pixels[35 * WIDTH + 40], 0xFFFFFFFFu);
  EXPECT_TRUE(update().empty());
}

TEST_F(FrameDiff, NeighbouringTilesOfABandJoinAndBandsStaySeparate) {
  set(0, 0, 1);
  set(33, 31, 1);  // the tile beside the first: one run
  set(69, 39, 1);  // the narrow corner tile of the last band
  set(5, 39, 1);   // same band, not touching it
  expect_rects(update(), {{0, 0, 64, 32}, {0, 32, 32, 8}, {64, 32, 6, 8}});
}

TEST_F(FrameDiff, TilesWithAGapBetweenThemStayApart) {
  set(1, 1, 1);
  set(65, 1, 1);
  expect_rects(update(), {{0, 0, 32, 32}, {64, 0, 6, 32}});
}

}  // namespace
