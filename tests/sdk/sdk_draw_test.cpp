// The SDK's drawing: fills and texts clipped to the window in content coordinates, measured as
// the system measures, and a label's new text drawn exactly as the system draws a label.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/window_scene.h"
#include "sdk/tessera_client.h"

namespace {

constexpr uint32_t BACKGROUND = 0xFF102030;
constexpr uint32_t COLOR = 0xFFE0C040;

// A window of its own pixels, full size width x height (frame included).
struct test_window {
  std::vector<uint32_t> pixels;
  client_window window;
  test_window(uint16_t width, uint16_t height)
      : pixels(uint64_t(width) * height, BACKGROUND), window{pixels.data(), width, height, 1} {}
};

TEST(SdkDraw, FillIsClippedToTheWindowFrameIncluded) {
  struct fill_case {
    int32_t x, y, width, height;
    int32_t left, top, right, bottom;  // window pixels expected filled, ends included
  };
  const fill_case cases[] = {
      {0, 0, 3, 2, 1, 1, 3, 2},        // content (0, 0) is window pixel (1, 1)
      {-5, -5, 8, 7, 0, 0, 3, 2},      // over the top left corner
      {-1, 4, 100, 100, 0, 5, 11, 9},  // from the frame to past the bottom right
      {20, 2, 4, 4, 1, 1, 0, 0},       // right of the window: nothing
      {2, 2, 0, 5, 1, 1, 0, 0},        // no width: nothing
  };
  for (const fill_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    test_window w(12, 10);
    client_fill(&w.window, c.x, c.y, c.width, c.height, COLOR);
    for (int32_t y = 0; y < 10; y++)
      for (int32_t x = 0; x < 12; x++) {
        bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        ASSERT_EQ(w.pixels[y * 12 + x], inside ? COLOR : BACKGROUND) << x << "," << y;
      }
  }
}

// A text drawn into a small window shows exactly the part of the same text drawn unclipped into
// a large picture that the window covers.
TEST(SdkDraw, TextIsCutAtTheWindowEdgesAsIfDrawnWhole) {
  constexpr uint16_t BIG_WIDTH = 300, BIG_HEIGHT = 60, TEXT_X = 100, TEXT_Y = 20;
  const std::string text = "Tessera: clipped text!";
  struct text_case {
    const char* what;
    int32_t window_x, window_y;  // the window's place in the large picture
    uint16_t width, height;
  };
  const text_case cases[] = {
      {"inside", 90, 10, 200, 40},           {"cut on the left", 130, 10, 150, 40},
      {"cut on the right", 90, 10, 60, 40},  {"cut at the top", 90, 28, 200, 30},
      {"cut at the bottom", 90, 0, 200, 30}, {"cut on every side", 110, 25, 50, 6},
      {"beside the text", 0, 0, 80, 40},
  };
  for (uint8_t font : {CLIENT_FONT_FIXED, CLIENT_FONT_DEFAULT}) {
    std::vector<uint32_t> big(uint64_t(BIG_WIDTH) * BIG_HEIGHT, BACKGROUND);
    uint64_t width =
        text_draw(font, reinterpret_cast<const uint8_t*>(text.data()), text.size(), COLOR,
                  big.data() + TEXT_Y * BIG_WIDTH + TEXT_X, BIG_WIDTH, TEXT_ALIGN_LEFT);
    for (const text_case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", font " << int(font));
      test_window w(c.width, c.height);
      uint64_t drawn = client_text_draw(&w.window, TEXT_X - c.window_x - 1, TEXT_Y - c.window_y - 1,
                                        font, text.data(), text.size(), COLOR);
      EXPECT_EQ(drawn, width);
      EXPECT_EQ(client_text_width(font, text.data(), text.size()), width);
      for (int32_t y = 0; y < c.height; y++)
        for (int32_t x = 0; x < c.width; x++)
          ASSERT_EQ(w.pixels[y * c.width + x], big[(c.window_y + y) * BIG_WIDTH + c.window_x + x])
              << x << "," << y;
    }
  }
}

TEST(SdkDraw, ProportionalTextWithoutGlyphDrawsNothing) {
  test_window w(100, 30);
  EXPECT_EQ(client_text_draw(&w.window, 0, 0, CLIENT_FONT_DEFAULT, "a\tb", 3, COLOR), 0u);
  for (uint32_t p : w.pixels) ASSERT_EQ(p, BACKGROUND);
  EXPECT_EQ(client_text_width(CLIENT_FONT_FIXED, "a\tb", 3), 24u);
}

// The same window made twice: once with the label's final text, once with another text that
// client_label_set then replaces. Every pixel must agree.
TEST(SdkDraw, LabelSetDrawsWhatTheSystemDrawsForThatText) {
  struct label_case {
    const char* label;  // the label's geometry keys, as in the interface text
    int16_t x, y;
    uint16_t width, height;
    const char* text;
  };
  const label_case cases[] = {
      {"\"x\":10,\"y\":30,\"width\":120,\"height\":20", 10, 30, 120, 20, "Saved"},
      {"\"x\":-10,\"y\":-6,\"width\":80,\"height\":24", -10, -6, 80, 24, "anchored"},
      {"\"x\":4,\"y\":50,\"width\":40,\"height\":10", 4, 50, 40, 10, "shortened text"},
      {"\"x\":30,\"y\":70,\"width\":60", 30, 70, 60, 0, "no height"},
  };
  for (const label_case& c : cases) {
    SCOPED_TRACE(c.label);
    scene_start(640, 480);
    auto text_with = [&](const char* value) {
      return std::string("{\"header\":\"Notes\",\"label\":{") + c.label + ",\"value\":\"" + value +
             "\"}}";
    };
    object* expected = window_open(7, 200, 100, text_with(c.text).c_str());
    object* changed = window_open(7, 200, 100, text_with("A much longer first text").c_str());
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(changed, nullptr);
    client_window window{changed->base_address, changed->width, changed->height, changed->id};
    client_label_set(&window, c.x, c.y, c.width, c.height, c.text, std::strlen(c.text));
    EXPECT_EQ(std::memcmp(expected->base_address, changed->base_address, expected->size_byte), 0);
    system_end();
  }
}

}  // namespace
