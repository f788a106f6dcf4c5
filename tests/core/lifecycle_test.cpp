// The per-iteration flag pass: which flags make a zone in which pass, the flags left behind, and
// releases in two passes (hide, then free).
#include <gtest/gtest.h>

#include "core/stores.h"

namespace {

// Follows objects through repeated flag passes and checks after each one the zones added and the
// exact flags left. A table drives single objects through flush, recompose and release; the
// fixture then adds the system objects around client windows to check the active window, the list
// order and the page count when a window is freed. The passes depend on each other, since the
// flags one leaves decide what the next does, so their order within a case matters.
constexpr uint16_t V = OBJECT_FLAG_VISIBLE;
constexpr uint16_t F = OBJECT_FLAG_FLUSH;
constexpr uint16_t R = OBJECT_FLAG_RECOMPOSE;
constexpr uint16_t X = OBJECT_FLAG_RELEASE;
constexpr uint16_t E = OBJECT_FLAG_EXIST;
// No flags at all marks a free record; a living one carries at least the exist flag, so the two
// cannot be confused.
constexpr uint16_t FREED = 0;

struct pass_result {
  uint64_t zones;  // 0 or 1: the object's own area
  uint16_t flags;  // after the pass
};

struct lifecycle_case {
  const char* name;
  int16_t x;
  uint16_t flags;
  std::vector<pass_result> passes;
};

// One pass of the flag processing; answers the zones it added and empties the list again.
std::vector<zone> pass_run() {
  object_process_flags();
  std::vector<zone> zones(zone_list, zone_list + zone_count);
  zone_reset(zone_list);
  return zones;
}

TEST(Lifecycle, FlagsBecomeZonesPassByPass) {
  // A flush without recompose adds a zone and turns into recompose, which adds a second zone in
  // the next pass and is then cleared. Release waits until both are gone: V | F | X becomes V | X
  // | R, then V | X, then X alone, and is freed in pass four.
  const lifecycle_case cases[] = {
      {"shown and flushed: painted twice", 10, V | F, {{1, E | V | R}, {1, E | V}, {0, E | V}}},
      {"flushed and recomposed: painted once", 10, V | F | R, {{1, E | V}, {0, E | V}}},
      {"hidden and flushed: waits", 10, F, {{0, E | F}, {0, E | F}}},
      {"minimized: old area once", 10, F | R, {{1, E}, {0, E}}},
      {"off the screen: flags change all the same", 800, V | F, {{0, E | V | R}, {0, E | V}}},
      {"shown, released: hidden, then freed", 10, V | X, {{1, E | X}, {0, FREED}}},
      {"shown, flushed, released: four passes",
       10,
       V | F | X,
       {{1, E | V | X | R}, {1, E | V | X}, {1, E | X}, {0, FREED}}},
      {"hidden, released: freed at once", 10, X, {{0, FREED}}},
  };
  for (const lifecycle_case& c : cases) {
    SCOPED_TRACE(c.name);
    test_kernel& k = stores_start(800, 600);
    uint64_t pages_before = k.pages_in_use;
    object* o = object_with_pixels(c.x, 20, 100, 50, c.flags);
    for (uint64_t pass = 0; pass < c.passes.size(); pass++) {
      SCOPED_TRACE(testing::Message() << "pass " << pass + 1);
      std::vector<zone> zones = pass_run();
      ASSERT_EQ(zones.size(), c.passes[pass].zones);
      if (!zones.empty()) {
        EXPECT_EQ(zones[0].x, c.x);
        EXPECT_EQ(zones[0].y, 20);
        EXPECT_EQ(zones[0].width, 100);
        EXPECT_EQ(zones[0].height, 50);
        EXPECT_EQ(zones[0].object, nullptr);
      }
      // Readable even after the object is freed, because the record stays in the arena and only
      // its flags become 0.
      EXPECT_EQ(o->flags, c.passes[pass].flags);
    }
    bool freed = c.passes.back().flags == FREED;
    EXPECT_EQ(object_list_count, freed ? 0u : 1u);
    if (freed) {
      EXPECT_EQ(k.pages_in_use, pages_before);
    }
  }
}

struct LifecycleTest : ::testing::Test {
  test_kernel* k = nullptr;
  object* workbench = nullptr;
  object* overlay = nullptr;
  object* taskbar = nullptr;
  object* cursor = nullptr;
  void SetUp() override {
    k = &stores_start(800, 600);
    workbench = object_create(0, 0, 800, 600, V);
    overlay = object_create(0, 0, 320, 180, V);
    taskbar = object_create(0, 578, 800, 22, V | OBJECT_FLAG_TOP_LAYER);
    cursor = object_create(0, 0, 12, 20, V);
  }
  // Creates the window under another task id, so that it is stacked below the taskbar as a
  // client's; the system task is restored before returning.
  object* client(uint16_t flags) {
    test_kernel_set_task(9);
    object* o = object_with_pixels(50, 60, 70, 80, flags);
    test_kernel_set_task(1);
    return o;
  }
};

TEST_F(LifecycleTest, ReleasedWindowIsHiddenThenFreed) {
  object* a = client(V);
  object* b = client(V | X);
  // Takes b's own pixel pages off the current count, which gives the value expected once b alone
  // has been freed.
  uint64_t pages_before_b = k->pages_in_use - pages_for_bytes(b->size_byte);
  ASSERT_EQ(object_active, b);

  std::vector<zone> zones = pass_run();
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(zones[0].x, 50);
  EXPECT_EQ(object_active, a);  // chosen again below the taskbar
  EXPECT_EQ(object_list_count, 6u);

  // Cleared here so that the 1 checked below can only come from the pass that frees the window.
  taskbar_refresh = 0;
  EXPECT_TRUE(pass_run().empty());
  EXPECT_EQ(b->flags, 0);
  EXPECT_EQ(list_snapshot(), (std::vector<object*>{workbench, overlay, a, taskbar, cursor}));
  EXPECT_EQ(k->pages_in_use, pages_before_b);
  EXPECT_EQ(taskbar_refresh, 1);
}

TEST_F(LifecycleTest, TwoHiddenReleasesTakeTwoPasses) {
  client(V);
  client(V);
  client(V);
  object* first = client(X);
  object* second = client(X);
  ASSERT_EQ(object_list[5], first);
  ASSERT_EQ(object_list[6], second);
  // Freeing the entry at index 5 moves the second window from 6 down to 5, behind the walk, so
  // this pass does not reach it. It keeps its release flag and goes in the next pass, leaving 9 -
  // 2 = 7 objects.
  pass_run();
  EXPECT_EQ(first->flags, 0);
  EXPECT_EQ(object_list[5], second);
  EXPECT_EQ(second->flags, E | X);
  pass_run();
  EXPECT_EQ(second->flags, 0);
  EXPECT_EQ(object_list_count, 7u);
}

// A hidden window that is active when it is freed leaves no active object behind: nothing acts
// on a freed record through object_active.
TEST_F(LifecycleTest, FreedActiveWindowIsNoLongerActive) {
  // Creation makes even a hidden window active, and a hidden one is freed in a single pass, so no
  // earlier hiding pass gets to choose another active window.
  object* a = client(X);
  object_selected = a;
  ASSERT_EQ(object_active, a);
  pass_run();
  EXPECT_EQ(a->flags, 0);
  EXPECT_EQ(object_active, nullptr);
  EXPECT_EQ(object_selected, nullptr);
}

}  // namespace
