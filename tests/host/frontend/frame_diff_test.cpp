#include "host/frontend/frame_diff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 70 x 40: the last tile column is 6 wide and the last band 8 high.
constexpr uint32_t WIDTH = 70;
constexpr uint32_t HEIGHT = 40;
constexpr frame_rect WHOLE{0, 0, WIDTH, HEIGHT};

struct FrameDiff : ::testing::Test {
  frame_copy copy;
  std::vector<uint32_t> frame = std::vector<uint32_t>(WIDTH * HEIGHT, 0xFF102030);
  std::vector<frame_rect> changed;

  void SetUp() override {
    frame_copy_init(&copy, WIDTH, HEIGHT);
    frame_copy_update(&copy, frame.data(), WHOLE, &changed);
    changed.clear();
  }
  void set(uint32_t x, uint32_t y, uint32_t value) { frame[y * WIDTH + x] = value; }
  std::vector<frame_rect> update(const frame_rect& look = WHOLE) {
    changed.clear();
    frame_copy_update(&copy, frame.data(), look, &changed);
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
  frame_copy_update(&copy, black.data(), frame_rect{5, 5, 1, 1}, &changed);  // whole all the same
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

// Only tiles that meet the area looked at are compared: a change elsewhere stays unseen (and
// out of the copy) until an area takes it in.
TEST_F(FrameDiff, OnlyTheTilesMeetingTheAreaLookedAtAreCompared) {
  set(1, 1, 0xFFFFFFFF);
  set(66, 35, 0xFFFFFFFF);
  const struct {
    frame_rect look;
    std::vector<frame_rect> want;
  } cases[] = {
      {{0, 0, 0, 0}, {}},                      // nothing flushed
      {{40, 0, 30, 30}, {}},                   // neither tile
      {{64, 39, 100, 100}, {{64, 32, 6, 8}}},  // reaching past the frame
      {{64, 39, 100, 100}, {}},                // the copy took it
      {{31, 31, 2, 2}, {{0, 0, 32, 32}}},      // one pixel of the first tile
  };
  for (const auto& c : cases) expect_rects(update(c.look), c.want);
  EXPECT_EQ(copy.pixels[1 * WIDTH + 1], 0xFFFFFFFFu);
}

}  // namespace
