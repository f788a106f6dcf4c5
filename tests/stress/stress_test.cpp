// Client tasks and the main loop at once: eight client threads create, rename, flush and end
// windows (some with interfaces and submenus) for many cycles while the main thread iterates the
// main loop under a moving, clicking pointer. Afterwards the object list must be whole, no
// reference may name a freed record, and every page must be back. Built for ThreadSanitizer by
// scripts/test-tsan.sh; TESSERA_STRESS_CYCLES sets the cycles per client (default 40).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "service/window_scene.h"

namespace {

constexpr int CLIENT_THREADS = 8;
constexpr uint64_t FIRST_CLIENT = 100;
constexpr int WINDOWS_MAX = 3;
constexpr int CYCLES_DEFAULT = 40;
constexpr uint16_t SCREEN_WIDTH = 640;
constexpr uint16_t SCREEN_HEIGHT = 480;

const char* const TEXTS[] = {
    nullptr,
    "{\"header\":\"Stress\",\"management\":7}",
    "{\"header\":\"Menus\",\"management\":5,\"menu\":{\"option\":{\"value\":\"File\",\"submenu\":"
    "{\"option\":{\"value\":\"Open\"},\"option\":{\"value\":\"Quit\"}}},\"option\":{\"value\":"
    "\"Edit\",\"submenu\":{\"option\":{\"value\":\"Copy\"}}}}}",
    "{\"button\":{\"x\":5,\"y\":25,\"width\":60,\"height\":20,\"value\":\"Press\"},"
    "\"label\":{\"x\":5,\"y\":50,\"width\":80,\"height\":20,\"value\":\"Label\"},"
    "\"management\":6}",
    " \n ",
};
constexpr uint64_t TEXT_COUNT = sizeof TEXTS / sizeof TEXTS[0];

int stress_cycles() {
  const char* value = std::getenv("TESSERA_STRESS_CYCLES");
  int cycles = value ? std::atoi(value) : CYCLES_DEFAULT;
  return cycles > 0 ? cycles : CYCLES_DEFAULT;
}

// Under the object lock, as every writer of the list holds it.
bool task_has_objects(uint64_t task) {
  bool found = false;
  object_lock_take();
  for (uint64_t i = 0; i < object_list_count && !found; i++) found = object_list[i]->pid == task;
  object_lock_give();
  return found;
}

uint64_t window_create(std::mt19937& random, std::atomic<int>* failures) {
  const char* text = TEXTS[random() % TEXT_COUNT];
  std::vector<uint8_t> buffer;
  client_descriptor d =
      descriptor_for(uint16_t(40 + random() % 200), uint16_t(30 + random() % 150));
  if (text) {
    buffer.assign(text, text + std::strlen(text) + 1);
    d.properties = reinterpret_cast<uint64_t>(buffer.data());
  }
  kernel->hook_create(&d);
  if (d.id == DESCRIPTOR_UNTOUCHED) ++*failures;
  return d.id;
}

void window_rename(std::mt19937& random, uint64_t id) {
  uint8_t name[48];
  for (uint8_t& c : name) c = uint8_t(' ' + random() % 95);
  kernel->hook_rename(id, name, random() % 41);
}

// One client task: windows come and go; at the end of each cycle the task "ends" (the release
// hook for its id) and waits until the main loop has freed everything it had.
void client_run(uint64_t task, int cycles, std::atomic<int>* failures) {
  test_kernel_set_task(task);
  std::mt19937 random{uint32_t(task)};
  for (int cycle = 0; cycle < cycles; cycle++) {
    uint64_t ids[WINDOWS_MAX];
    int windows = 1 + int(random() % WINDOWS_MAX);
    for (int w = 0; w < windows; w++) ids[w] = window_create(random, failures);
    for (int w = 0; w < windows; w++) {
      window_rename(random, ids[w]);
      kernel->hook_flush(ids[w]);
      kernel->hook_flush(ids[(w + 1) % windows]);
    }
    kernel->hook_flush(random() % 4096);  // most likely someone else's window, or nobody's
    window_rename(random, random() % 4096);
    kernel->hook_release_task(task);
    // polled gently: spinning clients would starve the main loop that frees their objects
    while (task_has_objects(task)) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

bool in_use(const object* o) {
  return o == nullptr || object_flags(o) != 0;
}

// Client tasks make their new windows active at any moment: read the reference atomically.
object* active_now() {
  return __atomic_load_n(&object_active, __ATOMIC_ACQUIRE);
}

// The pointer sweeps around the screen's centre, where every window is created, and now and
// then along the taskbar; the button goes down for three iterations in every eight, with the
// move key in every fourth press; keys come now and then.
void pointer_step(test_kernel& k, uint32_t step) {
  bool along_taskbar = (step / 64) % 4 == 3;
  int x =
      along_taskbar ? int(step * 97 % SCREEN_WIDTH) : SCREEN_WIDTH / 2 + int(step * 37 % 300) - 150;
  int y = along_taskbar ? SCREEN_HEIGHT - 10 : SCREEN_HEIGHT / 2 + int(step * 53 % 200) - 100;
  k.table.mouse_x = uint16_t(x);
  k.table.mouse_y = uint16_t(y);
  uint32_t phase = step % 8;
  k.table.mouse_status = phase >= 2 && phase <= 4 ? 1 : 0;
  k.table.key_move_modifier = (step / 8) % 4 == 3 ? 1 : 0;
  if (step % 16 == 0) k.keys.push_back(uint16_t(65 + step % 26));
}

void expect_list_whole() {
  std::set<object*> listed;
  for (uint64_t i = 0; i < object_list_count; i++) {
    object* o = object_list[i];
    ASSERT_NE(o, nullptr) << "entry " << i;
    ASSERT_TRUE(object_flags(o) & OBJECT_FLAG_EXIST) << "entry " << i;
    ASSERT_TRUE(listed.insert(o).second) << "entry " << i << " is listed twice";
  }
  for (uint64_t i = object_list_count; i < OBJECT_LIST_CAPACITY; i++)
    ASSERT_EQ(object_list[i], nullptr) << "entry " << i;
  std::set<object*> used;
  for (uint64_t i = 0; i < OBJECT_ARENA_CAPACITY; i++)
    if (object_flags(&object_arena[i]) != 0) used.insert(&object_arena[i]);
  EXPECT_EQ(listed, used);
}

TEST(StressTest, ClientsAndTheMainLoopAtOnceKeepTheListWholeAndLoseNoPage) {
  test_kernel& k = scene_start(SCREEN_WIDTH, SCREEN_HEIGHT);
  scene_iterate();
  uint64_t pages_at_start = k.pages_in_use;
  int cycles = stress_cycles();
  std::atomic<int> failures{0};
  std::atomic<int> running{CLIENT_THREADS};
  std::vector<std::thread> clients;
  for (int t = 0; t < CLIENT_THREADS; t++) {
    clients.emplace_back([t, cycles, &failures, &running] {
      client_run(FIRST_CLIENT + uint64_t(t), cycles, &failures);
      running--;
    });
  }
  int stale_references = 0;
  for (uint32_t step = 0; running > 0; step++) {
    pointer_step(k, step);
    main_loop_iterate();
    stale_references += !in_use(active_now()) || !in_use(object_selected);
  }
  for (std::thread& client : clients) client.join();

  k.table.mouse_status = 0;
  k.table.key_move_modifier = 0;
  for (int i = 0; i < 16 && object_list_count > 4; i++) scene_iterate();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(stale_references, 0);
  EXPECT_EQ(object_list_count, 4u);
  expect_list_whole();
  EXPECT_TRUE(in_use(object_active));
  EXPECT_TRUE(in_use(object_selected));
  EXPECT_EQ(k.pages_in_use, pages_at_start);
}

}  // namespace
