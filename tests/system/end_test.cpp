// The end of a run: system_end gives back every page the core holds (fixed stores, the system's
// objects, client windows with their element lists and submenu windows) and removes the hooks,
// so that a kernel can start the system again without losing memory.
#include <gtest/gtest.h>

#include "hooks/window_scene.h"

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
