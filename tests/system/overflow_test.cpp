// A pass with more pieces than the zone list holds: one task flushes sixty overlapping windows in
// one iteration, and another task's window above them must keep showing its own pixels.
#include <gtest/gtest.h>

#include "service/window_scene.h"
#include "system/screen.h"

namespace {

constexpr uint64_t CROWD_TASK = 40;
constexpr uint64_t TOP_TASK = 41;
constexpr int CROWD = 60;  // sixty dirty zones, each over sixty-odd objects: far past the list
constexpr uint32_t TOP_COLOUR = 0xFF00C000;

object* window_shown(uint64_t task, uint32_t colour) {
  object* o = window_open(task, 300, 200);
  if (!o) return nullptr;
  object_fill(o, colour);
  test_kernel_set_task(task);
  kernel->hook_flush(o->id);
  test_kernel_set_task(SYSTEM_TASK);
  return o;
}

void crowd_flush(const std::vector<object*>& crowd) {
  test_kernel_set_task(CROWD_TASK);
  for (object* o : crowd) kernel->hook_flush(o->id);
  test_kernel_set_task(SYSTEM_TASK);
}

TEST(ZoneOverflow, AFlushedCrowdNeverPaintsOverTheWindowAboveIt) {
  test_kernel& k = scene_start(1024, 768);
  scene_iterate();
  std::vector<object*> crowd;
  for (int i = 0; i < CROWD; i++) {
    crowd.push_back(window_shown(CROWD_TASK, 0xFF000000 | uint32_t(i * 4) << 16));
    ASSERT_NE(crowd.back(), nullptr) << i;
    crowd.back()->x = int16_t(crowd.back()->x + i * 3);  // each a little right of the one below
  }
  object* top = window_shown(TOP_TASK, TOP_COLOUR);
  ASSERT_NE(top, nullptr);
  scene_iterate(3);
  ASSERT_TRUE(screen_matches(k.framebuffer));

  crowd_flush(crowd);
  scene_iterate();
  EXPECT_EQ(k.framebuffer[uint64_t(top->y + 100) * 1024 + top->x + 150], TOP_COLOUR);
  EXPECT_TRUE(screen_matches(k.framebuffer));
  scene_iterate(2);  // a flushed area is recomposed once more
  EXPECT_TRUE(screen_matches(k.framebuffer));
}

}  // namespace
