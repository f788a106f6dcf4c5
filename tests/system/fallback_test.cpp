// Start-up without its files or without memory: no crash and no read out of bounds; the desktop
// turns opaque black, the cursor shrinks to 0 x 0, and what could not be allocated paints
// nothing.
#include <gtest/gtest.h>

#include "support/test_kernel.h"
#include "system/screen.h"

namespace {

constexpr uint16_t WIDTH = 640;
constexpr uint16_t HEIGHT = 480;
constexpr uint32_t BLACK = 0xFF000000;

std::vector<uint8_t> header_only(uint16_t width, uint16_t height) {
  std::vector<uint8_t> file = test_tga(width, height, {});
  file.resize(16);  // up to and including the size fields, nothing after
  return file;
}

TEST(Fallback, UnusableFiles) {
  enum file_state { MISSING, SHORT, WRONG_SIZE, HUGE, TYPE_REJECTED, HEADER_ONLY };
  struct file_case {
    const char* name;
    file_state state;
    bool desktop_black;
    uint16_t cursor_width;
    uint16_t cursor_height;
  };
  const file_case cases[] = {
      {"missing", MISSING, true, 0, 0},
      {"15 bytes: no room for the size fields", SHORT, true, 0, 0},
      {"one row short of the screen", WRONG_SIZE, true, 12, 19},
      {"too large for an object", HUGE, true, 0, 0},
      {"a type the decoder rejects", TYPE_REJECTED, true, 12, 20},
      {"cut short inside the header", HEADER_ONLY, true, 12, 20},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.name);
    test_kernel& k = test_kernel_start(WIDTH, HEIGHT);
    test_kernel_add_default_files(WIDTH, HEIGHT);
    for (const char* file : {"wallpaper.tga", "cursor.tga"}) {
      std::vector<uint8_t>& content = k.files[file];
      bool wallpaper = file[0] == 'w';
      switch (c.state) {
        case MISSING:
          k.files.erase(file);
          break;
        case SHORT:
          content.resize(15);
          break;
        case WRONG_SIZE:
          content = test_tga(
              wallpaper ? WIDTH : 12, wallpaper ? HEIGHT - 1 : 19,
              std::vector<uint32_t>(
                  uint64_t(wallpaper ? WIDTH : 12) * (wallpaper ? HEIGHT - 1 : 19), 0xFFFFFFFF));
          break;
        case HUGE:
          content = header_only(40000, 40000);
          break;
        case TYPE_REJECTED:
          content[2] = 7;
          break;
        case HEADER_ONLY:
          content = header_only(wallpaper ? WIDTH : 12, wallpaper ? HEIGHT : 20);
      }
    }
    system_init();
    main_loop_iterate();
    main_loop_iterate();
    ASSERT_EQ(object_list_count, 4u);
    EXPECT_EQ(cursor->id, 4u);
    EXPECT_EQ(cursor->width, c.cursor_width);
    EXPECT_EQ(cursor->height, c.cursor_height);
    for (uint16_t y = 0; y < HEIGHT; y++)
      for (uint16_t x = 0; x < WIDTH; x++)
        if (!in_build_line(x, y)) {
          ASSERT_EQ(workbench->base_address[y * WIDTH + x], BLACK) << x << ", " << y;
        }
    EXPECT_TRUE(screen_matches(k.framebuffer));
    EXPECT_EQ(k.framebuffer[300 * WIDTH + 300], BLACK);
  }
}

// The decoder leaves alone the pixels a file does not hold: they stay black, not transparent.
TEST(Fallback, WallpaperCutShortKeepsTheRestBlack) {
  test_kernel& k = test_kernel_start(WIDTH, HEIGHT);
  test_kernel_add_default_files(WIDTH, HEIGHT);
  constexpr uint16_t ROWS_HELD = 100;
  k.files["wallpaper.tga"].resize(TGA_HEADER_BYTES + uint64_t(WIDTH) * ROWS_HELD * 4);
  system_init();
  main_loop_iterate();
  for (uint16_t x = 0; x < WIDTH; x++) {
    ASSERT_EQ(k.framebuffer[300 * WIDTH + x], BLACK) << x;
    ASSERT_EQ(workbench->base_address[(ROWS_HELD - 1) * WIDTH + x],
              test_wallpaper_pixel(x, ROWS_HELD - 1))
        << x;
    ASSERT_EQ(workbench->base_address[ROWS_HELD * WIDTH + x], BLACK) << x;
  }
  EXPECT_TRUE(screen_matches(k.framebuffer));
}

TEST(Fallback, NoStorageAtAll) {
  test_kernel& k = test_kernel_start(WIDTH, HEIGHT);
  k.table.storage_base_address = 0;
  system_init();
  main_loop_iterate();
  EXPECT_EQ(cursor->width, 0);
  EXPECT_EQ(k.framebuffer[300 * WIDTH + 300], BLACK);
}

// The page counts start-up asks for, in order.
std::vector<uint64_t> allocation_requests;
void* (*allocation_forward)(uint64_t pages);
void* allocation_record(uint64_t pages) {
  allocation_requests.push_back(pages);
  return allocation_forward(pages);
}

// Each allocation of start-up fails in turn, once alone (the limit leaves one page too few for
// it) and once with every allocation after it: start-up and the loop go on, and what could be
// allocated is painted. Row 200 lies between the overlay and the taskbar: only the desktop
// covers it.
TEST(Fallback, EveryAllocationFailingInTurn) {
  constexpr uint16_t SMALL_WIDTH = 420;
  constexpr uint16_t SMALL_HEIGHT = 240;
  constexpr uint16_t ROW = 200;
  test_kernel& first = test_kernel_start(SMALL_WIDTH, SMALL_HEIGHT);
  test_kernel_add_default_files(SMALL_WIDTH, SMALL_HEIGHT);
  allocation_requests.clear();
  allocation_forward = first.table.memory_alloc_page;
  first.table.memory_alloc_page = allocation_record;
  system_init();
  std::vector<uint64_t> limits;
  uint64_t before = 0;
  for (uint64_t pages : allocation_requests) {
    limits.push_back(before);
    if (pages > 0) limits.push_back(before + pages - 1);
    before += pages;
  }
  ASSERT_GE(limits.size(), 16u);
  for (uint64_t limit : limits) {
    SCOPED_TRACE(testing::Message() << "page limit " << limit);
    test_kernel& k = test_kernel_start(SMALL_WIDTH, SMALL_HEIGHT);
    test_kernel_add_default_files(SMALL_WIDTH, SMALL_HEIGHT);
    k.page_limit = limit;
    system_init();
    main_loop_iterate();
    main_loop_iterate();
    ASSERT_EQ(k.sleeps, 2u);
    bool desktop_shown = double_buffer && zone_list && workbench && workbench->base_address;
    for (uint16_t x = 0; x < SMALL_WIDTH; x++)
      ASSERT_EQ(k.framebuffer[ROW * SMALL_WIDTH + x],
                desktop_shown ? test_wallpaper_pixel(x, ROW) : 0u)
          << x;
  }
}

}  // namespace
