// The pages a run holds and the end of a run: the memory budget of docs/porting.md as measured,
// and system_end giving back every page the core holds (fixed stores, the system's objects,
// client windows with their element lists and submenu windows) and removing the hooks, so that a
// kernel can start the system again without losing memory.
#include <gtest/gtest.h>

#include "service/window_scene.h"

namespace {

constexpr uint64_t CLIENT = 7;
constexpr char MENU_WINDOW[] =
    "{\"header\":\"Notes\",\"management\":7,"
    "\"label\":{\"x\":5,\"y\":30,\"width\":100,\"height\":20,\"value\":\"abc\"},"
    "\"menu\":{\"option\":{\"value\":\"Edit\",\"id\":4,"
    "\"submenu\":{\"option\":{\"value\":\"Copy\",\"id\":9}}}}}";

// A run with a plain window, a window with a submenu and one released window on the way.
void run_with_windows() {
  ASSERT_NE(window_open(CLIENT, 100, 50), nullptr);
  ASSERT_NE(window_open(CLIENT, 300, 200, MENU_WINDOW), nullptr);
  ASSERT_NE(window_open(CLIENT + 1, 80, 40, MENU_WINDOW), nullptr);
  scene_iterate(3);
  kernel->hook_release_task(CLIENT + 1);
  scene_iterate(1);  // hidden now, freed by a later iteration: the end frees it instead
}

// The budget as docs/porting.md gives it: the double buffer and the desktop take W x H x 4 bytes
// each, the four stores 8 pages each, the overlay 320 x 180 x 4 bytes, the taskbar W x 22 x 4,
// the cursor its image; a window its framed pixels, plus one page of elements with an interface.
TEST(Budget, PagesInUseFollowTheFormula) {
  struct budget_case {
    uint16_t width;
    uint16_t height;
    uint16_t window_width;  // content size of one client window
    uint16_t window_height;
    bool interface;
  };
  const budget_case cases[] = {
      {640, 480, 240, 120, true},
      {1024, 768, 400, 300, false},
      {1920, 1080, 1000, 700, true},
  };
  for (const budget_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    test_kernel& k = scene_start(c.width, c.height);  // a cursor of 12 x 20
    uint64_t screen = pages_for_bytes(uint64_t(c.width) * c.height * 4);
    uint64_t expected = 2 * screen + 4 * 8 + pages_for_bytes(320 * 180 * 4) +
                        pages_for_bytes(c.width * 22 * 4) + pages_for_bytes(12 * 20 * 4);
    EXPECT_EQ(k.pages_in_use, expected);
    window_open(CLIENT, c.window_width, c.window_height,
                c.interface ? "{\"header\":\"A\"}" : nullptr);
    expected +=
        pages_for_bytes(uint64_t(c.window_width + 2) * (c.window_height + 2) * 4) + c.interface;
    EXPECT_EQ(k.pages_in_use, expected);
    system_end();
  }
}

TEST(End, EverySecondStartEndsWithNoPageInUse) {
  test_kernel& k = scene_start(640, 480);
  run_with_windows();
  system_end();
  EXPECT_EQ(k.pages_in_use, 0u);
  EXPECT_TRUE(k.allocations.empty());

  // The second run on the same kernel: start-up takes what the first took, and gives it back.
  test_kernel_add_default_files(640, 480);
  system_init();
  uint64_t started = k.pages_in_use;
  EXPECT_GT(started, 0u);
  run_with_windows();
  system_end();
  EXPECT_EQ(k.pages_in_use, 0u);
  EXPECT_TRUE(k.allocations.empty());
}

TEST(End, HooksAreRemovedAndClientsFindNoSystem) {
  test_kernel& k = scene_start(640, 480);
  system_end();
  for (uint64_t entry : k.hook_table_entries) EXPECT_EQ(entry, 0u);
  EXPECT_EQ(k.table.hook_create, nullptr);
  EXPECT_EQ(k.table.hook_rename, nullptr);
  EXPECT_EQ(k.table.hook_flush, nullptr);
  EXPECT_EQ(k.table.hook_release_task, nullptr);
  EXPECT_EQ(object_list_count, 0u);
  EXPECT_EQ(workbench, nullptr);
  EXPECT_EQ(cursor, nullptr);
}

}  // namespace
