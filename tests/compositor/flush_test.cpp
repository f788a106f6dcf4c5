// framebuffer_flush: a copy only when the screen flag is set, line by line with the
// framebuffer's own stride, counted, and the area copied recorded.
#include <gtest/gtest.h>

#include "core/stores.h"

namespace {

constexpr uint32_t UNTOUCHED = 0x5A5A5A5A;

void double_buffer_fill(uint16_t width, uint16_t height) {
  for (uint32_t i = 0; i < uint32_t(width) * height; i++) double_buffer[i] = 0xFF000000 | i;
}

TEST(Flush, OnlyWhenTheScreenFlagIsSet) {
  test_kernel& k = stores_start(40, 30);
  double_buffer_fill(40, 30);
  k.framebuffer.assign(k.framebuffer.size(), UNTOUCHED);
  EXPECT_EQ(framebuffer_flush_count, 0u);
  screen_flags = 0x8000;
  framebuffer_flush();
  for (uint32_t p : k.framebuffer) ASSERT_EQ(p, UNTOUCHED);
  EXPECT_EQ(screen_flags, 0x8000);
  EXPECT_EQ(framebuffer_flush_count, 0u);

  screen_flags = 0x8001;
  framebuffer_flush();
  for (uint32_t i = 0; i < 40 * 30; i++) ASSERT_EQ(k.framebuffer[i], 0xFF000000 | i) << i;
  EXPECT_EQ(screen_flags, 0x8000);
  EXPECT_EQ(framebuffer_flush_count, 1u);
}

TEST(Flush, PaddedLinesKeepTheirStride) {
  test_kernel& k = stores_start(40, 30);
  double_buffer_fill(40, 30);
  constexpr uint32_t STRIDE_PIXELS = 43;  // 12 bytes of padding per line
  std::vector<uint32_t> padded(STRIDE_PIXELS * 30, UNTOUCHED);
  k.table.framebuffer_base_address = reinterpret_cast<uint64_t>(padded.data());
  k.table.framebuffer_scanline_byte = STRIDE_PIXELS * 4;
  screen_flags = SCREEN_FLAG_DIRTY;
  framebuffer_flush();
  for (uint32_t y = 0; y < 30; y++)
    for (uint32_t x = 0; x < STRIDE_PIXELS; x++)
      ASSERT_EQ(padded[y * STRIDE_PIXELS + x], x < 40 ? 0xFF000000 | (y * 40 + x) : UNTOUCHED)
          << x << ", " << y;
}

TEST(Flush, ShortLinesAreTakenAsTheScreenWidth) {
  test_kernel& k = stores_start(40, 30);
  double_buffer_fill(40, 30);
  k.table.framebuffer_scanline_byte = 40;  // less than one line of pixels
  screen_flags = SCREEN_FLAG_DIRTY;
  framebuffer_flush();
  for (uint32_t i = 0; i < 40 * 30; i++) ASSERT_EQ(k.framebuffer[i], 0xFF000000 | i) << i;
}

TEST(Flush, EmptyScreenClearsTheFlag) {
  stores_start(0, 0);
  screen_flags = SCREEN_FLAG_DIRTY;
  framebuffer_flush();
  EXPECT_EQ(screen_flags, 0);
}

void expect_flushed(const flushed_area& want) {
  EXPECT_EQ(framebuffer_flushed.left, want.left);
  EXPECT_EQ(framebuffer_flushed.top, want.top);
  EXPECT_EQ(framebuffer_flushed.right, want.right);
  EXPECT_EQ(framebuffer_flushed.bottom, want.bottom);
}

// Every row and column copied since the area was cleared, over several flushes.
TEST(Flush, TheFlushedAreaHoldsWhatWasCopiedUntilCleared) {
  stores_start(40, 30);
  expect_flushed({0, 0, 0, 0});
  screen_flags = SCREEN_FLAG_DIRTY;
  framebuffer_flush();  // the first flush copies every row
  expect_flushed({0, 0, 40, 30});

  framebuffer_flushed = {};
  painted_rows[7] = {1, 4};
  painted_rows[5] = {3, 9};
  screen_flags = SCREEN_FLAG_DIRTY;
  framebuffer_flush();
  expect_flushed({1, 5, 9, 8});
  painted_rows[20] = {30, 35};
  screen_flags = SCREEN_FLAG_DIRTY;
  framebuffer_flush();
  expect_flushed({1, 5, 35, 21});

  framebuffer_flushed = {};
  screen_flags = SCREEN_FLAG_DIRTY;
  framebuffer_flush();  // nothing painted
  expect_flushed({0, 0, 0, 0});
}

}  // namespace
