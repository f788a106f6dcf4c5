// Client tasks create objects while the main loop marks, hides and frees them: the list must
// stay whole (each object once, nulls only above the count), every id unique, every record
// freed exactly once. Objects here have no pixels, so the kernel is only asked for task ids.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "core/stores.h"

namespace {

constexpr int CREATORS = 4;
constexpr int CREATIONS_EACH = 600;  // more than the arena holds: records must be reused

void creator_run(uint64_t task, std::atomic<uint64_t>* created) {
  test_kernel_set_task(task);
  for (int n = 0; n < CREATIONS_EACH;) {
    object* o = object_create(int16_t(n), 10, 20, 20, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH);
    if (!o) {
      std::this_thread::yield();  // arena full: wait for the main loop to free records
      continue;
    }
    n++;
    created->fetch_add(1);
  }
}

// What the release hook does: every client object is marked, and the pass takes it down.
void main_loop_round() {
  for (uint64_t i = 0; i < object_list_size(); i++) {
    object* o = object_list_at(i);
    if (o && o->pid != 1) object_flags_set(o, OBJECT_FLAG_RELEASE);
  }
  object_process_flags();
  zone_reset(zone_list);
}

void list_check_whole() {
  std::set<object*> seen;
  for (uint64_t i = 0; i < object_list_count; i++) {
    ASSERT_NE(object_list[i], nullptr) << i;
    EXPECT_TRUE(seen.insert(object_list[i]).second) << "twice in the list: index " << i;
    EXPECT_NE(object_list[i]->flags, 0) << "a free record in the list: index " << i;
  }
  for (uint64_t i = object_list_count; i < OBJECT_LIST_CAPACITY; i++)
    ASSERT_EQ(object_list[i], nullptr) << i;
}

TEST(ObjectConcurrency, CreatorsAgainstTheFlagPass) {
  stores_start(800, 600);
  object_create(0, 0, 800, 600, OBJECT_FLAG_VISIBLE);
  object* taskbar = object_create(0, 578, 800, 22, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_TOP_LAYER);

  std::atomic<uint64_t> created{0};
  std::vector<std::thread> creators;
  for (int t = 0; t < CREATORS; t++) creators.emplace_back(creator_run, 10 + t, &created);
  while (created.load() < uint64_t(CREATORS) * CREATIONS_EACH) main_loop_round();
  for (std::thread& t : creators) t.join();
  // Each pass frees every other released object (the one that moves down waits a pass).
  for (int round = 0; round < 64 && object_list_count > 2; round++) main_loop_round();

  list_check_whole();
  EXPECT_EQ(object_list_count, 2u);
  EXPECT_EQ(object_list[1], taskbar);
  EXPECT_EQ(object_id_last, 2u + CREATORS * CREATIONS_EACH);
  uint64_t in_use = 0;
  for (uint64_t i = 0; i < OBJECT_ARENA_CAPACITY; i++) in_use += object_arena[i].flags != 0;
  EXPECT_EQ(in_use, 2u);
  EXPECT_EQ(object_lock, 0);
}

TEST(ObjectConcurrency, ListStaysWholeWhileCreatorsInsert) {
  stores_start(800, 600);
  object_create(0, 0, 800, 600, OBJECT_FLAG_VISIBLE);
  object_create(0, 578, 800, 22, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_TOP_LAYER);
  std::vector<std::thread> creators;
  std::atomic<uint64_t> created{0};
  for (int t = 0; t < CREATORS; t++)
    creators.emplace_back([t, &created] {
      test_kernel_set_task(20 + t);
      for (int n = 0; n < 80; n++)
        if (object_create(0, 0, 1, 1, OBJECT_FLAG_VISIBLE)) created.fetch_add(1);
    });
  // The main loop's walks meanwhile: none of them may fault or see a free record.
  while (created.load() < uint64_t(CREATORS) * 80) {
    object_process_flags();
    zone_reset(zone_list);
    object_active_select();
  }
  for (std::thread& t : creators) t.join();
  list_check_whole();
  EXPECT_EQ(object_list_count, 2u + CREATORS * 80);
  EXPECT_EQ(object_list[object_list_count - 1]->id, 2u);  // the taskbar stays on top
}

}  // namespace
