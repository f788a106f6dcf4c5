// zone_compose: the thresholds around the blend (alpha 255 copied, 0 skipped, the rest
// blended), the strides of source and destination, the screen flag, and objects or buffers
// that are missing. Screen 800 x 600 throughout.
#include <gtest/gtest.h>

#include "core/stores.h"

namespace {

constexpr uint32_t DESKTOP = 0xFF204060;

uint32_t screen_pixel(int x, int y) {
  return double_buffer[uint64_t(y) * 800 + x];
}

struct ComposeTest : ::testing::Test {
  object* desktop = nullptr;
  void SetUp() override {
    stores_start(800, 600);
    desktop = object_with_pixels(0, 0, 800, 600, OBJECT_FLAG_VISIBLE, DESKTOP);
  }
  // What one iteration does with the zones: split, then paint.
  void paint(int16_t x, int16_t y, uint16_t width, uint16_t height) {
    zone_insert(x, y, width, height, nullptr);
    zone_fill();
    zone_compose();
  }
};

TEST_F(ComposeTest, ThresholdsAroundTheBlend) {
  const uint32_t sources[] = {0x00FFFFFF, 0xFF102030, 0x80FFFFFF, 0x01FF0000, 0xFE00FF00};
  const uint32_t expected[] = {DESKTOP, 0xFF102030, color_blend(DESKTOP, 0x80FFFFFF),
                               color_blend(DESKTOP, 0x01FF0000), color_blend(DESKTOP, 0xFE00FF00)};
  object* window = object_with_pixels(100, 50, 5, 1, OBJECT_FLAG_VISIBLE);
  for (int i = 0; i < 5; i++) window->base_address[i] = sources[i];
  paint(0, 0, 800, 600);
  for (int i = 0; i < 5; i++) EXPECT_EQ(screen_pixel(100 + i, 50), expected[i]) << i;
  EXPECT_EQ(screen_pixel(99, 50), DESKTOP);
  EXPECT_EQ(screen_pixel(105, 50), DESKTOP);
  EXPECT_EQ(zone_count, 0u);
  EXPECT_TRUE(screen_flags & SCREEN_FLAG_DIRTY);
}

// Pixels are read with the object's width as stride and written with the screen's.
TEST_F(ComposeTest, SourceAndDestinationStrides) {
  object* window = object_with_pixels(-3, 10, 7, 5, OBJECT_FLAG_VISIBLE);
  for (uint32_t row = 0; row < 5; row++)
    for (uint32_t column = 0; column < 7; column++)
      window->base_address[row * 7 + column] = 0xFF000000 | row << 8 | column;
  paint(0, 11, 2, 3);
  for (int y = 11; y < 14; y++)
    for (int x = 0; x < 2; x++)
      EXPECT_EQ(screen_pixel(x, y), 0xFF000000u | uint32_t(y - 10) << 8 | uint32_t(x + 3))
          << x << ", " << y;
  EXPECT_EQ(screen_pixel(2, 11), 0u);  // outside the zone: never painted
}

// Pieces are cleared field by field; a dirty zone is left as it was (only the count drops).
TEST_F(ComposeTest, ZonesAreClearedAndTheListEmptied) {
  paint(10, 10, 5, 5);
  EXPECT_EQ(zone_count, 0u);
  const zone& dirty = zone_list[0];
  EXPECT_EQ(dirty.x, 10);
  EXPECT_EQ(dirty.width, 5);
  const zone& piece = zone_list[1];
  EXPECT_EQ(piece.x, 0);
  EXPECT_EQ(piece.y, 0);
  EXPECT_EQ(piece.width, 0);
  EXPECT_EQ(piece.height, 0);
  EXPECT_EQ(piece.object, nullptr);
}

TEST_F(ComposeTest, ScreenFlagOnlyWhenAPieceWasComposed) {
  struct flag_case {
    const char* name;
    bool object_piece;  // a zone that carries an object
    uint16_t width;
    bool dirty_after;
  };
  const flag_case cases[] = {
      {"no zone at all", false, 0, false},
      {"dirty zone no visible object covers", false, 10, false},
      {"piece of width 0", true, 0, true},
      {"piece", true, 10, true},
  };
  for (const flag_case& c : cases) {
    SCOPED_TRACE(c.name);
    stores_start(800, 600);
    object* hidden = object_with_pixels(0, 0, 100, 100, 0, 0xFFFFFFFF);
    screen_flags = 0x8000;
    if (c.object_piece) zone_insert(5, 0, c.width, 10, hidden);  // painted though hidden
    if (!c.object_piece && c.width) zone_insert(5, 0, c.width, 10, nullptr);
    zone_fill();
    zone_compose();
    EXPECT_EQ(screen_flags, c.dirty_after ? 0x8001 : 0x8000);
    EXPECT_EQ(zone_count, 0u);
    EXPECT_EQ(screen_pixel(5, 0), c.object_piece && c.width ? 0xFFFFFFFF : 0u);
  }
}

TEST_F(ComposeTest, ObjectWithoutPixelsPaintsNothing) {
  object_create(0, 0, 50, 50, OBJECT_FLAG_VISIBLE);  // its allocation failed: no buffer
  paint(0, 0, 100, 100);
  EXPECT_EQ(screen_pixel(10, 10), DESKTOP);
  EXPECT_TRUE(screen_flags & SCREEN_FLAG_DIRTY);
}

TEST_F(ComposeTest, PieceLargerThanItsObjectIsCutToIt) {
  object* small = object_with_pixels(50, 50, 2, 2, OBJECT_FLAG_VISIBLE, 0xFFABCDEF);
  zone_insert(0, 0, 800, 600, small);
  zone_compose();
  EXPECT_EQ(screen_pixel(51, 51), 0xFFABCDEFu);
  EXPECT_EQ(screen_pixel(52, 51), 0u);
  EXPECT_EQ(screen_pixel(49, 50), 0u);
}

TEST_F(ComposeTest, WithoutDoubleBufferNothingIsPainted) {
  compose_reset(nullptr);
  paint(0, 0, 800, 600);
  EXPECT_EQ(zone_count, 0u);
  framebuffer_flush();
  EXPECT_EQ(screen_flags, 0);
}

}  // namespace
