// The statistics overlay: what each line shows and where, the clearing before each refresh, and
// the main loop's decision to redraw it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_kernel.h"
#include "tessera.h"

using namespace tessera;

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;

// Stands a local object in for the overlay, so overlay_refresh paints into memory the test owns
// and can compare whole. googletest builds a new fixture for each test, so the member initialisers
// start the kernel again before SetUp changes its table.
struct OverlayFixture : testing::Test {
  test_kernel& k = test_kernel_start(1024, 768);
  object record{};
  // The fill is neither the cleared value 0 nor white, so a pixel the refresh fails to clear shows
  // up in the comparison. record.base_address points into this vector: refill it in place, because
  // a reallocation would leave the object with a dangling pointer.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(320 * 180, 0xDEADBEEF);

  void SetUp() override {
    record.width = 320;
    record.height = 180;
    record.base_address = pixels.data();
    record.flags = OBJECT_FLAG_EXIST | OBJECT_FLAG_VISIBLE;
    overlay = &record;
    k.table.microtime = 5000;
    k.table.mouse_x = 0;
    k.table.mouse_y = 0;
    k.table.page_available = 123456;
    k.table.task_count = 3;
    object_list_count = 5;
    taskbar_entry_width = 0;
  }
  // The record dies with the fixture, so the global must not keep pointing at it.
  void TearDown() override { overlay = nullptr; }

  // SetUp leaves the flush flag out, so finding it set proves that the refresh marked the object.
  bool flushed() const { return record.flags & OBJECT_FLAG_FLUSH; }
};

// The overlay as it must look: each text white and left-aligned at its (x, y).
struct placed_text {
  uint64_t x;
  uint64_t y;
  std::string text;
};

// Builds the reference with text_draw itself over an all-zero image, so a comparison checks the
// texts, their places and the clearing, not the shape of the glyphs.
std::vector<uint32_t> expected_overlay(const std::vector<placed_text>& texts) {
  std::vector<uint32_t> image(320 * 180, 0);
  for (const placed_text& t : texts) {
    text_draw(FONT_FIXED, reinterpret_cast<const uint8_t*>(t.text.data()), t.text.size(), WHITE,
              image.data() + t.y * 320 + t.x, 320, TEXT_ALIGN_LEFT);
  }
  return image;
}

// The parts that are the same in every test here. A value starts where its label ends, at 8 pixels
// a character: "microtime [u] " has 14 characters, so its value stands at x = 112.
std::vector<placed_text> constant_lines() {
  return {{0, 0, "microtime [u] "}, {0, 16, "mouse [xy] "}, {0, 32, "free [p] "},
          {0, 48, "windows [o] "},  {0, 64, "tasks [e] "},  {0, 80, "element [w] "},
          {0, 96, "clock [w] "},    {80, 96, "56"}};
}

std::vector<placed_text> with(std::vector<placed_text> texts,
                              const std::vector<placed_text>& values) {
  texts.insert(texts.end(), values.begin(), values.end());
  return texts;
}

// A second value follows the first after one blank cell: "5" at x = 96 ends at 104, so "372"
// starts at 112.
TEST_F(OverlayFixture, ShowsEveryLineAtItsPlace) {
  overlay_refresh();
  EXPECT_EQ(pixels, expected_overlay(with(constant_lines(), {{112, 0, "4"},
                                                             {88, 16, "0"},
                                                             {104, 16, "0"},
                                                             {72, 32, "123456"},
                                                             {96, 48, "5"},
                                                             {112, 48, "372"},
                                                             {80, 64, "3"},
                                                             {96, 64, "95"},
                                                             {96, 80, "0"}})));
  EXPECT_TRUE(flushed());
}

// Four digits from x = 88 end at 120, and the blank cell puts the second value at 128 instead of
// 104.
TEST_F(OverlayFixture, PointerAtTheFarCornerPushesTheSecondValueRight) {
  k.table.mouse_x = 1023;
  k.table.mouse_y = 767;
  k.table.microtime = 1023;
  k.table.task_count = 12;
  object_list_count = 100;
  taskbar_entry_width = 256;
  overlay_refresh();
  EXPECT_EQ(pixels, expected_overlay(with(constant_lines(), {{112, 0, "0"},
                                                             {88, 16, "1023"},
                                                             {128, 16, "767"},
                                                             {72, 32, "123456"},
                                                             {96, 48, "100"},
                                                             {128, 48, "372"},
                                                             {80, 64, "12"},
                                                             {104, 64, "95"},
                                                             {96, 80, "256"}})));
}

// The division rounds down: 1023 gives 0, 5000 gives 4, and UINT64_MAX gives 2^54 - 1. Only the
// first 16 rows are compared, as the other lines don't matter here.
TEST_F(OverlayFixture, MicrotimeIsShownInUnitsOf1024) {
  for (auto [time, shown] : {std::pair<uint64_t, std::string>{1023, "0"},
                             {1024, "1"},
                             {5000, "4"},
                             {UINT64_MAX, "18014398509481983"}}) {
    k.table.microtime = time;
    overlay_refresh();
    std::vector<uint32_t> line(pixels.begin(), pixels.begin() + 320 * 16);
    std::vector<uint32_t> expected = expected_overlay({{0, 0, "microtime [u] "}, {112, 0, shown}});
    EXPECT_EQ(line, std::vector<uint32_t>(expected.begin(), expected.begin() + 320 * 16)) << time;
  }
}

// The whole overlay is cleared first: a value that got shorter leaves no trace of its old digit.
TEST_F(OverlayFixture, ShorterValueLeavesNoTrace) {
  object_list_count = 100;
  overlay_refresh();
  object_list_count = 99;
  overlay_refresh();
  std::vector<uint32_t> after = pixels;
  std::fill(pixels.begin(), pixels.end(), 0xDEADBEEF);
  overlay_refresh();
  EXPECT_EQ(after, pixels);
  EXPECT_EQ(pixels, expected_overlay(with(constant_lines(), {{112, 0, "4"},
                                                             {88, 16, "0"},
                                                             {104, 16, "0"},
                                                             {72, 32, "123456"},
                                                             {96, 48, "99"},
                                                             {120, 48, "372"},
                                                             {80, 64, "3"},
                                                             {96, 64, "95"},
                                                             {96, 80, "0"}})));
}

// The widest count has 20 digits: 96 + 160 + 8 puts "372" at x = 264, and it ends at 288, where
// the empty columns begin. Seven lines of 16 rows end at row 112.
TEST_F(OverlayFixture, RowsBelowTheLinesStayEmpty) {
  object_list_count = UINT64_MAX;
  overlay_refresh();
  for (uint64_t i = 320 * 112; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0u) << i;
  for (uint64_t y = 0; y < 112; ++y) {
    for (uint64_t x = 288; x < 320; ++x) EXPECT_EQ(pixels[y * 320 + x], 0u) << x << "," << y;
  }
}

// The main loop's first step: redraw when the pointer moved or microtime passed the deadline.
struct OverlayDecision : OverlayFixture {
  void SetUp() override {
    OverlayFixture::SetUp();
    k.table.microtime = 7000;
    k.table.mouse_x = 10;
    k.table.mouse_y = 20;
    overlay_pointer_x = 10;
    overlay_pointer_y = 20;
    // Comes after microtime is set, because the reset takes the deadline from it: 7000 here.
    overlay_reset();
  }
  bool step() {
    // The flag stays set from an earlier redraw, so it is cleared first and the result speaks for
    // this step alone.
    object_flags_clear(&record, OBJECT_FLAG_FLUSH);
    overlay_step();
    return flushed();
  }
};

TEST_F(OverlayDecision, StillPointerRedrawsOnlyOnceTheDeadlinePassed) {
  EXPECT_EQ(overlay_next_refresh, 7000u);
  EXPECT_FALSE(step());  // equal to the deadline does not count
  k.table.microtime = 7001;
  EXPECT_TRUE(step());
  EXPECT_EQ(overlay_next_refresh, 7001u + 1024);
  // 7001 + 1024 = 8025 is the new deadline, and again only a later time, 8026, passes it.
  k.table.microtime = 8025;
  EXPECT_FALSE(step());
  k.table.microtime = 8026;
  EXPECT_TRUE(step());
  EXPECT_EQ(overlay_next_refresh, 8026u + 1024);
}

// The first step is also past the deadline of 7000, but at 7002 and 7003 the deadline is over a
// thousand units ahead, so the movement alone causes the redraw.
TEST_F(OverlayDecision, MovingPointerRedrawsEveryIterationAndPushesTheDeadline) {
  for (uint16_t i = 1; i <= 3; ++i) {
    k.table.mouse_x = 10 + i;
    k.table.microtime = 7000 + i;
    EXPECT_TRUE(step());
    EXPECT_EQ(overlay_next_refresh, 7000u + i + 1024);
    EXPECT_EQ(overlay_pointer_x, 10 + i);
  }
  // A move in y alone counts too. The step after it finds the pointer where it was remembered and
  // the deadline still ahead, so nothing is drawn.
  k.table.mouse_y = 21;
  EXPECT_TRUE(step());
  EXPECT_EQ(overlay_pointer_y, 21);
  EXPECT_FALSE(step());
}

}  // namespace
