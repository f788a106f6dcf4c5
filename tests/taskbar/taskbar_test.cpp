// The taskbar: the clock against a reference drawn with the same text functions, the entry row's
// widths, positions, colours, order and names, and screens too narrow for an entry row.
#include <gtest/gtest.h>

#include "service/window_scene.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t GREY = 0xFF5D5D5D;
constexpr uint32_t ACTIVE = 0xFF383838;
constexpr uint32_t SHOWN = 0xFF303030;
constexpr uint32_t HIDDEN = 0xFF282828;
constexpr char HEADER_HELLO[] = "{\"header\":\"Hello\"}";

struct TaskbarTest : ::testing::Test {
  test_kernel* k = nullptr;
  void start(uint16_t width, uint16_t height = 768) { k = &scene_start(width, height); }
  void SetUp() override { start(1024); }
  uint32_t pixel(int x, int y) const { return pixel_at(taskbar, x, y); }
  void request_rebuild() { taskbar_refresh_request(); }
};

// One character of the clock as it should look: fixed font, at row 4, 8 pixels per character.
struct clock_character {
  char c;
  uint32_t color;
};

struct clock_case {
  uint32_t rtc;
  clock_character characters[5];
};

// The clock area (last 48 columns, all 22 rows) of a taskbar w wide, drawn from scratch.
std::vector<uint32_t> clock_reference(uint16_t w, const clock_character (&characters)[5]) {
  std::vector<uint32_t> buffer(uint64_t(w) * TASKBAR_HEIGHT, 0);
  for (int i = 0; i < 5; i++) {
    uint8_t c = uint8_t(characters[i].c);
    text_draw(FONT_FIXED, &c, 1, characters[i].color, &buffer[4 * w + (w - 48) + 8 * i], w,
              TEXT_ALIGN_LEFT);
  }
  return buffer;
}

// Cases run in order: each drawing must leave no trace of the one before.
TEST_F(TaskbarTest, ClockShowsHoursAndMinutesWithGreyLeadingHourZeroAndBlinkingColon) {
  const clock_case cases[] = {
      {0x0009052A, {{'0', GREY}, {'9', WHITE}, {':', WHITE}, {'0', WHITE}, {'5', WHITE}}},
      {0x0009052B, {{'0', GREY}, {'9', WHITE}, {':', GREY}, {'0', WHITE}, {'5', WHITE}}},
      {0x000C1E00, {{'1', WHITE}, {'2', WHITE}, {':', WHITE}, {'3', WHITE}, {'0', WHITE}}},
      {0x00000000, {{'0', GREY}, {'0', WHITE}, {':', WHITE}, {'0', WHITE}, {'0', WHITE}}},
      {0x00173B01, {{'2', WHITE}, {'3', WHITE}, {':', GREY}, {'5', WHITE}, {'9', WHITE}}},
  };
  for (const clock_case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rtc);
    k->rtc = c.rtc;
    taskbar_update();
    std::vector<uint32_t> expected = clock_reference(1024, c.characters);
    for (int y = 0; y < TASKBAR_HEIGHT; y++)
      for (int x = 1024 - 48; x < 1024; x++)
        ASSERT_EQ(pixel(x, y), expected[y * 1024 + x]) << x << ", " << y;
  }
  // the reference itself is not blank: grey and white differ in the first character
  std::vector<uint32_t> grey = clock_reference(1024, cases[0].characters);
  std::vector<uint32_t> white = clock_reference(1024, cases[2].characters);
  EXPECT_NE(grey, white);
}

TEST_F(TaskbarTest, ClockIsDrawnOncePerSecond) {
  k->rtc = 0x0009052A;
  taskbar_update();
  EXPECT_TRUE(object_flags(taskbar) & OBJECT_FLAG_FLUSH);
  object_flags_clear(taskbar, OBJECT_FLAG_FLUSH);
  taskbar->base_address[10 * 1024 + 1000] = 0x12345678;  // a mark inside the clock area
  taskbar_update();
  EXPECT_EQ(pixel(1000, 10), 0x12345678u);
  EXPECT_FALSE(object_flags(taskbar) & OBJECT_FLAG_FLUSH);
  k->rtc = 0x0009052B;
  taskbar_update();
  EXPECT_NE(pixel(1000, 10), 0x12345678u);
  EXPECT_TRUE(object_flags(taskbar) & OBJECT_FLAG_FLUSH);
}

struct span {
  int x;
  int width;
  uint32_t color;
};

// Rows 0 and 21 hold no text: there the row is the entries' backgrounds and 0 elsewhere, up to
// the end of the entry row (column w - 57).
void expect_entry_backgrounds(const object* bar, std::initializer_list<span> spans) {
  int row_end = bar->width - TASKBAR_CLOCK_RESERVE;
  for (int y : {0, TASKBAR_HEIGHT - 1}) {
    for (int x = 0; x < row_end; x++) {
      uint32_t expected = 0;
      for (const span& s : spans)
        if (x >= s.x && x < s.x + s.width) expected = s.color;
      ASSERT_EQ(pixel_at(bar, x, y), expected) << x << ", " << y;
    }
  }
}

TEST_F(TaskbarTest, ThreeWindowsTakeTheWidestEntriesAndTheActiveOneIsHighlighted) {
  for (uint64_t task = 7; task < 10; task++) ASSERT_NE(window_open(task, 100, 50), nullptr);
  taskbar_update();
  EXPECT_EQ(taskbar_entry_count, 3u);
  EXPECT_EQ(taskbar_entry_width, 256);
  // hidden new windows; the last one created is active
  expect_entry_backgrounds(taskbar, {{0, 254, HIDDEN}, {256, 254, HIDDEN}, {512, 254, ACTIVE}});
}

TEST_F(TaskbarTest, FiveWindowsShareTheRowAndTheLastTakesTheRemainder) {
  for (uint64_t task = 7; task < 12; task++)
    ASSERT_NE(window_open(task, 100, 50, HEADER_HELLO), nullptr);
  taskbar_update();
  EXPECT_EQ(taskbar_entry_count, 5u);
  EXPECT_EQ(taskbar_entry_width, 193);
  expect_entry_backgrounds(taskbar, {{0, 191, SHOWN},
                                     {193, 191, SHOWN},
                                     {386, 191, SHOWN},
                                     {579, 191, SHOWN},
                                     {772, 194, ACTIVE}});
}

TEST_F(TaskbarTest, EntryShowsTheWindowNameFromRowThreeFourPixelsIn) {
  ASSERT_NE(window_open(7, 100, 50, HEADER_HELLO), nullptr);
  ASSERT_NE(window_open(8, 100, 50), nullptr);  // active: the first entry is merely shown
  taskbar_update();
  std::vector<uint32_t> expected(1024 * TASKBAR_HEIGHT, 0);
  for (int y = 0; y < TASKBAR_HEIGHT; y++)
    for (int x = 0; x < 254; x++) expected[y * 1024 + x] = SHOWN;
  text_draw(FONT_DEFAULT, reinterpret_cast<const uint8_t*>("Hello"), 5, WHITE,
            &expected[3 * 1024 + 4], 1024, TEXT_ALIGN_LEFT);
  for (int y = 0; y < TASKBAR_HEIGHT; y++)
    for (int x = 0; x < 256; x++) ASSERT_EQ(pixel(x, y), expected[y * 1024 + x]) << x << ", " << y;
}

TEST_F(TaskbarTest, EntriesFollowTheArenaAndANewWindowTakesAFreedRecordsPlace) {
  object* a = window_open(7, 100, 50);
  object* b = window_open(8, 100, 50);
  object* c = window_open(9, 100, 50);
  scene_iterate();
  ASSERT_EQ(taskbar_entry_count, 3u);
  EXPECT_EQ(taskbar_entry_list[0], a);
  scene_task_end(7);
  scene_iterate();
  ASSERT_EQ(taskbar_entry_count, 2u);
  EXPECT_EQ(taskbar_entry_list[0], b);
  object* d = window_open(10, 100, 50);
  EXPECT_EQ(d, a);  // the lowest free record
  scene_iterate();
  EXPECT_EQ(taskbar_entry_count, 2u);  // a window without interface waits for the next rebuild
  request_rebuild();
  scene_iterate();
  ASSERT_EQ(taskbar_entry_count, 3u);
  EXPECT_EQ(taskbar_entry_list[0], d);
  EXPECT_EQ(taskbar_entry_list[1], b);
  EXPECT_EQ(taskbar_entry_list[2], c);
}

TEST_F(TaskbarTest, SystemObjectsAndSubmenuWindowsGetNoEntry) {
  taskbar_update();
  EXPECT_EQ(taskbar_entry_count, 0u);
  const char with_submenu[] =
      "{\"menu\":{\"option\":{\"value\":\"Edit\",\"submenu\":{\"option\":{\"value\":\"Copy\"}}}}}";
  object* w = window_open(7, 200, 100, with_submenu);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(object_list_count, 6u);  // four system objects, the window and its submenu
  taskbar_update();
  ASSERT_EQ(taskbar_entry_count, 1u);
  EXPECT_EQ(taskbar_entry_list[0], w);
}

TEST_F(TaskbarTest, RebuildWithoutWindowsClearsTheEntryRow) {
  for (int y = 0; y < TASKBAR_HEIGHT; y++)
    for (int x = 0; x < 1024 - 56; x++) taskbar->base_address[y * 1024 + x] = 0xFFABCDEF;
  request_rebuild();
  taskbar_update();
  EXPECT_EQ(taskbar_entry_count, 0u);
  expect_entry_backgrounds(taskbar, {});
  EXPECT_EQ(pixel(500, 10), 0u);
  EXPECT_EQ(taskbar_refresh, 0);
}

// A name longer than its entry is cut at the entry's edge, so it never runs into the next row of
// pixels either.
TEST_F(TaskbarTest, LongNameIsCutAtItsEntrysEdge) {
  start(200);
  const char header[] = "{\"header\":\"gggggggggggggggggggggggggggggggg\"}";  // 32 x 8 pixels
  object* w = window_open(7, 400, 50, header);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->name_length, 32);
  window_open(8, 10, 10);  // takes the active colour away from the first entry
  taskbar_update();
  ASSERT_EQ(taskbar_entry_count, 2u);
  for (int y = 0; y < TASKBAR_HEIGHT; y++)
    for (int x = 0; x < 4; x++) ASSERT_EQ(pixel(x, y), SHOWN) << x << ", " << y;
  EXPECT_TRUE(pixel_slack_is_zero(taskbar));
}

struct crowded_case {
  uint16_t width;
  uint16_t height;
  int windows;
};

// Many windows, or a tiny screen: every name is cut at its own entry. The 2-pixel gaps between
// the entries' backgrounds, the 8 columns before the clock and the last 48 columns hold nothing
// but what the clock draws (compared with the clock drawn alone at 12:00).
TEST_F(TaskbarTest, NamesStayInsideTheirEntriesAndTheClockKeepsItsColumns) {
  const crowded_case cases[] = {{1024, 768, 30}, {64, 64, 1}, {200, 768, 3}};
  const clock_character noon[] = {
      {'1', WHITE}, {'2', WHITE}, {':', WHITE}, {'0', WHITE}, {'0', WHITE}};
  for (const crowded_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windows << " windows on " << c.width << " x " << c.height);
    start(c.width, c.height);
    k->rtc = 0x000C0000;
    for (int i = 0; i < c.windows; i++) {
      ASSERT_NE(window_open(uint64_t(7 + i), 40, 30, "{\"header\":\"Debug WWWW\"}"), nullptr);
    }
    scene_iterate(2);
    ASSERT_EQ(taskbar_entry_count, uint64_t(c.windows));
    int row_end = c.width - TASKBAR_CLOCK_RESERVE;
    std::vector<bool> blank(c.width, false);  // columns that only the clock may draw into
    for (int x = row_end; x < c.width; x++) blank[x] = true;
    for (int e = 0; e < c.windows; e++) {
      int entry_end = e + 1 == c.windows ? row_end : (e + 1) * taskbar_entry_width;
      for (int x = entry_end - 2; x < entry_end; x++) blank[x] = true;
    }
    std::vector<uint32_t> clock = clock_reference(c.width, noon);
    for (int y = 0; y < TASKBAR_HEIGHT; y++) {
      for (int x = 0; x < c.width; x++) {
        uint32_t expected = blank[x] ? clock[y * c.width + x] : pixel(x, y);
        ASSERT_EQ(pixel(x, y), expected) << x << ", " << y;
      }
    }
    EXPECT_TRUE(pixel_slack_is_zero(taskbar));
  }
}

struct narrow_case {
  uint16_t width;
  uint64_t entries;
};

// Below 57 pixels there is no entry row; below 48 no clock. Nothing is drawn outside the buffer.
TEST_F(TaskbarTest, NarrowScreensDrawOnlyWhatFits) {
  const narrow_case cases[] = {{56, 0}, {57, 1}, {48, 0}, {47, 0}, {1, 0}};
  for (const narrow_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width);
    start(c.width);
    k->rtc = 0x00173B3B;
    const char header[] = "{\"header\":\"WWWWWWWWWW\"}";
    ASSERT_NE(window_open(7, 200, 50, header), nullptr);
    scene_iterate(2);
    EXPECT_EQ(taskbar_entry_count, c.entries);
    EXPECT_TRUE(pixel_slack_is_zero(taskbar));
    bool clock = c.width >= 48;
    bool inked = false;
    for (int y = 0; y < TASKBAR_HEIGHT; y++) {
      for (int x = 0; x < c.width; x++) {
        bool in_clock = x >= c.width - 48;
        bool in_entry_row = x < c.width - 56;
        if (!in_clock && !in_entry_row) {
          ASSERT_EQ(pixel(x, y), 0u) << x << ", " << y;
        }
        inked |= in_clock && pixel(x, y) != 0;
      }
    }
    EXPECT_EQ(inked, clock);
  }
}

}  // namespace
